/*
 * Turns regulations, or one or two regulation fields with lists of values, into an engine run and
 * shows year 150 as a text table, CSV or chart. The options are first gathered into lists and
 * checked along with the output paths, so that a mistake in them costs no simulation. The finished
 * engine's table then becomes an EvaluationView, and the table, CSV and chart are drawn from that
 * one view. Column labels the user chose are resolved against the view, hence only after the run.
 * The words and units of a column are asked of the library by its label.
 */
#include "evaluate_commands.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <system_error>

#include "chart.h"
#include "evaluate_shared.h"
#include "fennow/engine.h"
#include "interrupt.h"
#include "options.h"
#include "sweep_run.h"
#include "text_table.h"
#include "view_data.h"

namespace fennow_cli {
// The helpers below are shared with `fennow ensemble` (evaluate_shared.h).

namespace {
// Status 1 is for a run that failed or an output that could not be written; 2 is for a problem
// with what the user gave, which includes a setting the engine itself refuses (see failed).
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
}  // namespace

// ---- The library's words for fields, variables and indicators ------------------------------------

std::vector<fennow_regulation_field_info> regulationFields() {
  // Asks the library index by index, so the order of the result is the library's field order. The
  // help texts, the check of CSV headers and the check of --lever all start from this list, so a
  // field added to the library appears in each of them without a change here.
  std::vector<fennow_regulation_field_info> fields;
  for (int32_t i = 0; i < fennow_regulation_field_count(); ++i) {
    fennow_regulation_field_info info{};
    if (fennow_regulation_field(i, &info) == FENNOW_OK) fields.push_back(info);
  }
  return fields;
}

std::string fieldNames() {
  std::string names;
  for (const fennow_regulation_field_info& f : regulationFields()) names += (names.empty() ? "" : ", ") + std::string(f.name);
  return names;
}

// The field names, the words a mistyped field may have meant.
std::vector<std::string> fieldKeys() {
  std::vector<std::string> keys;
  for (const fennow_regulation_field_info& f : regulationFields()) keys.emplace_back(f.name);
  return keys;
}

// What a column of the evaluation table measures: a variable (an angler one with its class name), an
// indicator or a regulation field.
std::optional<ColumnMeaning> meaningOf(const std::string& label) {
  // Indicators are tried first, then variables, then regulation fields, and the first match wins.
  // A label found in none of them gives nullopt, which callers show as a column without words or
  // unit.
  for (int32_t i = 0; i < fennow_indicator_count(); ++i) {
    fennow_variable_info info{};
    if (fennow_indicator(i, &info) == FENNOW_OK && label == info.label) return ColumnMeaning{info.words, info.unit};
  }
  for (int32_t i = 0; i < fennow_variable_count(); ++i) {
    fennow_variable_info info{};
    if (fennow_variable(i, &info) != FENNOW_OK) continue;
    const std::string name = info.label;
    bool match = name == label;
    // Columns of a per-class variable are labelled with the variable's label and the class name
    // joined without a separator, so each class is tried as a suffix. The class count is not asked
    // for: the loop ends at the first index without a name, and does not start for variables that
    // are not per class.
    for (int32_t c = 0; info.per_angler_class != 0 && fennow_angler_class_name(c) != nullptr; ++c) {
      match = match || name + fennow_angler_class_name(c) == label;
    }
    if (match) return ColumnMeaning{info.words, info.unit};
  }
  for (const fennow_regulation_field_info& f : regulationFields()) {
    if (label == f.name) return ColumnMeaning{f.words, f.unit};
  }
  return std::nullopt;
}

// The meaning is looked up under the table's own label before that is replaced by the spelling for
// display; the library would not be asked for "B/B0". A label without a meaning or unit is shown
// bare, with no empty brackets.
std::string axisTitle(const std::string& label) {
  const std::optional<ColumnMeaning> meaning = meaningOf(label);
  const std::string shown = label == "B_B0" ? "B/B0" : label == "E_E0" ? "E/E0" : label;
  return meaning && !meaning->unit.empty() ? shown + " (" + meaning->unit + ")" : shown;
}

// ---- Reading regulations -------------------------------------------------------------------------


std::optional<double> numberIn(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '+')) text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  double value = 0.0;
  // from_chars takes neither leading spaces nor a leading plus, which is why both are stripped
  // above. It ignores the locale, so the decimal sign is a point on every machine.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up: "45" gives 45, while "45cm" stops at the c and is refused, as
  // is an empty text. Callers that allow an empty field must test for it before calling.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The fields of one CSV line; a field in double quotes may hold commas ("" is a quote).
std::vector<std::string> csvFields(const std::string& line) {
  // Starts with one empty field, because a line has one field more than it has separating commas.
  // The line "today,45," gives "today", "45" and an empty third field.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // The doubled quote has to be tested before the single one, or its first half would end the
      // quoted part. The extra step of i jumps over the second half.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      // A quote opens a quoted part wherever it stands in a field and is itself dropped. The line
      // "slot, wide",3 with the quotes as shown gives the two fields slot, wide and 3, since the
      // first comma is read while quoted is true.
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  // Spaces at both ends are trimmed after the split, when it is no longer known which fields were
  // quoted, so spaces inside the quotes at either end go too.
  for (std::string& field : fields) {
    while (!field.empty() && field.back() == ' ') field.pop_back();
    while (!field.empty() && field.front() == ' ') field.erase(field.begin());
  }
  return fields;
}

