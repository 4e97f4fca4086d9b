// The parsing side of the read-back: bounded lines, empty-field repair, fields and numbers.
#include "host/read_back.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <utility>

namespace fennow {

namespace {

constexpr std::size_t kChunkBytes = std::size_t{1} << 16;

bool isCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// For a number text that from_chars found outside the double range: whether it is beyond the largest
// double (true) or below the smallest subnormal one. The order of magnitude decides: the digits before
// the radix point from the first non-zero one (or minus the zeros after the point), in units of the
// radix (four bits for hexadecimal), plus the exponent. The two ranges lie far apart, so its sign is
// enough.
bool beyondLargest(std::string_view number, bool hexadecimal) {
  const auto digit = [hexadecimal](char c) { return hexadecimal ? isHexDigit(c) : isDigit(c); };
  constexpr int64_t kSaturation = int64_t{1} << 40;
  std::size_t i = 0;
  int64_t order = 0;
  bool nonZero = false;
  for (; i < number.size() && digit(number[i]); ++i) {
    if (number[i] != '0') nonZero = true;
    if (nonZero) ++order;
  }
  if (i < number.size() && number[i] == '.') {
    for (++i; i < number.size() && digit(number[i]); ++i) {
      if (number[i] != '0') nonZero = true;
      if (!nonZero) --order;
    }
  }
  if (hexadecimal) order *= 4;
  int64_t exponent = 0;
  if (i < number.size()) {
    ++i;  // 'e', 'E', 'p' or 'P': from_chars took an exponent only when digits follow
    const bool negative = i < number.size() && number[i] == '-';
    if (i < number.size() && (number[i] == '-' || number[i] == '+')) ++i;
    for (; i < number.size() && isDigit(number[i]); ++i) {
      exponent = std::min(exponent * 10 + (number[i] - '0'), kSaturation);
    }
    if (negative) exponent = -exponent;
  }
  return order + exponent > 0;
}

// The end of the hexadecimal number text at first (after "0x"): digits with at most one point, then
// an exponent "p" only when a decimal digit follows it (after an optional sign).
const char* hexadecimalEnd(const char* first, const char* last) {
  const char* p = first;
  while (p < last && isHexDigit(*p)) ++p;
  if (p < last && *p == '.') {
    ++p;
    while (p < last && isHexDigit(*p)) ++p;
  }
  if (p < last && (*p == 'p' || *p == 'P')) {
    const char* q = p + 1;
    if (q < last && (*q == '+' || *q == '-')) ++q;
    if (q < last && isDigit(*q)) {
      while (q < last && isDigit(*q)) ++q;
      p = q;
    }
  }
  return p;
}

// The magnitude of an unsigned number text from its start: the value and where it ends, or nothing.
std::pair<double, const char*> readMagnitude(const char* first, const char* last, bool hexadecimal) {
  double value = 0.0;
  const auto format = hexadecimal ? std::chars_format::hex : std::chars_format::general;
  // The library's hexadecimal reading takes more than the grammar allows ("p+-1"): it gets the
  // number's extent only.
  if (hexadecimal) last = hexadecimalEnd(first, last);
  const auto [ptr, ec] = std::from_chars(first, last, value, format);
  if (ptr == first) return {0.0, first};
  if (ec == std::errc::result_out_of_range) {
    const std::string_view number(first, static_cast<std::size_t>(ptr - first));
    value = beyondLargest(number, hexadecimal) ? HUGE_VAL : 0.0;
  }
  return {value, ptr};
}

}  // namespace

TableFile openTable(const std::string& path) { return TableFile(std::fopen(path.c_str(), "rb")); }

ReadBytes fileBytes(std::FILE* file) {
  return [file](char* buffer, std::size_t size, int& error) {
    errno = 0;
    const std::size_t count = std::fread(buffer, 1, size, file);
    if (count < size && std::ferror(file)) {
      error = errno != 0 ? errno : EIO;
      return std::size_t{0};
    }
    return count;
  };
}

LineReader::LineReader(ReadBytes source)
    : source_(std::move(source)), chunk_(std::make_unique_for_overwrite<char[]>(kChunkBytes)) {}

LineRead LineReader::next(std::string& line) {
  line.clear();
  if (error_ != 0) return LineRead::Failed;
  bool any = false;  // bytes of this line seen, so a last line without '\n' still counts
  for (;;) {
    if (begin_ < end_) {
      any = true;
      const char* start = chunk_.get() + begin_;
      const std::size_t available = end_ - begin_;
      const void* found = std::memchr(start, '\n', available);
      const std::size_t take =
          found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - start) : available;
      // One byte more than the bound may be the '\r' of a "\r\n" line end.
      if (line.size() + take > kMaxReadBackLine + 1) return LineRead::TooLong;
      line.append(start, take);
      begin_ += take;
      if (found != nullptr) {
        ++begin_;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line.size() > kMaxReadBackLine ? LineRead::TooLong : LineRead::Line;
      }
    }
    if (ended_) {
      if (!any) return LineRead::End;
      return line.size() > kMaxReadBackLine ? LineRead::TooLong : LineRead::Line;
    }
    int error = 0;
    begin_ = 0;
    end_ = source_(chunk_.get(), kChunkBytes, error);
    if (error != 0) {
      error_ = error;
      end_ = 0;
      line.clear();
      return LineRead::Failed;
    }
    if (end_ == 0) ended_ = true;
  }
}

