#include "table/index_check.h"

#include "table/coding.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <system_error>

namespace tq::table {

namespace {

constexpr size_t kBlockBytes = 256 << 10;

// A key of n bytes, eight at a time in place (the last word overlapping the
// one before it): a call to memcpy would cost as much as the copy.
void CopyKey(char* to, const char* from, size_t n) {
  if (n < 8) {
    std::memcpy(to, from, n);
    return;
  }
  for (size_t i = 0;; i += 8) {
    if (i + 8 > n) i = n - 8;
    uint64_t word;
    std::memcpy(&word, from + i, 8);
    std::memcpy(to + i, &word, 8);
    if (i + 8 == n) return;
  }
}

}  // namespace

IndexCheck::IndexCheck(const KeyExpression& key, const Table& table, uint64_t readAlongsideFrom,
                       uint64_t keptBytes)
    : key_(key),
      table_(table),
      count_(table.RecordCount()),
      indexed_(new char[size_t{count_} * key.keyLength]),
      covered_(size_t{count_} + 1, 0) {
  const uint64_t bytes = uint64_t{count_} * table.structure().recordLength;
  // Below that a second thread costs more than it saves.
  if (bytes < readAlongsideFrom || !table.ReadsFromAnyThread()) return;
  const uint64_t indexedBytes = uint64_t{count_} * key.keyLength;
  const uint64_t room = indexedBytes < kKeysBytes ? kKeysBytes - indexedBytes : 0;
  keepable_ =
      static_cast<uint32_t>(std::min<uint64_t>(count_, std::min(keptBytes, room) / key.keyLength));
  kept_.reset(new char[size_t{keepable_} * key.keyLength]);
  try {
    reader_ = std::thread([this] { ReadTable(); });
  } catch (const std::system_error&) {
    // No thread to be had: the table is read in Verdict instead.
    kept_.reset();
  }
}

IndexCheck::~IndexCheck() {
  if (!reader_.joinable()) return;
  stop_ = true;
  GiveLeaves();
  reader_.join();
}

void IndexCheck::GiveLeaves() {
  std::lock_guard<std::mutex> lock(handOver_);
  if (phase_ == Phase::kWalking) {
    phase_ = Phase::kLeavesGiven;
  } else if (phase_ == Phase::kKeptFull) {
    phase_ = Phase::kComparing;
  }
  phaseChanged_.notify_all();
}

void IndexCheck::HandOver(uint32_t kept, bool waitForLeaves) {
  std::unique_lock<std::mutex> lock(handOver_);
  if (phase_ == Phase::kWalking) {
    keptCount_ = kept;
    phase_ = Phase::kKeptFull;
    phaseChanged_.notify_all();
    if (waitForLeaves) phaseChanged_.wait(lock, [&] { return phase_ == Phase::kComparing; });
  } else if (phase_ == Phase::kLeavesGiven) {
    keptCount_ = kept;
    phase_ = Phase::kComparing;
    phaseChanged_.notify_all();
  }
}

std::optional<uint32_t> IndexCheck::FirstWrong(uint32_t first, uint32_t n, const char* keys) const {
  const size_t length = key_.keyLength;
  const char* indexed = &indexed_[size_t{first - 1} * length];
  // Character keys agree when their bytes do: one comparison of the run,
  // and a search of it only when it fails.
  if (!key_.numeric && std::memcmp(indexed, keys, size_t{n} * length) == 0) return std::nullopt;
  for (uint32_t i = 0; i < n; ++i, indexed += length, keys += length)
    if (key_.numeric ? CompareKeys(true, {indexed, length}, {keys, length}) != 0
                     : CompareKeyBytes(indexed, keys, length) != 0)
      return first + i;
  return std::nullopt;
}

void IndexCheck::CompareBlock(uint32_t first, std::string_view block, std::string& scratch,
                              std::optional<uint32_t>& wrong) const {
  if (!compare_ || wrong) return;
  const Structure& structure = table_.structure();
  const size_t recordLength = structure.recordLength;
  const size_t length = key_.keyLength;
  const char* indexed = &indexed_[size_t{first - 1} * length];
  for (size_t at = 0; at < block.size(); at += recordLength, indexed += length) {
    const std::string_view recordKey =
        key_.KeyOf(block.substr(at, recordLength), structure, scratch);
    const bool differs = recordKey.size() != length ||
                         (key_.numeric ? CompareKeys(true, {indexed, length}, recordKey) != 0
                                       : CompareKeyBytes(indexed, recordKey.data(), length) != 0);
    if (differs) {
      wrong = first + static_cast<uint32_t>(at / recordLength);
      return;
    }
  }
}

void IndexCheck::ReadTable() {
  try {
    ReadBlocks();
  } catch (const std::exception&) {
    // Memory or the file gave out: the verdict says so, and the first thread
    // gets its hand-over (of nothing, if it was still due) instead of a
    // program ended from a thread.
    read_ = false;
    HandOver(0, false);
  }
}

void IndexCheck::ReadBlocks() {
  const Structure& structure = table_.structure();
  const size_t recordLength = structure.recordLength;
  const size_t length = key_.keyLength;
  const uint32_t perBlock = static_cast<uint32_t>(std::max<size_t>(1, kBlockBytes / recordLength));
  bool direct = kept_ == nullptr;  // comparing as it reads, the keys kept handed over
  std::string block, scratch;
  uint32_t first = 1;
  for (; first <= count_; first += perBlock) {
    if (stop_) break;
    const uint32_t n = std::min(perBlock, count_ - first + 1);
    if (!table_.ReadRange(first, n, block)) break;
    if (!direct) {
      bool given;
      {
        std::lock_guard<std::mutex> lock(handOver_);
        given = phase_ == Phase::kLeavesGiven;
      }
      // Hand over what is kept; with no room for this block, wait for the
      // leaves first.
      if (given || uint64_t{first} - 1 + n > keepable_) {
        HandOver(first - 1, true);
        direct = true;
      }
    }
    if (direct) {
      CompareBlock(first, block, scratch, readerWrong_);
      continue;
    }
    char* to = &kept_[size_t{first - 1} * length];
    for (size_t at = 0; at < block.size(); at += recordLength, to += length) {
      const std::string_view key =
          key_.KeyOf(std::string_view(block).substr(at, recordLength), structure, scratch);
      if (key.size() == length) {
        CopyKey(to, key.data(), length);
      } else {  // not from a well-formed expression; can match no index key
        std::memset(to, 0xFF, length);
        if (!readerWrong_) readerWrong_ = first + static_cast<uint32_t>(at / recordLength);
      }
    }
  }
  read_ = first > count_;
  if (!direct) HandOver(std::min(first - 1, count_), false);
}

void IndexCheck::Leaf(const Index& index, uint32_t page) {
  const size_t length = key_.keyLength;
  if (index.numeric() != key_.numeric || index.keyLength() != length) return;  // the verdict's
  const size_t n = index.KeyCount(page);
  if (n == 0) return;
  held_ += n;
  // Locals, the items read through one pointer: a key's bytes stored could
  // otherwise be any member's or the index's, each read again after it.
  const uint32_t count = count_;
  uint8_t* const covered = covered_.data();
  char* const indexed = indexed_.get();
  const size_t itemLength = index.itemLength();
  const auto* item = reinterpret_cast<const uint8_t*>(index.KeyAt(page, 0).data()) - 8;
  // Open checked the order within each page: only a step from one page to
  // the next (or over an entry beyond the table) needs a comparison.
  bool step = true;
  size_t last = n;  // the last entry within the table's records, on this page
  uint32_t lastRecno = 0;
  for (size_t i = 0; i < n; ++i, item += itemLength) {
    const uint32_t recno = GetU32(item + 4);
    if (recno < 1 || recno > count) {
      if (!beyond_) beyond_ = recno;
      step = true;
      continue;
    }
    const auto* key = reinterpret_cast<const char*>(item + 8);
    if (step) {
      step = false;
      const bool onPage = last < n;
      const uint32_t before = onPage ? lastRecno : previousRecno_;
      if (before != 0 && !outOfOrder_) {
        const std::string_view previous =
            onPage ? index.KeyAt(page, last) : std::string_view(previousKey_);
        const int c = CompareKeys(key_.numeric, previous, {key, length});
        if (c > 0 || (c == 0 && before >= recno)) outOfOrder_ = recno;
      }
    }
    last = i;
    lastRecno = recno;
    if (covered[recno]) {
      if (!twice_) twice_ = recno;
    } else {
      covered[recno] = 1;
      CopyKey(indexed + size_t{recno - 1} * length, key, length);
    }
  }
  if (last < n) {
    previousKey_.assign(index.KeyAt(page, last));
    previousRecno_ = lastRecno;
  }
}

std::optional<std::string> IndexCheck::Verdict(const Index& index) {
  const bool sameKind = index.numeric() == key_.numeric && index.keyLength() == key_.keyLength;
  // With every record covered once, a record whose key is the one kept for
  // it is held by the index.
  compare_ = sameKind && !beyond_ && !outOfOrder_ && !twice_ && held_ == count_;
  std::optional<uint32_t> wrong;
  if (reader_.joinable()) {
    GiveLeaves();
    uint32_t kept;
    {
      std::unique_lock<std::mutex> lock(handOver_);
      phaseChanged_.wait(lock, [&] { return phase_ == Phase::kComparing; });
      kept = keptCount_;
    }
    // The records read before the hand-over, while the reader goes on.
    if (compare_) wrong = FirstWrong(1, kept, kept_.get());
    reader_.join();
  } else {
    phase_ = Phase::kComparing;
    ReadTable();
  }
  // The first wrong record of either thread's share (a key the reader could
  // not keep may lie before the first thread's find).
  if (compare_ && readerWrong_ && (!wrong || *readerWrong_ < *wrong)) wrong = readerWrong_;
  if (!sameKind) return "its keys are not those of \"" + key_.text + "\"";
  if (!read_) return "the table cannot be read";
  if (beyond_)
    return "it has an entry for record " + std::to_string(*beyond_) + ", beyond the table's " +
           std::to_string(count_) + " records";
  if (held_ != count_)
    return "it holds " + std::to_string(held_) + " keys for " + std::to_string(count_) + " records";
  if (outOfOrder_) return "its keys are out of order at record " + std::to_string(*outOfOrder_);
  if (twice_) return "it has two entries for record " + std::to_string(*twice_);
  if (wrong) return "the key of record " + std::to_string(*wrong) + " is missing or wrong";
  return std::nullopt;
}

std::optional<std::string> IndexDisagreement(const Index& index, const Table& table,
                                             const KeyExpression& key) {
  IndexCheck check(key, table);
  for (const uint32_t leaf : index.LeavesInOrder()) check.Leaf(index, leaf);
  return check.Verdict(index);
}

}  // namespace tq::table
