// What the front end relies on in the five databases beyond each field's type
// and width, checked on every imported row: a signature letter is one it acts
// on (Need_sig P, L or N; Sig_type P or L), and no two live records share the
// key that names them on a menu (a court's or caption's description, a form's
// number, a signature's type and name), so that a second import of the same
// rows, after a crash, adds nothing twice.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "dataentry/table/dbf_table.h"
#include "dataentry/table/key_expression.h"

namespace tq::tqtable {

class RowRules {
 public:
  // The rules of the table named `tableName` (one of the five databases, or
  // none for any other table), with the keys `table` holds now.
  static table::Result<RowRules> For(std::string_view tableName, const table::Table& table);

  // Why row `row` (its record fitted already) is refused, or empty. A row that
  // passes counts as standing in the table for the rows after it.
  std::string Refusal(const std::string& record, size_t row);

 private:
  const table::Structure* structure_ = nullptr;
  std::optional<table::KeyExpression> key_;
  std::map<std::string, std::string> keys_;  // key -> where it stands ("record 3", "row 2")
  struct Letters {
    size_t field;
    std::string_view allowed;
  };
  std::optional<Letters> letters_;
};

}  // namespace tq::tqtable
