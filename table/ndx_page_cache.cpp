#include "table/ndx_page_cache.h"

#include <algorithm>
#include <cstring>

namespace tq::table {

size_t PageCache::FreeSlot() {
  if (slots_.size() < capacity_) {
    slots_.emplace_back();
    slots_.back().bytes.reset(new uint8_t[kPagesPerBlock * kPageBytes]);
    return slots_.size() - 1;
  }
  size_t victim = slots_.size();
  for (size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].pins == 0 &&
        (victim == slots_.size() || slots_[i].lastUse < slots_[victim].lastUse))
      victim = i;
  if (victim == slots_.size()) {
    // Every block pinned: more than the capacity is changed at once, so the
    // cache grows rather than lose a change.
    slots_.emplace_back();
    slots_.back().bytes.reset(new uint8_t[kPagesPerBlock * kPageBytes]);
    return slots_.size() - 1;
  }
  slotOfBlock_[slots_[victim].block] = -1;
  return victim;
}

uint8_t* PageCache::Load(File& file, uint32_t page) {
  const size_t block = page / kPagesPerBlock;
  if (block >= slotOfBlock_.size()) slotOfBlock_.resize(block + 1, -1);
  const size_t index = FreeSlot();
  Slot& slot = slots_[index];
  slot.block = block;
  slot.lastUse = ++clock_;
  slot.pins = 0;
  slotOfBlock_[block] = static_cast<int32_t>(index);
  const uint64_t first = uint64_t{block} * kPagesPerBlock;
  const uint64_t inFile =
      first < filePages_ ? std::min<uint64_t>(kPagesPerBlock, filePages_ - first) : 0;
  const size_t want = static_cast<size_t>(inFile) * kPageBytes;
  size_t got = want == 0 ? 0 : file.ReadAt(first * kPageBytes, slot.bytes.get(), want);
  if (got > want) got = want;
  if (got < want) readFailed_ = true;
  std::memset(slot.bytes.get() + got, 0, kPagesPerBlock * kPageBytes - got);
  return slot.bytes.get() + (page % kPagesPerBlock) * kPageBytes;
}

void PageCache::Pin(File& file, uint32_t page) {
  Get(file, page);
  ++slots_[static_cast<size_t>(slotOfBlock_[page / kPagesPerBlock])].pins;
}

void PageCache::UnpinAll() {
  for (Slot& slot : slots_) slot.pins = 0;
  // Back within the capacity once nothing is pinned.
  while (slots_.size() > capacity_) {
    slotOfBlock_[slots_.back().block] = -1;
    slots_.pop_back();
  }
}

void PageCache::SetCapacity(size_t blocks) {
  capacity_ = std::max<size_t>(2, blocks);
  while (slots_.size() > capacity_ && slots_.back().pins == 0) {
    slotOfBlock_[slots_.back().block] = -1;
    slots_.pop_back();
  }
}

}  // namespace tq::table
