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

uint32_t ReadU32(const uint8_t* p) {
  return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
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
    const uint32_t recno = ReadU32(item + 4);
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
            onPage ? index.KeyAt(page, last) : index.KeyAt(previousLeaf_, previousSlot_);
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
    previousLeaf_ = page;
    previousSlot_ = last;
    previousRecno_ = lastRecno;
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
