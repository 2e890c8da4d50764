#include "dataentry/table/index_check.h"

#include <cstring>

namespace tq::table {

namespace {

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

IndexCheck::IndexCheck(const KeyExpression& key, uint32_t recordCount)
    : key_(key),
      count_(recordCount),
      indexed_(new char[size_t{recordCount} * key.keyLength]),
      covered_(size_t{recordCount} + 1, 0) {}

void IndexCheck::Leaf(const Index& index, uint32_t page) {
  const size_t length = key_.keyLength;
  if (index.numeric() != key_.numeric || index.keyLength() != length) return;  // the verdict's
  const size_t n = index.KeyCount(page);
  for (size_t i = 0; i < n; ++i) {
    ++held_;
    const uint32_t recno = index.RecnoAt(page, i);
    if (recno < 1 || recno > count_) {
      if (!beyond_) beyond_ = recno;
      continue;
    }
    const std::string_view key = index.KeyAt(page, i);
    // Open checked the order within each page: only a step from one page to
    // the next (or over an entry beyond the table) needs a comparison.
    if (previousRecno_ != 0 && !outOfOrder_ && !(previousLeaf_ == page && previousSlot_ + 1 == i)) {
      const int c = CompareKeys(key_.numeric, index.KeyAt(previousLeaf_, previousSlot_), key);
      if (c > 0 || (c == 0 && previousRecno_ >= recno)) outOfOrder_ = recno;
    }
    previousLeaf_ = page;
    previousSlot_ = i;
    previousRecno_ = recno;
    if (covered_[recno]) {
      if (!twice_) twice_ = recno;
    } else {
      covered_[recno] = 1;
      CopyKey(&indexed_[size_t{recno - 1} * length], key.data(), length);
    }
  }
}

std::optional<std::string> IndexCheck::Verdict(const Index& index, const Table& table) const {
  if (index.numeric() != key_.numeric || index.keyLength() != key_.keyLength)
    return "its keys are not those of \"" + key_.text + "\"";
  const size_t length = key_.keyLength;
  // With every record covered once, a record whose key is the one kept for
  // it is held by the index.
  const bool settled = beyond_ || outOfOrder_ || twice_ || held_ != count_;
  std::optional<uint32_t> wrong;
  std::string scratch;
  const size_t recordLength = table.structure().recordLength;
  const bool read = table.ForEachBlock([&](uint32_t first, std::string_view block) {
    if (wrong || settled) return;  // the verdict is already known
    const char* indexed = &indexed_[size_t{first - 1} * length];
    for (size_t at = 0; at < block.size(); at += recordLength, indexed += length) {
      const std::string_view recordKey =
          key_.KeyOf(block.substr(at, recordLength), table.structure(), scratch);
      if (key_.numeric ? CompareKeys(true, {indexed, length}, recordKey) != 0
                       : CompareKeyBytes(indexed, recordKey.data(), length) != 0) {
        wrong = first + static_cast<uint32_t>(at / recordLength);
        return;
      }
    }
  });
  if (!read) return "the table cannot be read";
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
  IndexCheck check(key, table.RecordCount());
  for (const uint32_t leaf : index.LeavesInOrder()) check.Leaf(index, leaf);
  return check.Verdict(index, table);
}

}  // namespace tq::table
