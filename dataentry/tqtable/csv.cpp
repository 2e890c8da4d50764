/*
 * Turns CSV text into rows of fields and a row back into one line. The parser walks the text once
 * with a single index: each turn of the inner loop reads one field, quoted or plain, and the
 * character it stops at decides whether the row goes on. The writer quotes just the fields that
 * need it.
 */
#include "dataentry/tqtable/csv.h"

namespace tq::tqtable {

table::Result<std::vector<CsvRow>> ParseCsv(std::string_view text) {
  std::vector<CsvRow> rows;
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  size_t i = 0;
  // Empty text gives no rows, and a line break at the very end starts no further one; a blank line
  // is a row of one empty field.
  while (i < text.size()) {
    CsvRow row;
    std::string field;
    bool endOfRow = false;
    while (!endOfRow) {
      field.clear();
      if (i < text.size() && text[i] == '"') {
        ++i;
        while (true) {
          if (i >= text.size())
            return table::Result<std::vector<CsvRow>>::Failure(
                "row " + std::to_string(rows.size()) + " has a quotation mark that is not closed");
          if (text[i] == '"') {
            if (i + 1 < text.size() && text[i + 1] == '"') {
              field.push_back('"');
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          field.push_back(text[i++]);
        }
        if (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r')
          return table::Result<std::vector<CsvRow>>::Failure(
              "row " + std::to_string(rows.size()) + " has text after a closing quotation mark");
      } else {
        while (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r')
          field.push_back(text[i++]);
      }
      row.push_back(field);
      if (i >= text.size()) {
        endOfRow = true;
      } else if (text[i] == ',') {
        // The row goes on even at the end of the text: "a," gives "a" and an empty field.
        ++i;
      } else {
        if (text[i] == '\r') ++i;
        if (i < text.size() && text[i] == '\n') ++i;
        endOfRow = true;
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string CsvLine(const CsvRow& row) {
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

}  // namespace tq::tqtable
