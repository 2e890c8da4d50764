// CSV as tqtable reads and writes it: comma-separated, fields with a comma,
// a quotation mark, a line break or an outer blank in double quotation marks,
// a quotation mark inside them doubled; lines end with LF (CR LF is read too).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dataentry/table/result.h"

namespace tq::tqtable {

using CsvRow = std::vector<std::string>;

// Every row; the message names the row where the text cannot be read.
table::Result<std::vector<CsvRow>> ParseCsv(std::string_view text);
std::string CsvLine(const CsvRow& row);

}  // namespace tq::tqtable
