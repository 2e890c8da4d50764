#include "table/record_csv.h"

#include "platform/cp437.h"

namespace tq::table {

namespace {

// Character fields are padded on the right; numbers are aligned right.
std::string Unpadded(std::string_view text, char type) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  while (type != 'C' && !text.empty() && text.front() == ' ') text.remove_prefix(1);
  return std::string(text);
}

}  // namespace

std::string CsvLine(const std::vector<std::string>& row) {
  std::string out;
  for (size_t i = 0; i < row.size(); ++i) {
    if (i > 0) out.push_back(',');
    const std::string& f = row[i];
    const bool quote = f.find_first_of(",\"\r\n") != std::string::npos ||
                       (!f.empty() && (f.front() == ' ' || f.back() == ' '));
    if (!quote) {
      out += f;
      continue;
    }
    out.push_back('"');
    for (char c : f) {
      if (c == '"') out.push_back('"');
      out.push_back(c);
    }
    out.push_back('"');
  }
  out.push_back('\n');
  return out;
}

std::string Cp437ToUtf8(std::string_view bytes) {
  // Each byte as the screen shows it (03h a heart, 1Ah an arrow), so that a
  // dump reads as the data-entry program shows the table; 00h stays U+0000.
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) AppendUtf8(out, Cp437ToUnicode(static_cast<uint8_t>(c)));
  return out;
}

std::vector<std::string> CsvHeaderOf(const Structure& structure) {
  std::vector<std::string> header{"_DELETED"};
  for (const Field& f : structure.fields) header.push_back(f.name);
  return header;
}

std::vector<std::string> CsvRowOf(std::string_view record, const Structure& structure) {
  std::vector<std::string> row{!record.empty() && record[0] == kDeleted ? "*" : ""};
  for (const Field& f : structure.fields)
    row.push_back(Cp437ToUtf8(Unpadded(FieldBytes(record, f), f.type)));
  return row;
}

}  // namespace tq::table
