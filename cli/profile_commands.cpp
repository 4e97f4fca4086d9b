/*
 * Runs the profile subcommands and reads profile files for runs. A profile comes from the library,
 * either as a built-in species or parsed from a file's text, and is held in an owning handle while
 * it is renamed, filled from survey values, checked or written. Failures end in a message on
 * standard error and exit code 1. Notes and reports also go to standard error, so that standard
 * output carries only the profile or the field table. addProfileCommands must have run and the
 * command line must be parsed before profileCommand, which reads the stored subcommand pointers.
 */
#include "profile_commands.h"

#include <cmath>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>

#include "options.h"
#include "settings.h"

namespace fennow_cli {

namespace {

constexpr int kExitFailed = 1;
constexpr std::size_t kLargestFile = 1 << 20;  // more than a profile can be; the library says so

struct ProfileFree {
  void operator()(fennow_profile* p) const { fennow_profile_free(p); }
};
using ProfileHandle = std::unique_ptr<fennow_profile, ProfileFree>;

// Calls the writer twice: with no buffer to learn the length, then with a buffer one byte longer
// for the closing NUL, which the last resize cuts off again. For a length of 300 the buffer has
// 301 bytes and the result 300. A negative length gives an empty text.
std::string textOf(int (*write)(const fennow_profile*, char*, size_t), const fennow_profile* profile) {
  const int length = write(profile, nullptr, 0);
  if (length < 0) return "";
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  write(profile, text.data(), text.size());
  text.resize(static_cast<std::size_t>(length));
  return text;
}

std::optional<std::string> readFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot open " + path;
  // One byte more than the limit is asked for, so a file that is too large reaches the parser as
  // 1048577 bytes instead of being cut to a size that would pass for a whole file.
  std::string content(kLargestFile + 1, '\0');
  in.read(content.data(), static_cast<std::streamsize>(content.size()));
  // A file shorter than the buffer ends the read early and sets the stream's fail state, which is
  // normal here; gcount tells how many bytes really came.
  content.resize(static_cast<std::size_t>(in.gcount()));
  text = std::move(content);
  return std::nullopt;
}

// The handle tells success from failure: problem is written only when null is returned and is
// otherwise left as it was.
ProfileHandle parseFile(const std::string& path, std::string& problem) {
  std::string text;
  if (auto p = readFile(path, text)) {
    problem = *p;
    return nullptr;
  }
  char message[1024];
  ProfileHandle profile(fennow_profile_parse(text.data(), text.size(), message, sizeof message));
  if (!profile) problem = path + ": " + message;
  return profile;
}

// Writes the profile to the file or standard output, JSON or CSV.
int writeProfile(const fennow_profile* profile, const ProfileOptions& options) {
  const std::string text = textOf(options.csv ? &fennow_profile_to_csv : &fennow_profile_to_json, profile);
  if (options.output.empty()) {
    std::cout << text << std::flush;
    return 0;
  }
  std::ofstream out(options.output, std::ios::binary);
  out << text;
  // Closing first flushes the buffered text, so the test below also catches an error that shows
  // only then, such as a full disk.
  out.close();
  if (!out) {
    std::cerr << "fennow: cannot write " << options.output << "\n";
    return kExitFailed;
  }
  std::cerr << "fennow: profile '" << fennow_profile_name(profile) << "' written to " << options.output << "\n";
  return 0;
}

// The check's report on standard error; the number of errors.
int report(const fennow_profile* profile, const std::string& what) {
  char text[8192];
  const int errors = fennow_profile_check(profile, 1, text, sizeof text);
  // Printed whatever the count is, so remarks the check makes without finding an error are shown
  // too.
  std::cerr << text;
  if (errors == 0) std::cerr << "fennow: " << what << " runs: its values are accepted and a dry run keeps fish\n";
  return errors;
}

// Builds the profile in steps that each stop the command on failure: copy the built-in species,
// name it, apply the survey values, check the result. Writing comes last, so a profile with errors
// never replaces an existing output file.
int surveyCommand(const ProfileOptions& options) {
  ProfileHandle profile(fennow_profile_builtin(options.speciesCode));
  if (!profile) {
    std::cerr << "fennow: no built-in species " << options.speciesCode << "\n";
    return kExitFailed;
  }
  char message[2048];
  const std::string name = options.name.empty()
                               ? std::string(fennow_profile_name(profile.get())) + " (survey)"
                               : options.name;
  if (fennow_profile_set_name(profile.get(), name.c_str(), message, sizeof message) != FENNOW_OK) {
    std::cerr << "fennow: --name: " << message << "\n";
    return kExitFailed;
  }
  fennow_survey survey;
  // The library's initial values stand for what the user left out. Only options counted on the
  // command line overwrite them, because the 0.0 defaults in ProfileOptions could not be told from
  // a typed 0.
  fennow_survey_init(&survey);
  const CLI::App& command = *options.surveyCommand;
  if (command.count("--linf") > 0) survey.linf = options.linf;
  if (command.count("--k") > 0) survey.k = options.k;
  if (command.count("--lw-a") > 0) survey.lw_a = options.lwA;
  if (command.count("--lw-b") > 0) survey.lw_b = options.lwB;
  if (command.count("--l50") > 0) survey.l50 = options.l50;
  // The logarithm's code is its base for log10, 1 for ln and 0 for none. Both this and the length
  // unit have defaults, so they are set without counting the option.
  survey.lw_log = options.lwLog == "log10" ? 10 : options.lwLog == "ln" ? 1 : 0;
  survey.lw_length_mm = options.lwLength == "mm" ? 1 : 0;
  if (fennow_profile_from_survey(profile.get(), &survey, message, sizeof message) != FENNOW_OK) {
    std::cerr << "fennow: " << message << "\n";
    return kExitFailed;
  }
  // After success the same buffer holds the library's notes on the conversion, not an error.
  std::cerr << message;
  if (report(profile.get(), "the profile") > 0) return kExitFailed;
  return writeProfile(profile.get(), options);
}

}  // namespace

