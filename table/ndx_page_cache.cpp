#include "table/ndx_page_cache.h"

#include <algorithm>
#include <cstring>

namespace tq::table {

void PageCache::SetCapacity(size_t pages) {
  bool pinned = false;
  for (const Slot& slot : slots_) pinned = pinned || slot.pins != 0;
  if (!pinned) {
    // Sixteen blocks at least where the pages allow it; blocks of a power
    // of two pages.
    unsigned shift = 0;
    while ((size_t{2} << shift) <= kMaxBlockPages && (size_t{16} << shift) <= pages) ++shift;
    slots_.clear();
    slotOfBlock_.clear();
    blockShift_ = shift;
    blockMask_ = (size_t{1} << shift) - 1;
  }
  // Two at the least: a look at one other page never gives up the one at hand.
  capacity_ = std::max<size_t>(2, pages / BlockPages());
}

size_t PageCache::FreeSlot() {
  if (slots_.size() < capacity_) {
    slots_.emplace_back();
    slots_.back().bytes.reset(new uint8_t[BlockPages() * kPageBytes]);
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
    slots_.back().bytes.reset(new uint8_t[BlockPages() * kPageBytes]);
    return slots_.size() - 1;
  }
  slotOfBlock_[slots_[victim].block] = -1;
  return victim;
}

uint8_t* PageCache::Load(File& file, uint32_t page) {
  const size_t block = page >> blockShift_;
  if (block >= slotOfBlock_.size()) slotOfBlock_.resize(block + 1, -1);
  const size_t index = FreeSlot();
  Slot& slot = slots_[index];
  slot.block = block;
  slot.lastUse = ++clock_;
  slot.pins = 0;
  slotOfBlock_[block] = static_cast<int32_t>(index);
  const size_t blockBytes = BlockPages() * kPageBytes;
  const uint64_t first = uint64_t{block} << blockShift_;
  const uint64_t inFile =
      first < filePages_ ? std::min<uint64_t>(BlockPages(), filePages_ - first) : 0;
  const size_t want = static_cast<size_t>(inFile) * kPageBytes;
  size_t got = want == 0 ? 0 : file.ReadAt(first * kPageBytes, slot.bytes.get(), want).value_or(0);
  if (got > want) got = want;
  if (got < want) readFailed_ = true;
  std::memset(slot.bytes.get() + got, 0, blockBytes - got);
  return slot.bytes.get() + (page & blockMask_) * kPageBytes;
}

void PageCache::Pin(File& file, uint32_t page) {
  Get(file, page);
  ++slots_[static_cast<size_t>(slotOfBlock_[page >> blockShift_])].pins;
}

void PageCache::Release(size_t slot) {
  slotOfBlock_[slots_[slot].block] = -1;
  slots_.erase(slots_.begin() + static_cast<std::ptrdiff_t>(slot));
  for (size_t i = slot; i < slots_.size(); ++i)
    slotOfBlock_[slots_[i].block] = static_cast<int32_t>(i);
}

void PageCache::UnpinAll() {
  for (Slot& slot : slots_) slot.pins = 0;
  // Back within the capacity once nothing is pinned.
  while (slots_.size() > capacity_) Release(slots_.size() - 1);
}

}  // namespace tq::table
