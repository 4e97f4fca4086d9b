// The page of the web explorer, built into the program so that the server needs no file at run time.
#pragma once

#include <span>
#include <string_view>

namespace fennow_web {

struct EmbeddedFile {
  std::string_view path;  // the path it is served under, "/index.html", "/vendor/uPlot.esm.js"
  std::string_view body;
};

// Every file of the page (generated at build time from web/page and the chart library).
std::span<const EmbeddedFile> embeddedFiles();

}  // namespace fennow_web
