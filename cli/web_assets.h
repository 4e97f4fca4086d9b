// The page of `fennow serve`, built into the program so that the server needs no file at run time.
#pragma once

#include <span>
#include <string_view>

namespace fennow_cli {

struct EmbeddedFile {
  std::string_view path;  // the path it is served under, "/index.html", "/vendor/uPlot.esm.js"
  std::string_view body;
};

// Every file of the page (generated at build time from web/page and the chart library).
std::span<const EmbeddedFile> embeddedFiles();

}  // namespace fennow_cli
