/*
 * Holds imported records to the rules that a table's layout sets for its key and its letters. For
 * works the rules out once per table, Refusal then tests a record by itself, and DuplicateKeys
 * compares the rows that passed with the table and with each other by sorting all their keys. A
 * rule that For leaves unset is skipped by both checks.
 */
#include "tqtable/row_rules.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "database/layouts.h"
#include "table/index_build.h"

namespace tq::tqtable {

using namespace tq::table;

// The rules keep a pointer into `table`, so the table must stay open and in place for as long as
// they are used.
Result<RowRules> RowRules::For(std::string_view tableName, const Table& table) {
  RowRules rules;
  rules.structure_ = &table.structure();
  const db::TableLayout* layout = db::FindLayout(tableName);
  // With neither key nor letters set, such a table has nothing refused by these rules.
  if (layout == nullptr) return rules;
  if (!layout->keyExpression.empty()) {
    Result<KeyExpression> key = ParseKeyExpression(layout->keyExpression, table.structure());
    if (!key) return Result<RowRules>::Failure(key.error());
    rules.key_ = *key;
  }
  // Layouts are told apart by address, which relies on FindLayout returning the shared objects
  // themselves and not copies.
  const bool forms = layout == &db::kForms;
  if (forms || layout == &db::kSignatures) {
    if (std::optional<size_t> field = table.structure().FindField(forms ? "NEED_SIG" : "SIG_TYPE"))
      rules.letters_ = Letters{*field, forms ? "PLN" : "PL"};
  }
  return rules;
}

std::string RowRules::Refusal(const std::string& record, size_t row) const {
  // A blank key names no item on the menu.
  if (key_) {
    // Each field of the key must hold something by itself: a key of type and name is refused when
    // only the name is blank.
    for (size_t f : key_->fields) {
      const Field& field = structure_->fields[f];
      if (FieldText(record, field).find_first_not_of(' ') == std::string_view::npos)
        return "row " + std::to_string(row) + ", field " + field.name + ": blank, but the key (" +
               key_->text + ") names the record on its menu";
    }
  }
  if (!letters_) return {};
  const Field& field = structure_->fields[letters_->field];
  const char letter = record[field.offset];
  // A blank is not among the allowed letters, so an empty field is refused as well.
  if (letters_->allowed.find(letter) != std::string_view::npos) return {};
  std::string allowed;
  for (char c : letters_->allowed)
    allowed += allowed.empty() ? std::string(1, c) : std::string(", ") + c;
  return "row " + std::to_string(row) + ", field " + field.name + ": \"" + std::string(1, letter) +
         "\" is none of " + allowed;
}

Status RowRules::DuplicateKeys(Env& env, const Table& table, const RecordSource& rows,
                               const std::vector<uint32_t>& rowNumbers,
                               std::vector<RowRefusal>& refused) const {
  if (!key_) return {};
  // The live records under their numbers and the rows after them, each with
  // its row number (0 for a record): in key order, the first of equal keys
  // stands, and every row after it is refused.
  KeySorter sorter(env, SpillName(table.name()), key_->numeric, key_->keyLength, 4);
  // Deleted records are counted here though their keys are not added, so this is an upper bound.
  sorter.Reserve(uint64_t{table.RecordCount()} + rows.size());
  std::string key;
  Status added;
  const auto add = [&](std::string_view record, uint32_t ordinal, uint32_t row) {
    key.clear();
    key_->AppendKey(record, *structure_, key);
    // After a first failure no more keys are added, and that failure is the one kept for the
    // caller.
    if (added) added = sorter.Add(key, ordinal, {reinterpret_cast<const char*>(&row), 4});
    return added.ok();
  };
  const bool read = table.ForEachRecord([&](uint32_t recno, std::string_view record) {
    // A deleted record does not hold its key, so a row with the same key may be imported.
    if (record[0] != kDeleted) add(record, recno, 0);
  });
  // Rows are numbered on from the records: with 100 records in the table, the first row gets
  // ordinal 101 and so sorts behind any record with an equal key.
  uint32_t next = table.RecordCount();
  size_t i = 0;
  const bool spooled =
      rows.ForEach([&](std::string_view record) { return add(record, ++next, rowNumbers[i++]); });
  // Tested first, because a failed add also ends the pass over the rows and would otherwise be
  // reported as a read error.
  if (!added) return added;
  if (!read || !spooled) return Status::Described(table.name() + " cannot be read", EIO);
  std::string standing;  // the key of the group
  std::string where;     // where its first stands
  const size_t before = refused.size();
  const Status sorted =
      sorter.ForEach([&](std::string_view k, uint32_t ordinal, std::string_view payload) {
        uint32_t row;
        std::memcpy(&row, payload.data(), 4);
        // An empty `where` marks the start, since an empty `standing` could equal a real key. If
        // record 7 and rows 3 and 5 share a key, record 7 opens the group and both rows are
        // refused with its name.
        if (where.empty() || k != standing) {
          standing.assign(k);
          where = row == 0 ? "record " + std::to_string(ordinal) + " of " + table.name()
                           : "row " + std::to_string(row);
        } else if (row != 0) {
          refused.emplace_back(row, "row " + std::to_string(row) + ": its key (" + key_->text +
                                        ") stands already in " + where);
        }
        return true;
      });
  if (!sorted) return sorted;
  // Refusals arrive in key order. Only those added here are sorted by row; entries the caller
  // already had stay where they are.
  std::sort(refused.begin() + static_cast<std::ptrdiff_t>(before), refused.end());
  return {};
}

}  // namespace tq::tqtable
