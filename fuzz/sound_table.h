// Fuzz input as the records of a sound table of one of the five databases,
// so that the front end's reader, which reads only such tables, walks it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "database/layouts.h"
#include "database/table_structure.h"

namespace tq::fuzzing {

// Our header counting the whole records among `bytes`, those records, the 1Ah.
inline std::string SoundTable(const db::TableLayout& layout, std::string_view bytes) {
  const size_t count = bytes.size() / layout.RecordLength();
  return table::EncodeHeader(db::StructureOf(layout), static_cast<uint32_t>(count),
                             {2026, 12, 25}) +
         std::string(bytes.substr(0, count * layout.RecordLength())) + '\x1A';
}

}  // namespace tq::fuzzing
