// Turning a CSV row into a record: each value converted to the DOS character
// set and checked against its field's type and width. A value that does not
// fit, or holds a control character, is refused with the row and the field
// named, never cut, rounded or cleaned.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "table/dbf_format.h"
#include "table/result.h"
#include "tqtable/csv.h"

namespace tq::tqtable {

struct RowFit {
  std::string record;
  bool marked = false;
  std::string error;  // empty when the row fits
};

class RowFitter {
 public:
  // The header row names fields (any case, any order) and may hold "_DELETED"
  // and "_REMOVED" (the pack archive's time of removal, not imported).
  static table::Result<RowFitter> Make(const table::Structure& structure, const CsvRow& header);
  RowFit Fit(const CsvRow& row, size_t rowNumber) const;

 private:
  // A column that stands for no field and is left out.
  static constexpr size_t kIgnored = static_cast<size_t>(-1);
  const table::Structure* structure_ = nullptr;
  // Field per column; nullopt for _DELETED, kIgnored for _REMOVED.
  std::vector<std::optional<size_t>> columns_;
};

// The stored form of a value for a field, or why it does not fit.
table::Result<std::string> FitValue(const table::Field& field, const std::string& utf8);

}  // namespace tq::tqtable
