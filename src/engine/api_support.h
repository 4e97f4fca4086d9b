// Helpers of the exported calls at the C boundary: texts into the host's buffers, tables into
// fennow_table records.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

#include "engine/engine_state.h"
#include "fennow/engine.h"

namespace fennow {

// Copies text into the buffer like snprintf (cut to size - 1 bytes, NUL-terminated; nothing for a
// NULL buffer or size 0) and returns the whole text's length.
inline int copyName(const std::string& name, char* buffer, size_t size) {
  if (buffer != nullptr && size > 0) {
    const std::size_t n = name.size() < size - 1 ? name.size() : size - 1;
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<int>(name.size());
}

// The host's view of a kept table; it points into the table.
inline void fillTable(const ResultTable& table, fennow_table& out) {
  out.label = table.label.c_str();
  out.variable = table.variable.c_str();
  out.angler_class = table.anglerClass;
  out.rows = table.rows;
  out.columns = table.columns;
  out.column_labels = table.columnLabelPointers.data();
  out.values = table.values.data();
}

}  // namespace fennow
