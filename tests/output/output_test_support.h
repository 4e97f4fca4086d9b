// Shared helpers of the output tests: a fresh temporary output directory per test, reading files back,
// splitting lines into fields, and capturing standard error.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fennow::testing {

// A directory of its own below the system's temporary directory, removed with everything in it.
class TempOutputDirectory {
 public:
  TempOutputDirectory() {
    std::random_device random;
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ = std::filesystem::temp_directory_path() /
            ("fennow_output_" + std::to_string(ticks) + "_" + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~TempOutputDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempOutputDirectory(const TempOutputDirectory&) = delete;
  TempOutputDirectory& operator=(const TempOutputDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The form OutputRecords::outputDirectory takes: ends with the separator.
  std::string withSeparator() const { return (path_ / "").string(); }

  // Names of the files in the directory, sorted.
  std::vector<std::string> fileNames() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path path_;
};

// The whole file as bytes; empty when it does not exist.
inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file of a directory by name, with its bytes.
using Files = std::map<std::string, std::string>;
inline Files filesIn(const std::filesystem::path& directory) {
  Files files;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    files[entry.path().filename().string()] = readFile(entry.path());
  }
  return files;
}

// Lines without their '\n'; a final line without '\n' would still be returned.
inline std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  while (start < text.size()) {
    const std::string::size_type end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Fields between commas, empty ones kept; a trailing comma gives no extra empty field.
inline std::vector<std::string> splitFields(const std::string& line, bool trailingComma) {
  std::vector<std::string> fields;
  std::string::size_type start = 0;
  for (;;) {
    const std::string::size_type comma = line.find(',', start);
    if (comma == std::string::npos) {
      if (!trailingComma) fields.push_back(line.substr(start));
      break;
    }
    fields.push_back(line.substr(start, comma - start));
    start = comma + 1;
  }
  return fields;
}

// Collects what std::cerr receives while alive.
class CerrCapture {
 public:
  CerrCapture() : previous_(std::cerr.rdbuf(buffer_.rdbuf())) {}
  ~CerrCapture() { std::cerr.rdbuf(previous_); }
  CerrCapture(const CerrCapture&) = delete;
  CerrCapture& operator=(const CerrCapture&) = delete;
  std::string text() const { return buffer_.str(); }

 private:
  std::ostringstream buffer_;
  std::streambuf* previous_;
};

}  // namespace fennow::testing
