// Builds database files of the five layouts for the tests and the
// benchmarks: a dBASE III header with its field descriptors, records with
// their deletion flags, and the end-of-file mark 1Ah (which a test may leave
// off to model a file cut short).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "database/layouts.h"

namespace tq::testing {

class DbfRecord {
 public:
  explicit DbfRecord(const db::TableLayout& layout)
      : layout_(&layout), bytes_(layout.RecordLength(), ' ') {}

  // Field `index` blank-padded (or cut) to its width.
  DbfRecord& Set(size_t index, std::string_view value) {
    const size_t at = layout_->FieldOffset(index);
    const size_t width = layout_->fields[index].width;
    for (size_t i = 0; i < width; ++i) bytes_[at + i] = i < value.size() ? value[i] : ' ';
    return *this;
  }
  DbfRecord& Deleted() {
    bytes_[0] = '*';
    return *this;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  const db::TableLayout* layout_;
  std::string bytes_;
};

inline std::string DbfHeader(const db::TableLayout& layout, uint32_t count) {
  std::string h(layout.HeaderLength(), '\0');
  h[0] = 0x03;
  h[1] = 126;  // 2026
  h[2] = 12;
  h[3] = 22;
  for (int i = 0; i < 4; ++i) h[4 + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
  const size_t headerLength = layout.HeaderLength();
  const size_t recordLength = layout.RecordLength();
  h[8] = static_cast<char>(headerLength & 0xFF);
  h[9] = static_cast<char>(headerLength >> 8);
  h[10] = static_cast<char>(recordLength & 0xFF);
  h[11] = static_cast<char>(recordLength >> 8);
  for (size_t f = 0; f < layout.fields.size(); ++f) {
    char* d = h.data() + 32 + 32 * f;
    const db::FieldLayout& field = layout.fields[f];
    std::copy(field.name.begin(), field.name.end(), d);
    d[11] = static_cast<char>(field.type);
    d[16] = static_cast<char>(field.width);
    d[17] = static_cast<char>(field.decimals);
  }
  h[headerLength - 1] = 0x0D;
  return h;
}

inline std::string DbfFile(const db::TableLayout& layout, const std::vector<DbfRecord>& records,
                           bool endMark = true) {
  std::string file = DbfHeader(layout, static_cast<uint32_t>(records.size()));
  for (const DbfRecord& r : records) file += r.bytes();
  if (endMark) file += '\x1A';
  return file;
}

// A whole file from rows of field values (live records, with the end mark).
inline std::string TableBytes(const db::TableLayout& layout,
                              const std::vector<std::vector<std::string>>& rows) {
  std::vector<DbfRecord> records;
  for (const auto& row : rows) {
    DbfRecord record(layout);
    for (size_t i = 0; i < row.size() && i < layout.fields.size(); ++i) record.Set(i, row[i]);
    records.push_back(record);
  }
  return DbfFile(layout, records);
}

}  // namespace tq::testing
