// Whether an index holds exactly its table's keys in order: the check made
// at every open. The index's leaves are taken in key order, as Index::Open
// checks them (or afterwards); each record's key as the index holds it is
// kept under the record's number, with the first fault of each kind. The
// table is read once in blocks and each record's key compared with the kept
// one, in the table's order: no search, and neither side is read out of
// order. On a host file of some size the table is read on a second thread
// from the start, while the index is read and walked: the keys of the
// records read before the walk ends are kept too (up to a bound, after which
// the reader waits) and compared by the first thread, while the second
// compares the rest as it reads them.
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

#include "table/dbf_table.h"
#include "table/key_expression.h"
#include "table/ndx_index.h"

namespace tq::table {

class IndexCheck {
 public:
  // Tables of fewer bytes of records than this are read in Verdict.
  static constexpr uint64_t kReadAlongsideFrom = 4 << 20;
  // The most that keys kept for the hand-over may take.
  static constexpr uint64_t kKeptBytes = 32 << 20;
  // The most that the index's keys under their records and the keys kept
  // take together: a large table keeps fewer for the hand-over, so that its
  // check stays within bounds (40 MB at a million courts) at the cost of the
  // reader waiting for the walk sooner.
  static constexpr uint64_t kKeysBytes = 40 << 20;
  // `key` and `table` must outlive the check; the table is not to be
  // changed while it lasts. From `readAlongsideFrom` bytes of records on, a
  // table whose file allows it is read on a second thread from now on,
  // keeping at most `keptBytes` of keys for the hand-over.
  IndexCheck(const KeyExpression& key, const Table& table,
             uint64_t readAlongsideFrom = kReadAlongsideFrom, uint64_t keptBytes = kKeptBytes);
  ~IndexCheck();
  IndexCheck(const IndexCheck&) = delete;
  IndexCheck& operator=(const IndexCheck&) = delete;

  // The next leaf of `index` in key order.
  void Leaf(const Index& index, uint32_t page);
  // Why the index whose leaves were given does not hold exactly the table's
  // keys in order, or nullopt when it does. Once only.
  std::optional<std::string> Verdict(const Index& index);

 private:
  // Where the hand-over stands; the one state both threads change, only
  // under handOver_.
  enum class Phase {
    kWalking,      // the leaves are being given; the reader keeps what it reads
    kKeptFull,     // the reader has handed over what it kept and waits for the leaves
    kLeavesGiven,  // the leaves are all given; the reader is yet to hand over
    kComparing,    // both done: each thread compares its share
  };

  // The reader's work, on whichever thread reads the table.
  void ReadTable();
  void ReadBlocks();
  // The first thread's side of the hand-over (also when giving up early).
  void GiveLeaves();
  // The reader's side of the hand-over: `kept` records are in kept_; with
  // `waitForLeaves`, back once the leaves are given.
  void HandOver(uint32_t kept, bool waitForLeaves);
  // Records `first` on, side by side in `block`, against the index's keys;
  // the first wrong one noted.
  void CompareBlock(uint32_t first, std::string_view block, std::string& scratch,
                    std::optional<uint32_t>& wrong) const;
  // Records first to first + n - 1, their keys side by side in `keys`.
  std::optional<uint32_t> FirstWrong(uint32_t first, uint32_t n, const char* keys) const;

  // Set on construction, read by both threads.
  const KeyExpression& key_;
  const Table& table_;
  const uint32_t count_;
  uint32_t keepable_ = 0;         // records kept_ has room for
  std::unique_ptr<char[]> kept_;  // the storage; its bytes are the reader's until the hand-over

  // The first thread's: written while the leaves are given, before the
  // hand-over; the reader reads indexed_ and compare_ only after it.
  std::unique_ptr<char[]> indexed_;  // record n's key at (n - 1) x the key length
  std::vector<uint8_t> covered_;     // by record number
  bool compare_ = false;             // every record is covered once: compare the keys
  uint64_t held_ = 0;
  std::optional<uint32_t> beyond_, outOfOrder_, twice_;
  // The last entry within the table's records: its key (a copy: its page
  // may leave the index's cache) and record.
  std::string previousKey_;
  uint32_t previousRecno_ = 0;

  // Guarded by handOver_.
  std::mutex handOver_;
  std::condition_variable phaseChanged_;
  Phase phase_ = Phase::kWalking;
  uint32_t keptCount_ = 0;  // records 1 to keptCount_ are in kept_, from kKeptFull or kComparing on

  // The reader's, read by the first thread once it is joined (or written by
  // the first thread itself when there is no reader).
  bool read_ = false;  // the whole table was read
  std::optional<uint32_t> readerWrong_;

  // Set by the first thread to end the reader early; read by the reader.
  std::atomic<bool> stop_{false};
  std::thread reader_;
};

// The same check of an index already open: its leaves walked, then the table.
std::optional<std::string> IndexDisagreement(const Index& index, const Table& table,
                                             const KeyExpression& key);

}  // namespace tq::table