std::optional<std::string> loadProfileFile(const std::string& path, std::shared_ptr<const fennow_profile>& profile) {
  std::string problem;
  ProfileHandle read = parseFile(path, problem);
  if (!read) return problem;
  // Ownership moves from the unique handle to the shared one with the same deleter, so the profile
  // is freed once, when the last holder lets go. The caller's pointer is replaced only on success.
  profile = std::shared_ptr<const fennow_profile>(read.release(), ProfileFree{});
  return std::nullopt;
}

// The options are bound by reference, so the ProfileOptions object must outlive parsing. The
// export and from-survey commands share the species code, output and CSV fields.
CLI::App* addProfileCommands(CLI::App& app, ProfileOptions& options) {
  CLI::App* profile = app.add_subcommand(
      "profile", "species profiles: every number the model reads about a species and its fishery, as a file "
                 "to edit, check, share and run with `--profile FILE`");
  // Exactly one subcommand must be given; this keeps the shared fields from being filled twice and
  // lets profileCommand treat from-survey as the remaining case.
  profile->require_subcommand(1);

  options.exportCommand = profile->add_subcommand(
      "export", "write a built-in species as a profile: JSON, or CSV (section,field,value,unit,meaning) for a "
                "spreadsheet; edit it and run it with `fennow run --profile FILE`");
  // The validator replaces a name by its code before CLI11 converts the text to the integer field.
  options.exportCommand->add_option("species", options.speciesCode, "the built-in species, by name or code")
      ->transform(speciesValidator())
      ->type_name("NAME|CODE")
      ->required();
  options.exportCommand->add_option("-o,--output", options.output, "the file to write; standard output when left out")
      ->type_name("FILE");
  options.exportCommand->add_flag("--csv", options.csv, "write CSV instead of JSON");

  options.checkCommand = profile->add_subcommand(
      "check", "check a profile as a run would: every value within its accepted range, a maturation length "
               "that fish reach, and a 150-year dry run without anglers that keeps fish in the lake; "
               "warnings for unusual values (L-infinity, K, the length-weight exponent, the catchability)");
  options.checkCommand->add_option("file", options.file, "the profile (JSON or CSV)")->required()->type_name("FILE");

  options.surveyCommand = profile->add_subcommand(
      "from-survey", "build a profile from a lake's survey values on a built-in species; says which fields it "
                     "set and what it assumed, checks the profile and writes it");
  CLI::App& survey = *options.surveyCommand;
  survey.add_option("--based-on", options.speciesCode, "the built-in species that gives every other value")
      ->transform(speciesValidator())
      ->type_name("NAME|CODE")
      ->required();
  survey.add_option("--name", options.name, "the profile's name; it names the result files [SPECIES (survey)]");
  survey.add_option("--linf", options.linf, "von Bertalanffy L-infinity, cm (with --k)")->type_name("CM");
  survey.add_option("--k", options.k, "von Bertalanffy K, per year (with --linf)")->type_name("PER_YEAR");
  survey.add_option("--lw-a", options.lwA, "length-weight regression log(W) = a + b log(L): a (with --lw-b)")
      ->type_name("A");
  survey.add_option("--lw-b", options.lwB, "the regression's b (with --lw-a)")->type_name("B");
  survey.add_option("--lw-log", options.lwLog, "the regression's logarithm: log10, ln, or none for W = a L^b")
      ->check(CLI::IsMember({"log10", "ln", "none"}))
      ->default_str("log10");
  survey.add_option("--lw-length", options.lwLength, "the regression's lengths in mm or cm (weights in g)")
      ->check(CLI::IsMember({"mm", "cm"}))
      ->default_str("cm");
  survey.add_option("--l50", options.l50, "length at which half the fish are mature, cm")->type_name("CM");
  survey.add_option("-o,--output", options.output, "the file to write; standard output when left out")
      ->type_name("FILE");
  survey.add_flag("--csv", options.csv, "write CSV instead of JSON");
  options.fieldsCommand = profile->add_subcommand(
      "fields", "list every profile field with its unit, accepted range, meaning and the process that reads it, "
                "as a Markdown table (the field reference of docs/profiles.md)");
  return profile;
}

