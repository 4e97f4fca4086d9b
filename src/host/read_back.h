// Reading result tables back: lines of bounded length from a file, the repair of empty fields, the
// split into fields and the reading of numbers as the C library's strtod reads them.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fennow {

// The longest line a read-back accepts, without its line end. The tables' lines are a few hundred
// bytes; the bound keeps an endless line (a link to /dev/zero) from filling the memory.
inline constexpr std::size_t kMaxReadBackLine = std::size_t{1} << 20;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using TableFile = std::unique_ptr<std::FILE, FileCloser>;

// Opens a table for reading in binary mode (the reader handles both line ends); null when it does not
// open.
TableFile openTable(const std::string& path);

// Fills buffer with up to size bytes and returns how many; 0 at the end or on a failure, which sets
// error to the system's error number.
using ReadBytes = std::function<std::size_t(char* buffer, std::size_t size, int& error)>;

// The bytes of an open C stream.
ReadBytes fileBytes(std::FILE* file);

enum class LineRead { Line, End, TooLong, Failed };

// Splits bytes into lines at '\n' and takes a '\r' before it off, so tables written with either line
// end read the same on every platform; a last line without a line end is a line. Reads ahead by at
// most one chunk, so a caller that stops after the lines it needs reads no more than that.
class LineReader {
 public:
  explicit LineReader(ReadBytes source);
  // Line: the next line is in line. End: no more lines. TooLong: a line exceeds kMaxReadBackLine
  // (the reader stops there). Failed: the source reported a failure (see error()).
  LineRead next(std::string& line);
  // The system's error number of a failed read.
  int error() const { return error_; }

 private:
  ReadBytes source_;
  std::unique_ptr<char[]> chunk_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
  int error_ = 0;
};

// Why next() did not give a line, for a message: the system's reason or the line bound.
std::string lineReadProblem(LineRead status, int error);

// Replaces every ",," found from the left by ",0,", resuming three characters after the replaced text,
// so a run of three commas keeps one empty field (the tables never hold one). One pass over the line.
void fillEmptyFields(std::string& line);

// Fields are the maximal runs of characters other than a comma.
void splitFields(std::string_view line, std::vector<std::string_view>& fields);

struct LeadingNumber {
  double value = 0.0;
  std::string_view rest;  // what follows the number; the whole field when it holds none
};

// The longest leading part of the field that reads as a floating-point number after leading white
// space, with the value and the end strtod gives in the "C" locale whatever the host's locale:
// decimal and hexadecimal ("0x1.8p3") numbers correctly rounded, 0 (with the sign) below the smallest
// subnormal number, an infinity beyond the largest, "inf", "infinity" and "nan" in any case. A NaN
// keeps its sign but not a payload written in "nan(...)". 0.0 when the field holds no number.
LeadingNumber readLeadingNumber(std::string_view field);

// Field n (1-based) as a number; a missing field reads as 0.0, text as 0.0.
double fieldValue(const std::vector<std::string_view>& fields, std::size_t n);

}  // namespace fennow
