// Records as CSV rows, the form tqtable dumps, imports and the pack's
// archive keeps: a "_DELETED" column ("*" for a marked record), then each
// field without its padding, CP437 shown as UTF-8 (03h a heart, as on the
// screen). Quoting as csv.h of tqtable reads it back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "table/dbf_format.h"

namespace tq::table {

// The line of a row: fields with a comma, a quotation mark, a line break or
// an outer blank in double quotation marks, a quotation mark inside doubled;
// LF at the end.
std::string CsvLine(const std::vector<std::string>& row);
std::string Cp437ToUtf8(std::string_view bytes);

std::vector<std::string> CsvHeaderOf(const Structure& structure);
std::vector<std::string> CsvRowOf(std::string_view record, const Structure& structure);

}  // namespace tq::table