// Reads a regulations CSV: a header of name and field names (any order, any subset), one regulation a
// line, an empty field empty. The reason of the first problem otherwise.
std::optional<std::string> readRegulationsCsv(const std::string& path, RegulationList& list) {
  // Opened as binary so that line ends arrive unchanged on every platform; the carriage return of
  // a Windows file is then removed by hand below. On a problem further down, the regulations read
  // so far stay in the list, so a caller must give the list up, as runEvaluate does by returning.
  std::ifstream file(path, std::ios::binary);
  if (!file) return "cannot read " + path + ": " + std::error_code(errno, std::generic_category()).message();
  std::string line;
  std::vector<std::string> header;
  int lineNumber = 0;
  while (std::getline(file, line)) {
    // Counted before blank lines are skipped, so the number in a message is the one an editor
    // shows.
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Lines of nothing but spaces and commas are skipped, before the header as well as after it.
    // Spreadsheets write such lines for empty rows, and without this each would become a
    // regulation without a name.
    if (line.find_first_not_of(" ,") == std::string::npos) continue;
    std::vector<std::string> fields = csvFields(line);
    if (header.empty()) {
      header = fields;
      if (std::find(header.begin(), header.end(), "name") == header.end()) {
        return path + " line " + std::to_string(lineNumber) + ": the header has no column 'name'; columns: name, " +
               fieldNames();
      }
      // Each column name is tested by setting it on a throwaway regulation, so the library alone
      // decides what a field is. The value 0 only fills the argument. Checking here reports a
      // mistyped column once, at the header, rather than at a later line.
      for (const std::string& column : header) {
        double ignored = 0.0;
        fennow_regulation probe{};
        fennow_regulation_init(&probe, "");
        if (column != "name" && fennow_regulation_set(&probe, column.c_str(), ignored) != FENNOW_OK) {
          return path + " line " + std::to_string(lineNumber) + ": '" + column + "' is not a column" +
                 didYouMean(column, fieldKeys()) + "; columns: name, " + fieldNames();
        }
      }
      continue;
    }
    // Too many fields are refused, since there is no column to put them in, but too few are
    // accepted: the resize below fills the line up with empty fields, which count as not given.
    // With the header name,min_size_cm,bag the line "today,45" leaves bag out.
    if (fields.size() > header.size()) {
      return path + " line " + std::to_string(lineNumber) + ": " + std::to_string(fields.size()) +
             " fields, the header has " + std::to_string(header.size());
    }
    fields.resize(header.size());
    // The name may stand in any column, so its position is looked up in the header. It must be
    // found before the loop over the fields, because list.add needs the name to create the
    // regulation that the loop fills.
    const std::size_t nameColumn =
        static_cast<std::size_t>(std::find(header.begin(), header.end(), "name") - header.begin());
    fennow_regulation& regulation = list.add(fields[nameColumn]);
    for (std::size_t c = 0; c < header.size(); ++c) {
      // An empty field is passed over rather than set to 0, as none and zero differ: the
      // regulation keeps what list.add gave it there.
      if (c == nameColumn || fields[c].empty()) continue;
      const std::optional<double> value = numberIn(fields[c]);
      if (!value) {
        return path + " line " + std::to_string(lineNumber) + ": " + header[c] + " is '" + fields[c] +
               "', not a number (leave it empty for none)";
      }
      fennow_regulation_set(&regulation, header[c].c_str(), *value);
    }
  }
  // Reached with an empty header when the file has no lines or only blank ones. A file with a
  // header and no regulations is no problem here; runEvaluate notices the empty list.
  if (header.empty()) return path + " is empty; its first line is the header: name, " + fieldNames();
  return std::nullopt;
}

