// Whether an index holds exactly its table's keys in order: the check made
// at every open. The index's leaves are taken in key order, as Index::Open
// checks them (or afterwards); each record's key as the index holds it is
// kept under the record's number, with the first fault of each kind; the
// table is then read once in blocks and each record's key compared with the
// kept one, in the table's order. No search, and neither side is read out of
// order; what is kept is one key a record, for the length of the check.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dataentry/table/dbf_table.h"
#include "dataentry/table/key_expression.h"
#include "dataentry/table/ndx_index.h"

namespace tq::table {

class IndexCheck {
 public:
  // `key` must outlive the check.
  IndexCheck(const KeyExpression& key, uint32_t recordCount);
  // The next leaf of `index` in key order.
  void Leaf(const Index& index, uint32_t page);
  // Why the index whose leaves were given does not hold exactly the table's
  // keys in order, or nullopt when it does; `table` holds the record count
  // the check was made for.
  std::optional<std::string> Verdict(const Index& index, const Table& table) const;

 private:
  const KeyExpression& key_;
  uint32_t count_;
  std::unique_ptr<char[]> indexed_;  // record n's key at (n - 1) x the key length
  std::vector<uint8_t> covered_;     // by record number
  uint64_t held_ = 0;
  std::optional<uint32_t> beyond_, outOfOrder_, twice_;
  // The last entry within the table's records: its page and slot, record.
  uint32_t previousLeaf_ = 0;
  size_t previousSlot_ = 0;
  uint32_t previousRecno_ = 0;
};

// The same check of an index already open: its leaves walked, then the table.
std::optional<std::string> IndexDisagreement(const Index& index, const Table& table,
                                             const KeyExpression& key);

}  // namespace tq::table
