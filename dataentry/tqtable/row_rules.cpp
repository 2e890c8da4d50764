/*
 * Checks rows for import against a table's layout: the letter allowed in one field, and a key that
 * no other row may hold. For gathers the keys of the table's live records once; Refusal then tests
 * each row against them and adds its key, so rows must be given in their order.
 */
#include "dataentry/tqtable/row_rules.h"

#include "database/layouts.h"

namespace tq::tqtable {

using namespace tq::table;

Result<RowRules> RowRules::For(std::string_view tableName, const Table& table) {
  RowRules rules;
  // Kept as a pointer: the table must outlive the rules.
  rules.structure_ = &table.structure();
  const db::TableLayout* layout = db::FindLayout(tableName);
  // A table without a layout gets rules that refuse nothing.
  if (layout == nullptr) return rules;
  if (!layout->keyExpression.empty()) {
    Result<KeyExpression> key = ParseKeyExpression(layout->keyExpression, table.structure());
    if (!key) return Result<RowRules>::Failure(key.error());
    rules.key_ = *key;
    table.ForEachRecord([&](uint32_t recno, std::string_view record) {
      if (record[0] != kDeleted)
        rules.keys_.emplace(rules.key_->MakeKey(record, table.structure()),
                            "record " + std::to_string(recno) + " of " + table.name());
    });
  }
  const bool forms = layout == &db::kForms;
  if (forms || layout == &db::kSignatures) {
    if (std::optional<size_t> field = table.structure().FindField(forms ? "NEED_SIG" : "SIG_TYPE"))
      rules.letters_ = Letters{*field, forms ? "PLN" : "PL"};
  }
  return rules;
}

std::string RowRules::Refusal(const std::string& record, size_t row) {
  const std::string where = "row " + std::to_string(row);
  if (letters_) {
    const Field& field = structure_->fields[letters_->field];
    const char letter = record[field.offset];
    if (letters_->allowed.find(letter) == std::string_view::npos) {
      std::string allowed;
      for (char c : letters_->allowed)
        allowed += allowed.empty() ? std::string(1, c) : std::string(", ") + c;
      return where + ", field " + field.name + ": \"" + std::string(1, letter) + "\" is none of " +
             allowed;
    }
  }
  if (key_) {
    // emplace adds the key only if it is new, so one step both tests and records it. The letter is
    // checked first, so a row refused for it leaves no key behind.
    auto [it, added] = keys_.emplace(key_->MakeKey(record, *structure_), where);
    if (!added) return where + ": its key (" + key_->text + ") stands already in " + it->second;
  }
  return {};
}

}  // namespace tq::tqtable
