// Writers called outside a sweep: their set of files is put in place at once.
#pragma once

#include <string>

#include "output/result_file.h"

namespace fennow::testing {

// Calls write(files) with a set of its own in directory and puts what it wrote in place at once, as a
// direct write would.
template <typename Write>
auto writtenInPlace(const std::string& directory, const Write& write) {
  ResultFileSet files;
  startResultFiles(files, directory, {});
  auto result = write(files);
  commitResultFiles(files);
  return result;
}

}  // namespace fennow::testing