namespace {

// Returns an empty string for a text of spaces only; without that case find_first_not_of would
// give npos as the start of substr, which throws.
std::string trimmedField(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// "did you mean" for the first field of a regulation text ("name: field=value, ...") that is no field.
std::string fieldHint(const std::string& text) {
  const std::vector<std::string> keys = fieldKeys();
  // Skips the regulation's name up to the first colon; without a colon the fields are taken to
  // start at once. In "today: bagg=3" the search starts after the colon, the part is " bagg=3",
  // and the word compared with the field names is "bagg".
  std::size_t start = text.find(':') == std::string::npos ? 0 : text.find(':') + 1;
  while (start < text.size()) {
    // Without a further comma find gives npos, which min turns into the end of the text; start
    // then lands one past the end and the loop stops.
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string part = text.substr(start, comma - start);
    const std::string field = trimmedField(part.substr(0, part.find('=')));
    if (!field.empty() && std::find(keys.begin(), keys.end(), field) == keys.end()) return didYouMean(field, keys);
    start = comma + 1;
  }
  // Every field name is known, so the parser's complaint is about something else, such as a value,
  // and gets no suggestion.
  return "";
}

}  // namespace

std::optional<std::string> addRegulationText(const std::string& text, RegulationList& list) {
  fennow_regulation parsed{};
  char name[512];
  char message[512];
  // The library does the parsing and writes its reason into message. The hint is worked out
  // separately from the same text, since the message alone does not say which known field was
  // close.
  if (fennow_regulation_parse(text.c_str(), &parsed, name, sizeof name, message, sizeof message) != FENNOW_OK) {
    return "--regulation: " + withHint(message, fieldHint(text));
  }
  fennow_regulation& regulation = list.add(name);
  // Assigning the parsed regulation replaces the name pointer along with the fields, so the
  // pointer that list.add set is kept and put back. The name buffer above ends with this function
  // and must not be what the list points to.
  const char* kept = regulation.name;
  regulation = parsed;
  regulation.name = kept;
  return std::nullopt;
}

std::optional<std::string> leverValues(const std::string& text, std::vector<double>& values) {
  double probe = 0.0;
  int32_t count = 0;
  char message[512];
  // Called twice: first with room for 0 values, which checks the text and gives the count, then
  // with a vector of that size. For "30,45,60" the first call sets count to 3 and the second fills
  // the three values. On a problem the function returns before values is touched.
  if (fennow_lever_values_parse(text.c_str(), &probe, 0, &count, message, sizeof message) != FENNOW_OK) return message;
  values.resize(static_cast<std::size_t>(count));
  fennow_lever_values_parse(text.c_str(), values.data(), count, &count, message, sizeof message);
  return std::nullopt;
}

// ---- Running ---------------------------------------------------------------------------------------

// The exit status of a run that did not end with results, with its reason on standard error.
int failed(const Outcome& outcome) {
  // An interruption is looked at before the code, because it has an exit status of its own that
  // depends on what interrupted the run. Otherwise a missing engine is reported as out of memory,
  // as there is no engine to ask for a reason.
  if (outcome.interrupted != 0) {
    std::cerr << "fennow: " << interruptedWords(outcome.interrupted) << ": " << fennow_engine_error(outcome.engine.get())
              << "\n";
    return exitStatusAfter(outcome.interrupted);
  }
  std::cerr << "fennow: " << (outcome.engine ? fennow_engine_error(outcome.engine.get()) : "out of memory") << "\n";
  return outcome.code == FENNOW_E_SETTING ? kExitUsage : kExitFailed;
}

// ---- The evaluation's table ------------------------------------------------------------------------

EvaluationView viewOf(const fennow_table& table, std::vector<std::string> names, int statusQuo) {
  EvaluationView view;
  // Copies the struct but not the label strings it points to, so whatever owns the table has to
  // outlive the view. Both commands keep their Outcome, and with it the engine, until the output
  // is done.
  view.table = table;
  view.names = std::move(names);
  view.statusQuo = statusQuo;
  const int wtp = [&] {
    for (int32_t c = 0; c < view.table.columns; ++c) {
      if (std::string(view.table.column_labels[c]).starts_with("WTP")) return c;
    }
    return -1;
  }();
  // Willingness to pay has a column per angler class, named WTP and the class. What follows the
  // three letters in the first such column is the first class's name, which resolveColumn and
  // defaultLabels append to labels given without a class. Without such a column it stays empty.
  if (wtp >= 0) view.firstClass = std::string(view.table.column_labels[wtp]).substr(3);
  return view;
}

EvaluationView viewOf(const fennow_engine* engine) {
  fennow_table table{};
  fennow_engine_evaluation_table(engine, &table);
  std::vector<std::string> names;
  // The names are gathered in the order of the table's rows, because every output pairs row r with
  // names[r], and the status quo is a row number as well.
  for (int32_t r = 0; r < fennow_engine_evaluation_count(engine); ++r) {
    names.emplace_back(fennow_engine_evaluation_name(engine, r));
  }
  return viewOf(table, std::move(names), fennow_engine_evaluation_status_quo(engine));
}

// The column of a label the user gives: a table column, or an angler variable alone for the first
// group's. -1 when there is none.
int resolveColumn(const EvaluationView& view, const std::string& label) {
  // An exact column label wins over the other readings, so a label with a class name picks that
  // class. Then come the displayed spellings of the two ratios, and last the label with the first
  // class added, which is how "WTP" alone finds a column.
  const int direct = view.column(label);
  if (direct >= 0) return direct;
  if (label == "B/B0") return view.column("B_B0");
  if (label == "E/E0") return view.column("E_E0");
  return view.column(label + view.firstClass);
}

std::vector<std::string> defaultLabels(const EvaluationView& view) {
  // Willingness to pay is the only one here that needs a class name to be a column label; the
  // first class stands for the rest. The labels are the table's own, B_B0 rather than B/B0, and go
  // through resolveColumn like the user's.
  return {"Harvest_D", "Catch_D", "Effort", "WTP" + view.firstClass, "Welfare", "Net_Benefit", "BiomassD",
          "B_B0",      "E_E0"};
}

// The labels shown, or the problem with one the user gave.
std::optional<std::vector<int>> shownColumns(const EvaluationView& view, const std::vector<std::string>& given,
                                             std::string& problem) {
  // An empty list means that --variables was not given. The columns come back in the order asked
  // for, and a label given twice is shown twice.
  const std::vector<std::string> labels = given.empty() ? defaultLabels(view) : given;
  std::vector<int> columns;
  for (const std::string& label : labels) {
    const int c = resolveColumn(view, label);
    if (c < 0) {
      // The first unknown label ends the search, and the message lists every column of this very
      // table, regulation fields included, as those can be shown too.
      std::string known;
      std::vector<std::string> labels;
      for (int32_t k = 0; k < view.table.columns; ++k) {
        known += (k == 0 ? "" : ", ") + std::string(view.table.column_labels[k]);
        labels.emplace_back(view.table.column_labels[k]);
      }
      problem = "--variables: '" + label + "' is not a column of the results" + didYouMean(label, labels) +
                "; columns: " + known;
      return std::nullopt;
    }
    columns.push_back(c);
  }
  return columns;
}

// Only for display: meaningOf and the CSV header need the label as the table has it, so callers
// turn it into this spelling at the last moment.
std::string headerLabel(const std::string& label) {
  return label == "B_B0" ? "B/B0" : label == "E_E0" ? "E/E0" : label;
}

std::string unitLine(const std::string& label) {
  const std::optional<ColumnMeaning> meaning = meaningOf(label);
  return meaning ? meaning->unit : "";
}

void printCsv(const EvaluationView& view, std::ostream& out) {
  out << "name,status_quo";
  for (int32_t c = 0; c < view.table.columns; ++c) out << "," << view.table.column_labels[c];
  out << "\n";
  for (int r = 0; r < view.table.rows; ++r) {
    std::string name = view.names[static_cast<std::size_t>(r)];
    // A name with a comma or a quote would break the row into wrong columns, so it is put in
    // quotes and each quote in it doubled, the form csvFields reads back.
    if (name.find_first_of(",\"") != std::string::npos) {
      std::string quoted = "\"";
      for (char ch : name) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
      name = quoted + "\"";
    }
    out << name << "," << (r == view.statusQuo ? 1 : 0);
    for (int32_t c = 0; c < view.table.columns; ++c) out << "," << views::csvNumber(view.at(r, c));
    out << "\n";
  }
  out.flush();
}

// The regulation fields that any row gives, in field order.
std::vector<int> givenFields(const EvaluationView& view) {
  // Relies on the table beginning with the regulation fields in the library's order, so that field
  // number f is also column f. A field is listed as soon as one row has a number there; NaN marks
  // a field that a regulation leaves out. Fields no regulation uses thus take no room in the
  // table.
  std::vector<int> given;
  for (int32_t f = 0; f < fennow_regulation_field_count(); ++f) {
    for (int r = 0; r < view.table.rows; ++r) {
      if (!std::isnan(view.at(r, f))) {
        given.push_back(f);
        break;
      }
    }
  }
  return given;
}

std::string contextWords(const RunChoice& choice) {
  std::string words = speciesName(choice) + ", " + formatValue(choice.licenceDensity) +
                      " licences per ha, ";
  if (choice.classMix) {
    const std::vector<std::string> classes = mixedClassNames();
    words += "anglers";
    for (std::size_t g = 0; g < classes.size(); ++g) {
      // classPercent is read in step with mixedClassNames, so both must keep the same order of
      // groups.
      words += (g == 0 ? " " : ", ") + classes[g] + " " + std::to_string(choice.classPercent[g]) + " %";
    }
  } else {
    words += className(choice.anglerClassIndex) + " anglers";
  }
  if (withoutReproduction(choice)) words += ", no natural reproduction";
  return words;
}

std::string percentChange(double value, double base) {
  // Without a positive base a percentage means nothing, and the test written as a negation also
  // catches a NaN base. The sign is always printed: 45 against 50 is (45 - 50) / 50 * 100 and
  // gives " (-10 %)", 55 gives " (+10 %)".
  if (!(base > 0.0) || std::isnan(value)) return "";
  char text[32];
  std::snprintf(text, sizeof text, " (%+.0f %%)", (value - base) / base * 100.0);
  return text;
}

// Six significant digits; a zero is "0" whatever its sign (a willingness to pay of the status quo
// against itself is -0).
std::string cellValue(double value) { return formatValue(value == 0.0 ? 0.0 : value); }

// What the columns shown measure, one line each, under the table.
void printLegend(const std::vector<std::string>& labels, std::ostream& out) {
  for (const std::string& label : labels) {
    const std::optional<ColumnMeaning> meaning = meaningOf(label);
    if (!meaning) continue;
    std::string shown = headerLabel(label);
    // Pads short labels to 24 characters so that the words line up; max keeps a longer label from
    // being cut.
    shown.resize(std::max<std::size_t>(shown.size(), 24), ' ');
    out << "  " << shown << " " << meaning->words << (meaning->unit.empty() ? "" : ", " + meaning->unit) << "\n";
  }
}

// The regulations with their fields and the chosen columns; with a status quo among the rows, each
// other row's value has its change against it in percent (where the status quo's value is positive).
void printEvaluation(const EvaluationView& view, const std::vector<int>& columns, std::ostream& out) {
  const std::vector<int> fields = givenFields(view);
  const auto fieldInfo = regulationFields();
  std::vector<std::string> titles{"regulation"};
  // The legend keeps the table's own labels while titles gets the displayed ones, because
  // printLegend looks the meaning up by label and changes the spelling itself.
  std::vector<std::string> legend;
  for (int f : fields) {
    titles.emplace_back(fieldInfo[static_cast<std::size_t>(f)].name);
    legend.emplace_back(fieldInfo[static_cast<std::size_t>(f)].name);
  }
  for (int c : columns) {
    titles.push_back(headerLabel(view.table.column_labels[c]));
    legend.emplace_back(view.table.column_labels[c]);
  }
  TextTable table(titles, 1);
  for (int r = 0; r < view.table.rows; ++r) {
    // Both prefixes are two characters wide, so the names stay aligned whether or not a row is the
    // status quo.
    std::vector<std::string> row{(r == view.statusQuo ? "* " : "  ") + view.names[static_cast<std::size_t>(r)]};
    for (int f : fields) row.push_back(cellValue(view.at(r, f)));
    for (int c : columns) {
      std::string cell = cellValue(view.at(r, c));
      // Only the chosen result columns get a change, not the regulation fields, and not the status
      // quo's own row, where it would be zero throughout.
      if (view.statusQuo >= 0 && r != view.statusQuo) cell += percentChange(view.at(r, c), view.at(view.statusQuo, c));
      row.push_back(cell);
    }
    table.add(row);
  }
  table.print(out);
  out << "\n";
  printLegend(legend, out);
}

std::string indicatorNote() {
  return "B/B0, E/E0: biomass and egg production in year 150 as shares of the lake without anglers (the end of "
         "the burn-in; for a lake without natural reproduction, the same stocking without anglers)";
}

// One panel per chosen column against B/B0, each regulation a labelled marker, the status quo ringed.
chart::Page comparisonPage(const EvaluationView& view, const std::vector<int>& columns, const std::string& title,
                           const std::string& context) {
  chart::Page page;
  page.title = title;
  page.notes = {context, indicatorNote()};
  const int ratio = view.column("B_B0");
  const int biomass = view.column("BiomassD");
  for (int c : columns) {
    // The x axis shows B/B0, which the biomass only scales.
    if (c == ratio || c == biomass) continue;
    const std::string label = view.table.column_labels[c];
    chart::Panel panel;
    const std::optional<ColumnMeaning> meaning = meaningOf(label);
    panel.title = headerLabel(label) + (meaning ? ": " + meaning->words : "");
    panel.xTitle = axisTitle("B_B0");
    panel.yTitle = axisTitle(label);
    panel.yFromZero = false;
    chart::Series points;
    points.line = false;
    for (int r = 0; r < view.table.rows; ++r) {
      points.x.push_back(view.at(r, ratio));
      points.y.push_back(view.at(r, c));
      points.pointLabels.push_back(view.names[static_cast<std::size_t>(r)]);
    }
    if (view.statusQuo >= 0) {
      // Each row has added exactly one point above, so the row number of the status quo is also
      // the index of its marker. Skipping a row in that loop would ring the wrong regulation.
      points.highlighted = {static_cast<std::size_t>(view.statusQuo)};
      panel.highlightName = "status quo: " + view.names[static_cast<std::size_t>(view.statusQuo)];
    }
    panel.series.push_back(std::move(points));
    page.panels.push_back(std::move(panel));
  }
  // At most three panels side by side. The nine default columns lose B_B0 and BiomassD above,
  // which leaves seven panels in three columns.
  page.columns = std::min<std::size_t>(page.panels.size(), 3);
  return page;
}

bool checkPlotPath(const std::string& path) {
  // Prints the problem itself, so a caller only has to return the usage status. It is called
  // before the run, since otherwise a mistyped path would show up only after all the simulations.
  if (const std::optional<std::string> problem = outputFileProblem("--plot", path)) {
    std::cerr << "fennow: " << *problem << "\n";
    return false;
  }
  return true;
}

fennow_settings settingsOf(const RunChoice& choice) { return engineSettings(choice, false); }

CLI::App* addEvaluateCommand(CLI::App& app, EvaluateOptions& options) {
  CLI::App* evaluate = app.add_subcommand(
      "evaluate", "compare named regulations (size limits, slot, bag, licences, stocking) with a status quo: each a "
                  "150-year simulation of the lake; willingness to pay and welfare are measured against the "
                  "status quo; shows year 150 with B/B0 and E/E0");
  // The options are bound to members of the caller's EvaluateOptions and filled when the command
  // line is parsed, so that object must stay alive and in place until then.
  addSweepOptions(*evaluate, options.choice, options.settings);
  addJobsOption(*evaluate, options.choice);
  evaluate->add_option("--regulations", options.regulations.file,
                       "a CSV of regulations, one a line, with the header name," + fieldNames() +
                           " (any order; an empty field is none)")
      ->type_name("FILE.csv");
  evaluate->add_option("--regulation", options.regulations.texts,
                       "a regulation on the command line, repeatable: \"today: min_size_cm=45, bag=3\"")
      ->type_name("TEXT");
  evaluate->add_option("--status-quo", options.regulations.statusQuo,
                       "the regulation the others are measured against [the first one]")
      ->type_name("NAME");
  evaluate->add_option("--variables", options.regulations.variables,
                       "the columns shown, comma-separated [Harvest_D, Catch_D, Effort, WTP, Welfare, Net_Benefit, "
                       "BiomassD, B_B0, E_E0]")
      ->delimiter(',')
      ->type_name("LIST");
  addPlotOption(*evaluate, options.plotPath, "the comparison, each variable against B/B0 and the status quo ringed,");
  addCsvOption(*evaluate, options.csv, "every result column, one row per regulation");
  // The list of fields is built from the library each time the command is set up, so the help
  // names the same fields that the parser accepts.
  std::string footer = "Regulation fields (empty: what the field means when left out):\n";
  for (const fennow_regulation_field_info& f : regulationFields()) {
    std::string name = f.name;
    name.resize(std::max<std::size_t>(name.size(), 24), ' ');
    footer += "  " + name + " " + f.words + ", " + f.unit + " (empty: " + f.none + ")\n";
  }
  footer += "\nExample:\n  fennow evaluate --regulation \"today: min_size_cm=45, bag=3\" \\\n"
            "    --regulation \"slot: min_size_cm=50, max_size_cm=80, bag=3\" \\\n"
            "    --regulation \"stocked: min_size_cm=60, fingerlings=200\" --plot comparison.svg";
  evaluate->footer(footer);
  return evaluate;
}

void addLeverOptions(CLI::App& command, RegulationOptions& options, int levers) {
  // The number of levers changes only this help text. The command accepts --lever repeatedly
  // either way, and runLevers pairs the first --values with the first --lever, the second with the
  // second.
  const std::string which = levers == 1 ? "a regulation field to sweep over --values instead of a sweep of a scenario type"
                                        : "a regulation field, twice: the grid's rows and columns, each cell one "
                                          "simulation, instead of a scenario type's levels x repetitions";
  command.add_option("--lever", options.levers, which + " (" + fieldNames() + ")")->type_name("FIELD");
  command.add_option("--values", options.values,
                     "the lever's values after each --lever: from:to:step (30:70:5) or a list (30,45,60)")
      ->type_name("VALUES");
  command.add_option("--regulation", options.texts,
                     "with --lever, the regulation whose field the values replace and that they are measured "
                     "against, e.g. \"today: bag=3\" [the unregulated lake of a sweep's baseline]")
      ->type_name("TEXT");
}

int runEvaluate(const EvaluateOptions& options) {
  RegulationList list;
  if (!options.regulations.file.empty()) {
    // The file is read before the regulations of the command line, whatever their order there.
    // That fixes the row order, and with it the default status quo: the file's first regulation if
    // a file is given.
    if (auto problem = readRegulationsCsv(options.regulations.file, list)) {
      std::cerr << "fennow: --regulations: " << *problem << "\n";
      return kExitUsage;
    }
  }
  for (const std::string& text : options.regulations.texts) {
    if (auto problem = addRegulationText(text, list)) {
      std::cerr << "fennow: " << *problem << "\n";
      return kExitUsage;
    }
  }
  if (list.regulations.empty()) {
    std::cerr << "fennow: evaluate: give the regulations with --regulations FILE.csv or --regulation \"name: "
                 "field=value, ...\"\n";
    return kExitUsage;
  }
  int statusQuo = 0;
  if (!options.regulations.statusQuo.empty()) {
    // Searches the names exactly as stored, and of two regulations with the same name the first is
    // taken. The position found is the row number that the engine and the view use.
    const auto found = std::find(list.names.begin(), list.names.end(), options.regulations.statusQuo);
    if (found == list.names.end()) {
      std::string names;
      for (const std::string& n : list.names) names += (names.empty() ? "'" : ", '") + n + "'";
      std::cerr << "fennow: --status-quo: there is no regulation '" << options.regulations.statusQuo << "'"
                << didYouMean(options.regulations.statusQuo, {list.names.begin(), list.names.end()})
                << "; the regulations are " << names << "\n";
      return kExitUsage;
    }
    statusQuo = static_cast<int>(found - list.names.begin());
  }
  if (!checkPlotPath(options.plotPath)) return kExitUsage;
  if (const std::optional<std::string> problem = outputFilesProblem(options.csv, "")) {
    std::cerr << "fennow: " << *problem << "\n";
    return kExitUsage;
  }
  // Works on a copy, as the options are const. The given settings have to be applied before
  // crossCheck, which judges the choice as it will be run.
  RunChoice choice = options.choice;
  if (auto problem = applyGivenSettings(options.settings, choice)) {
    std::cerr << "fennow: " << *problem << "\n";
    return kExitUsage;
  }
  if (auto problem = crossCheck(choice)) {
    std::cerr << "fennow: " << *problem << "\n";
    return kExitUsage;
  }
  const fennow_settings settings = settingsOf(choice);
  // The first argument is the number of simulations the progress counts towards, one per
  // regulation. The lambda borrows settings and list, which must not change while the run lasts.
  const Outcome outcome = runWithProgress(static_cast<int>(list.regulations.size()), [&](fennow_engine* engine) {
    return fennow_engine_evaluate(engine, &settings, list.regulations.data(),
                                  static_cast<int32_t>(list.regulations.size()), statusQuo);
  });
  if (outcome.code != FENNOW_OK) return failed(outcome);
  const EvaluationView view = viewOf(outcome.engine.get());
  std::string problem;
  // The labels exist only in the table of a finished run, so this check cannot move up to the
  // others.
  const std::optional<std::vector<int>> columns = shownColumns(view, options.regulations.variables, problem);
  if (!columns) {
    std::cerr << "fennow: " << problem << "\n";
    return kExitUsage;
  }
  const std::string title = "Regulations against the status quo '" + view.names[static_cast<std::size_t>(statusQuo)] + "'";
  // The same function writes either form; showTableOrCsv tells it through csv which one is wanted.
  // A CSV that could not be written does not stop the chart below, but the exit status is then 1.
  const bool csvWritten = showTableOrCsv(options.csv, [&](std::ostream& out, bool csv) {
    if (csv) {
      printCsv(view, out);
      return;
    }
    out << title << ", year 150\n" << contextWords(choice) << "\n\n";
    printEvaluation(view, *columns, out);
    out << "* status quo; in brackets the change against it. Willingness to pay and welfare are measured "
           "against the status quo.\n"
        << indicatorNote() << "\n";
  });
  if (!options.plotPath.empty() &&
      !writeChart(comparisonPage(view, *columns, title, contextWords(choice)), options.plotPath)) {
    return kExitFailed;
  }
  return csvWritten ? 0 : kExitFailed;
}

int runLevers(const RunChoice& choice, const RegulationOptions& options, const std::string& plotPath, const CsvChoice& csv,
              const std::string& variable) {
  const std::size_t levers = options.levers.size();
  // Values belong to levers by position alone, so unequal counts leave no way to tell which list
  // is whose. The code further down handles one lever as a list and two as a grid.
  if (options.values.size() != levers) {
    std::cerr << "fennow: give one --values after each --lever (" << levers << " --lever, " << options.values.size()
              << " --values)\n";
    return kExitUsage;
  }
  // The lever's values replace a field of one regulation, which is also the one the results are
  // measured against, so a second one would have no role.
  if (options.texts.size() > 1) {
    std::cerr << "fennow: --regulation: with --lever give at most one regulation, the one the values change\n";
    return kExitUsage;
  }
  const std::vector<std::string> fields = fieldKeys();
  for (const std::string& lever : options.levers) {
    if (std::find(fields.begin(), fields.end(), lever) != fields.end()) continue;
    std::cerr << "fennow: --lever: '" << lever << "' is not a regulation field" << didYouMean(lever, fields)
              << "; accepted values: " << fieldNames() << "\n";
    return kExitUsage;
  }
  std::vector<std::vector<double>> values(levers);
  for (std::size_t l = 0; l < levers; ++l) {
    if (auto problem = leverValues(options.values[l], values[l])) {
      std::cerr << "fennow: --values: " << *problem << "\n";
      return kExitUsage;
    }
  }
  // Holds one regulation or none. None is passed to the engine as a null pointer and named "the
  // unregulated lake" in the titles.
  RegulationList base;
  if (!options.texts.empty()) {
    if (auto problem = addRegulationText(options.texts.front(), base)) {
      std::cerr << "fennow: " << *problem << "\n";
      return kExitUsage;
    }
  }
  if (!checkPlotPath(plotPath)) return kExitUsage;
  if (const std::optional<std::string> problem = outputFilesProblem(csv, "")) {
    std::cerr << "fennow: " << *problem << "\n";
    return kExitUsage;
  }
  // Each entry points into options.levers and values, so neither may be changed or resized until
  // the run is over. From here on this name also hides the function leverValues that was called
  // above.
  std::vector<fennow_lever_values> leverValues;
  for (std::size_t l = 0; l < levers; ++l) {
    leverValues.push_back({options.levers[l].c_str(), values[l].data(), static_cast<int32_t>(values[l].size())});
  }
  // One simulation per combination: three values by four make 12 cells. The count is capped at 2
  // to the power 30 before the cast, which keeps it within an int; the cap affects only the number
  // given to the progress.
  std::size_t cells = 1;
  for (const auto& v : values) cells *= v.size();
  const fennow_settings settings = settingsOf(choice);
  const Outcome outcome = runWithProgress(static_cast<int>(std::min<std::size_t>(cells, 1u << 30)), [&](fennow_engine* engine) {
    return fennow_engine_evaluate_levers(engine, &settings, base.regulations.empty() ? nullptr : &base.regulations[0],
                                         leverValues.data(), static_cast<int32_t>(levers));
  });
  if (outcome.code != FENNOW_OK) return failed(outcome);
  const EvaluationView view = viewOf(outcome.engine.get());
  const std::string against = base.regulations.empty() ? "the unregulated lake" : "'" + base.names.front() + "'";

  if (levers == 1) {
    std::string problem;
    const std::optional<std::vector<int>> columns = shownColumns(view, options.variables, problem);
    if (!columns) {
      std::cerr << "fennow: " << problem << "\n";
      return kExitUsage;
    }
    // The lever is a regulation field and the table has those as columns too, so the values are
    // read back from the results instead of from the options. Each row then carries its own value,
    // for the table here and for the x axis of the chart.
    const int lever = view.column(options.levers.front());
    const std::string title = options.levers.front() + " over " + std::to_string(view.table.rows) +
                              " values, measured against " + against;
    const bool csvWritten = showTableOrCsv(csv, [&](std::ostream& out, bool asCsv) {
      if (asCsv) {
        printCsv(view, out);
        return;
      }
      out << title << ", year 150\n" << contextWords(choice) << "\n\n";
      std::vector<std::string> titles{options.levers.front()};
      std::vector<std::string> legend{options.levers.front()};
      for (int c : *columns) {
        titles.push_back(headerLabel(view.table.column_labels[c]));
        legend.emplace_back(view.table.column_labels[c]);
      }
      TextTable table(titles);
      for (int r = 0; r < view.table.rows; ++r) {
        // No row is starred and no change in percent is added here, unlike in printEvaluation; the
        // title says what the values are measured against.
        std::vector<std::string> row{cellValue(view.at(r, lever))};
        for (int c : *columns) row.push_back(cellValue(view.at(r, c)));
        table.add(row);
      }
      table.print(out);
      out << "\n";
      printLegend(legend, out);
      out << indicatorNote() << "\n";
    });
    if (!plotPath.empty()) {
      chart::Page page;
      page.title = title;
      page.notes = {contextWords(choice), indicatorNote()};
      for (int c : *columns) {
        const std::string label = view.table.column_labels[c];
        chart::Panel panel;
        const std::optional<ColumnMeaning> meaning = meaningOf(label);
        panel.title = headerLabel(label) + (meaning ? ": " + meaning->words : "");
        panel.xTitle = axisTitle(options.levers.front());
        panel.yTitle = axisTitle(label);
        chart::Series series;
        for (int r = 0; r < view.table.rows; ++r) {
          series.x.push_back(view.at(r, lever));
          series.y.push_back(view.at(r, c));
        }
        panel.series.push_back(std::move(series));
        page.panels.push_back(std::move(panel));
      }
      page.columns = std::min<std::size_t>(page.panels.size(), 3);
      if (!writeChart(page, plotPath)) return kExitFailed;
    }
    return csvWritten ? 0 : kExitFailed;
  }

  // A grid: the chosen variable and B/B0 as tables and heat maps, rows the first lever's values.
  const int first = view.column(options.levers[0]);
  // The grid lies in the table row by row, the second lever changing fastest: cell (i, j) is table
  // row i * columnsPerRow + j. With 30,45,60 for the first lever and 2,3 for the second,
  // columnsPerRow is 2 and the cell for 45 and 3 is row 1 * 2 + 1 = 3.
  const int second = view.column(options.levers[1]);
  const std::size_t columnsPerRow = values[1].size();
  std::vector<int> shown;
  for (const std::string& label : {variable, std::string("B_B0")}) {
    const int c = resolveColumn(view, label);
    if (c < 0) {
      std::cerr << "fennow: --variable: '" << label << "' is not a column of the results\n";
      return kExitUsage;
    }
    // When the chosen variable is B/B0 itself, both labels resolve to the same column, and it is
    // shown once.
    if (std::find(shown.begin(), shown.end(), c) == shown.end()) shown.push_back(c);
  }
  const std::string title = options.levers[0] + " x " + options.levers[1] + ", " + std::to_string(view.table.rows) +
                            " cells, measured against " + against;
  const bool csvWritten = showTableOrCsv(csv, [&](std::ostream& out, bool asCsv) {
    if (asCsv) {
      printCsv(view, out);
      return;
    }
    out << title << ", year 150\n" << contextWords(choice) << "\n";
    for (int c : shown) {
      const std::string label = view.table.column_labels[c];
      out << "\n" << headerLabel(label) << " (" << unitLine(label) << "); rows: " << options.levers[0]
                << ", columns: " << options.levers[1] << "\n";
      std::vector<std::string> titles{options.levers[0] + " \\ " + options.levers[1]};
      // The first columnsPerRow table rows hold every value of the second lever at the first value
      // of the first lever, so they supply the column headings.
      for (std::size_t j = 0; j < columnsPerRow; ++j) titles.push_back(formatValue(view.at(static_cast<int>(j), second)));
      TextTable table(titles);
      for (std::size_t i = 0; i < values[0].size(); ++i) {
        // The first cell of grid row i; any cell of that row would do for its heading, as the
        // first lever's value is the same in all of them.
        const int rowStart = static_cast<int>(i * columnsPerRow);
        std::vector<std::string> row{formatValue(view.at(rowStart, first))};
        for (std::size_t j = 0; j < columnsPerRow; ++j) row.push_back(cellValue(view.at(rowStart + static_cast<int>(j), c)));
        table.add(row);
      }
      table.print(out);
    }
    out << "\n" << indicatorNote() << "\n";
  });
  if (!plotPath.empty()) {
    chart::Page page;
    page.title = title;
    page.notes = {contextWords(choice), indicatorNote()};
    for (int c : shown) {
      const std::string label = view.table.column_labels[c];
      chart::Panel panel;
      panel.kind = chart::PanelKind::Heat;
      const std::optional<ColumnMeaning> meaning = meaningOf(label);
      panel.title = headerLabel(label) + (meaning ? ": " + meaning->words : "");
      panel.xTitle = axisTitle(options.levers[1]);
      panel.yTitle = axisTitle(options.levers[0]);
      panel.heat.scaleTitle = axisTitle(label);
      for (std::size_t j = 0; j < columnsPerRow; ++j) {
        panel.heat.columns.push_back(chart::shortNumber(view.at(static_cast<int>(j), second)));
      }
      // The values are added row by row in the same order as the row and column headings, so that
      // each lands under the right pair; rows are the first lever, as in the text table.
      for (std::size_t i = 0; i < values[0].size(); ++i) {
        panel.heat.rows.push_back(chart::shortNumber(view.at(static_cast<int>(i * columnsPerRow), first)));
        for (std::size_t j = 0; j < columnsPerRow; ++j) {
          panel.heat.values.push_back(view.at(static_cast<int>(i * columnsPerRow + j), c));
        }
      }
      page.panels.push_back(std::move(panel));
    }
    // The heat maps stand one above the other, so their shared columns of the second lever line
    // up.
    page.columns = 1;
    if (!writeChart(page, plotPath)) return kExitFailed;
  }
  return csvWritten ? 0 : kExitFailed;
}

// Lets other commands write the CSV of an engine's evaluation without building a view. The engine
// must hold a finished evaluation, since the table, names and status quo are all read from it.
void writeEvaluationCsv(const fennow_engine* engine, std::ostream& out) { printCsv(viewOf(engine), out); }

}  // namespace fennow_cli
