// What the front end relies on in the five databases beyond each field's type
// and width, checked on every imported row: a signature letter is one it acts
// on (Need_sig P, L or N; Sig_type P or L), and every record has the key that
// names it on a menu (a court's or caption's description, a form's number, a
// signature's type and name), not blank and shared with no other live record,
// so that a second import of the same rows, after a crash, adds nothing twice.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "table/dbf_table.h"
#include "table/file_env.h"
#include "table/key_expression.h"
#include "table/record_spool.h"

namespace tq::tqtable {

// A refused row: its number and why.
using RowRefusal = std::pair<size_t, std::string>;

class RowRules {
 public:
  // The rules of the table named `tableName` (one of the five databases, or
  // none for any other table).
  static table::Result<RowRules> For(std::string_view tableName, const table::Table& table);

  // Why row `row` (its record fitted already) is refused for a blank key or
  // its letters, or empty.
  std::string Refusal(const std::string& record, size_t row) const;

  // The rows of `rows` (the records that passed, rowNumbers[i] the row of
  // the i-th) whose key stands already in a live record of `table` or in an
  // earlier row, in order of row. The keys are sorted, not held in a map:
  // past the sort's budget they go to its scratch file beside the table.
  // A failure when the table or the scratch file cannot be read.
  Status DuplicateKeys(table::Env& env, const table::Table& table, const table::RecordSource& rows,
                       const std::vector<uint32_t>& rowNumbers,
                       std::vector<RowRefusal>& refused) const;

 private:
  const table::Structure* structure_ = nullptr;
  std::optional<table::KeyExpression> key_;
  struct Letters {
    size_t field;
    std::string_view allowed;
  };
  std::optional<Letters> letters_;
};

}  // namespace tq::tqtable
