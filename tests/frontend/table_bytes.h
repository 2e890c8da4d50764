// dBASE III table bytes for tests, laid out from the record layouts: a header
// of the right length, then one record per row (deletion flag, then each
// field blank-padded to its width), then the end mark 1Ah.
#pragma once

#include <string>
#include <vector>

#include "database/layouts.h"

namespace tq::testing {

inline std::string TableBytes(const db::TableLayout& layout,
                              const std::vector<std::vector<std::string>>& rows) {
  std::string file(layout.HeaderLength(), '\0');
  file[0] = 0x03;
  file.back() = 0x0D;
  for (const auto& row : rows) {
    std::string record = " ";
    for (size_t i = 0; i < layout.fields.size(); ++i) {
      std::string value = i < row.size() ? row[i] : "";
      value.resize(layout.fields[i].width, ' ');
      record += value;
    }
    file += record;
  }
  file += '\x1A';
  return file;
}

}  // namespace tq::testing
