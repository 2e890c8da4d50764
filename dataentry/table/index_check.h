// Whether an index holds exactly its table's keys in order: the check made
// at every open. The index's leaves are taken in key order, as Index::Open
// checks them (or afterwards); each record's place in the index is kept
// under its number, with the first fault of each kind. The table is then
// read once in blocks and each record's key compared with the index's entry
// for it, in the table's order: no search, and nothing kept but a place a
// record. On a host file of some size the table is read on a second thread
// from the start, while the index is read and walked: the records read
// before the walk ends have their keys kept, and are compared by the first
// thread while the second compares the rest as it reads them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dataentry/table/dbf_table.h"
#include "dataentry/table/key_expression.h"
#include "dataentry/table/ndx_index.h"

namespace tq::table {

class IndexCheck {
 public:
  // Tables of fewer bytes of records than this are read in Verdict.
  static constexpr uint64_t kReadAlongsideFrom = 4 << 20;
  // `key` and `table` must outlive the check; the table is not to be
  // changed while it lasts. From `readAlongsideFrom` bytes of records on, a
  // table whose file allows it is read on a second thread from now on.
  IndexCheck(const KeyExpression& key, const Table& table,
             uint64_t readAlongsideFrom = kReadAlongsideFrom);
  ~IndexCheck();
  IndexCheck(const IndexCheck&) = delete;
  IndexCheck& operator=(const IndexCheck&) = delete;

  // The next leaf of `index` in key order.
  void Leaf(const Index& index, uint32_t page);
  // Why the index whose leaves were given does not hold exactly the table's
  // keys in order, or nullopt when it does. Once only.
  std::optional<std::string> Verdict(const Index& index);

 private:
  void ReadTable();
  // Whether record `recno`'s key is not its entry's.
  bool Wrong(uint32_t recno, const char* key) const;
  // Records `first` on, side by side in `block`; the first wrong one noted.
  void CompareBlock(uint32_t first, std::string_view block, std::string& scratch,
                    std::optional<uint32_t>& wrong) const;

  const KeyExpression& key_;
  const Table& table_;
  uint32_t count_;
  // Record n's entry: its page << 8 | its slot; 0 when the index has none.
  std::vector<uint64_t> places_;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  // Set once the leaves are all given (release), with what the reader needs.
  std::atomic<bool> placesReady_{false};
  const Index* index_ = nullptr;
  bool compare_ = false;  // every record is covered once: compare the keys
  // The reader's side, up to the hand-over: the keys of the records read
  // before the leaves were all given (record n's at (n - 1) x the key length).
  std::unique_ptr<char[]> keys_;
  std::mutex handOver_;
  std::condition_variable handedOver_;
  bool handed_ = false;
  uint32_t kept_ = 0;  // records 1 to kept_ have their keys in keys_
  // Its results, read once it is joined.
  bool read_ = false;  // the whole table was read
  std::optional<uint32_t> readerWrong_;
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
