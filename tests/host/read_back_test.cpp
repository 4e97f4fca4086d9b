// The parsing side of the read-back on its own: lines and their bounds, the empty-field repair and the
// reading of numbers, compared with the C library's strtod.
#include "host/read_back.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace fennow {
namespace {

// Hands out the given bytes in pieces of at most step bytes; fails with failAt's error once
// failAfter bytes are out (never when failAfter is npos). Counts the bytes it handed out.
struct ScriptedSource {
  std::string bytes;
  std::size_t step = 7;
  std::size_t failAfter = std::string::npos;
  std::size_t handedOut = 0;

  ReadBytes source() {
    return [this](char* buffer, std::size_t size, int& error) -> std::size_t {
      if (handedOut >= failAfter) {
        error = EIO;
        return 0;
      }
      std::size_t n = std::min({size, step, bytes.size() - handedOut});
      if (failAfter != std::string::npos) n = std::min(n, failAfter - handedOut);
      std::memcpy(buffer, bytes.data() + handedOut, n);
      handedOut += n;
      return n;
    };
  }
};

std::vector<std::string> readAll(LineReader& reader, LineRead& last) {
  std::vector<std::string> lines;
  std::string line;
  while ((last = reader.next(line)) == LineRead::Line) lines.push_back(line);
  return lines;
}

TEST(LineReader, SplitsAtEitherLineEndAndKeepsALastLineWithoutOne) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"a,b\nc\n", {"a,b", "c"}},
      {"a,b\r\nc\r\n", {"a,b", "c"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      // Only a '\r' right before '\n' belongs to the line end.
      {"a\rb\r\r\nc\r", {"a\rb\r", "c\r"}},
      {"", {}},
      {"\n", {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    for (const std::size_t step : {std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
      ScriptedSource script{c.bytes, step};
      LineReader reader(script.source());
      LineRead last{};
      EXPECT_EQ(readAll(reader, last), c.lines);
      EXPECT_EQ(last, LineRead::End);
    }
  }
}

TEST(LineReader, StopsAtTheLineBoundAndAtAFailedRead) {
  const std::string longest(kMaxReadBackLine, 'x');
  struct Case {
    std::string bytes;
    std::size_t failAfter;
    std::vector<std::string> lines;  // before the line that cannot be read
    LineRead last;
  };
  const Case cases[] = {
      {longest + "\r\n" + longest, std::string::npos, {longest, longest}, LineRead::End},
      {"1\n" + longest + "x\n2\n", std::string::npos, {"1"}, LineRead::TooLong},
      {"1\n" + longest + "x", std::string::npos, {"1"}, LineRead::TooLong},
      // A failure midway is no end of the table, also where a line was half read.
      {"1,2\n3,4\n5,6\n", 6, {"1,2"}, LineRead::Failed},
      {"1,2\n3,4\n5,6\n", 8, {"1,2", "3,4"}, LineRead::Failed},
      {"1,2\n", 0, {}, LineRead::Failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 8) + " " + std::to_string(c.bytes.size()));
    ScriptedSource script{c.bytes, 4096, c.failAfter};
    LineReader reader(script.source());
    LineRead last{};
    EXPECT_EQ(readAll(reader, last), c.lines);
    EXPECT_EQ(last, c.last);
    std::string line;
    if (c.last == LineRead::Failed) {
      EXPECT_EQ(reader.error(), EIO);
      EXPECT_EQ(lineReadProblem(last, reader.error()), std::strerror(EIO));
      EXPECT_EQ(reader.next(line), LineRead::Failed);
    }
  }
  EXPECT_EQ(lineReadProblem(LineRead::TooLong, 0), "a line is longer than 1048576 bytes");
}

TEST(LineReader, ReadsNoFurtherThanTheBoundOfAnEndlessLine) {
  // Bytes without a line end, forever, as from /dev/zero.
  std::size_t handedOut = 0;
  LineReader reader([&handedOut](char* buffer, std::size_t size, int&) {
    std::memset(buffer, 0, size);
    handedOut += size;
    return size;
  });
  std::string line;
  EXPECT_EQ(reader.next(line), LineRead::TooLong);
  EXPECT_LE(handedOut, 2 * kMaxReadBackLine);
}

// The reference: the search restarted after each replacement, on short lines.
std::string fillByReplacing(std::string line) {
  std::size_t pos = line.find(",,");
  while (pos != std::string::npos) {
    line.replace(pos, 2, ",0,");
    pos = line.find(",,", pos + 3);
  }
  return line;
}

TEST(FillEmptyFields, GivesTheResultOfTheRepeatedSearchInOnePass) {
  for (const std::string line : {"", ",", ",,", ",,,", ",,,,", ",,,,,", "1,,2", ",,1,,,2,,,,3,,", "a,b,c", "1,2,,"}) {
    std::string filled = line;
    fillEmptyFields(filled);
    EXPECT_EQ(filled, fillByReplacing(line)) << line;
  }
  EXPECT_EQ(fillByReplacing(",,,"), ",0,,");

  // A row of "5" and a run of commas just inside the line bound (its time is in bench/, measured
  // against shorter runs: the repeated search took seconds on it).
  const std::size_t commas = kMaxReadBackLine - 1;
  std::string run = "5" + std::string(commas, ',');
  fillEmptyFields(run);
  std::string expected = "5";
  for (std::size_t n = 0; n < commas / 2; ++n) expected += ",0,";
  if (commas % 2 == 1) expected += ',';
  EXPECT_EQ(run, expected);
}

TEST(ReadLeadingNumber, ReadsAsStrtodReadsEveryNumberText) {
  const std::string zeros(400, '0');
  const std::vector<std::string> texts = {
      "0", "-0", "12", " \t+3.25e2x", "-.5", ".", "+", "-", "+-1", "-+1", "1e", "1e+", "1e-2e3", "12abc",
      // Below the smallest subnormal number: zero with the sign; at and above it a subnormal.
      "0." + zeros + "1", "-0." + zeros + "1", "1e-400", "-1e-400", "2.4703282292062327e-324",
      "2.4703282292062328e-324", "1e-310", "1e-99999999999999999999", "0e99999999999999999999",
      "0.0000e-99999", "0000000001e-400",
      // Beyond the largest double: an infinity.
      "1" + zeros, "-1" + zeros + ".5", "1e309", "1.7976931348623158e308", "1.7976931348623159e308",
      "0." + zeros + "1e800", "1e99999999999999999999",
      // Many digits, correctly rounded.
      "0.1000000000000000055511151231257827021181583404541015625",
      "2.2250738585072011e-308", "9007199254740993", "9007199254740993.0000000000000000000000001",
      // Hexadecimal.
      "0x1.8p1", "0X1P-3", "-0x.8", "0x10", "0x1p-1074", "0x1p-1075", "0x1.8p-1075", "0x1p1024",
      "0x" + zeros + "1p-1070", "0x1.fffffffffffff8p1023", "0x", "0xg", "0x.", "0x.p1", "0x-1", "0x1p",
      "0x1p+", "0x1p+-3", "0X.8p-+1", "0xinf", "0x1.8e3",
      // Words.
      "inf", "-Infinity", "infinit", "INFINITYx", "nan", "-NaN", "nan(abc)x", "nan(", "na", "in"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.size() > 60 ? text.substr(0, 30) + "...(" + std::to_string(text.size()) + ")" : text);
    char* end = nullptr;
    const double expected = std::strtod(text.c_str(), &end);
    const LeadingNumber read = readLeadingNumber(text);
    const std::size_t consumed = static_cast<std::size_t>(end - text.c_str());
    EXPECT_EQ(read.rest, consumed == 0 ? std::string_view(text) : std::string_view(text).substr(consumed));
    if (std::isnan(expected)) {
      EXPECT_TRUE(std::isnan(read.value));
      EXPECT_EQ(std::signbit(read.value), std::signbit(expected));
    } else {
      EXPECT_EQ(read.value, expected);
      EXPECT_EQ(std::signbit(read.value), std::signbit(expected));
    }
  }
}

}  // namespace
}  // namespace fennow