// Picks the branch by which subcommand was parsed and returns the process's exit code.
int profileCommand(const ProfileOptions& options) {
  if (options.fieldsCommand->parsed()) {
    std::cout << "| section | field | unit | accepted | meaning | read by |\n|---|---|---|---|---|---|\n";
    for (int32_t i = 0; i < fennow_profile_field_count(); ++i) {
      fennow_profile_field_info f{};
      if (fennow_profile_field(i, &f) != FENNOW_OK) continue;
      std::string usual;
      // A NaN lower bound marks a field without a usual range; otherwise the range is appended to
      // the accepted values in the same cell.
      if (!std::isnan(f.usual_low)) usual = "; usually " + formatPrecise(f.usual_low) + " to " + formatPrecise(f.usual_high);
      std::cout << "| " << f.section << " | `" << f.key << "` | " << f.unit << " | " << f.accepted << usual << " | "
                << f.words << " | " << f.process << " |\n";
    }
    return 0;
  }
  if (options.exportCommand->parsed()) {
    ProfileHandle profile(fennow_profile_builtin(options.speciesCode));
    if (!profile) {
      std::cerr << "fennow: no built-in species " << options.speciesCode << "\n";
      return kExitFailed;
    }
    return writeProfile(profile.get(), options);
  }
  if (options.checkCommand->parsed()) {
    std::string problem;
    ProfileHandle profile = parseFile(options.file, problem);
    if (!profile) {
      std::cerr << "error: " << problem << "\n";
      return kExitFailed;
    }
    // Only errors make the exit code 1, so scripts can use the command as a test.
    return report(profile.get(), "profile '" + std::string(fennow_profile_name(profile.get())) + "'") > 0 ? kExitFailed
                                                                                                         : 0;
  }
  return surveyCommand(options);
}

}  // namespace fennow_cli