std::string lineReadProblem(LineRead status, int error) {
  if (status == LineRead::TooLong) {
    return "a line is longer than " + std::to_string(kMaxReadBackLine) + " bytes";
  }
  if (status == LineRead::Failed) return std::strerror(error);
  return {};
}

void fillEmptyFields(std::string& line) {
  std::size_t pos = line.find(",,");
  if (pos == std::string::npos) return;
  std::string filled;
  filled.reserve(line.size() + line.size() / 2 + 1);
  std::size_t from = 0;
  while (pos != std::string::npos) {
    filled.append(line, from, pos - from);
    filled += ",0,";
    // The search goes on after the two commas replaced, that is three characters into the filled text.
    from = pos + 2;
    pos = line.find(",,", from);
  }
  filled.append(line, from, std::string::npos);
  line.swap(filled);
}

void splitFields(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  std::size_t start = 0;
  while (start < line.size()) {
    if (line[start] == ',') {
      ++start;
      continue;
    }
    std::size_t end = line.find(',', start);
    if (end == std::string_view::npos) end = line.size();
    fields.push_back(line.substr(start, end - start));
    start = end;
  }
}

LeadingNumber readLeadingNumber(std::string_view field) {
  LeadingNumber result{0.0, field};
  std::size_t pos = 0;
  while (pos < field.size() && isCSpace(field[pos])) ++pos;
  bool negative = false;
  if (pos < field.size() && (field[pos] == '+' || field[pos] == '-')) {
    negative = field[pos] == '-';
    ++pos;
  }
  // from_chars takes a '-' of its own; after the sign there must be none.
  if (pos < field.size() && (field[pos] == '-' || field[pos] == '+')) return result;
  const char* first = field.data() + pos;
  const char* last = field.data() + field.size();

  std::pair<double, const char*> read{0.0, first};
  // "0x" and at least one hexadecimal digit (before or after the point) start a hexadecimal number;
  // otherwise the "0" alone is the number.
  const std::size_t n = field.size() - pos;
  if (n >= 3 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X') &&
      (isHexDigit(first[2]) || (first[2] == '.' && n >= 4 && isHexDigit(first[3])))) {
    read = readMagnitude(first + 2, last, true);
  }
  if (read.second == first) read = readMagnitude(first, last, false);
  if (read.second == first) return result;
  result.value = negative ? -read.first : read.first;
  result.rest = std::string_view(read.second, static_cast<std::size_t>(last - read.second));
  return result;
}

double fieldValue(const std::vector<std::string_view>& fields, std::size_t n) {
  return n <= fields.size() ? readLeadingNumber(fields[n - 1]).value : 0.0;
}

}  // namespace fennow
