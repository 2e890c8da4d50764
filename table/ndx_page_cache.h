// The pages of an index file as its tree reads them, in bounded memory: a
// cache of blocks of consecutive pages, each read with one call on a miss,
// the least recently used block given up for the next. A page the index has
// changed stays (pinned) until the index has written it. The bytes of a page
// stay where they are until as many other blocks as the cache holds, less
// one, have been touched after it: a caller keeps no page's bytes across a
// walk of other pages, only across a look at one or two more.
//
// Each open index owns its cache; none is shared. What it holds is wrong
// only if another program rewrites the file in place while the index is
// open. Our writers take the table's write lock, which waits for the
// readers that hold its reading lock (lock_wait.h). A page past the tree
// reads as an empty leaf, so even a file changed behind the lock cannot
// make the walk read out of bounds.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/files/file_system.h"

namespace tq::table {

class PageCache {
 public:
  static constexpr size_t kPageBytes = 512;
  static constexpr size_t kDefaultPages = 16384;  // 8 MB
  static constexpr size_t kMaxBlockPages = 128;   // 64 KB read at a time

  explicit PageCache(size_t pages = kDefaultPages) { SetCapacity(pages); }

  // The file holds pages 0 to filePages - 1; those past them read as zeros
  // (pages allocated and not yet written).
  void SetFilePages(uint32_t filePages) { filePages_ = filePages; }
  void Wrote(uint32_t page) {
    if (page >= filePages_) filePages_ = page + 1;
  }
  // The bytes of `page` of `file`.
  uint8_t* Get(File& file, uint32_t page) {
    const size_t block = page >> blockShift_;
    if (block < slotOfBlock_.size() && slotOfBlock_[block] >= 0) {
      Slot& slot = slots_[static_cast<size_t>(slotOfBlock_[block])];
      slot.lastUse = ++clock_;
      return slot.bytes.get() + (page & blockMask_) * kPageBytes;
    }
    return Load(file, page);
  }
  // Kept in memory until UnpinAll, whatever is read meanwhile.
  void Pin(File& file, uint32_t page);
  void UnpinAll();
  // At most about `pages` pages held from now on (two blocks at the least,
  // a block of at most kMaxBlockPages); the blocks held are given up unless
  // a change is pinned in them.
  void SetCapacity(size_t pages);
  // Whether a read of the file came back short since the cache was made.
  bool readFailed() const { return readFailed_; }

 private:
  struct Slot {
    size_t block = 0;
    uint64_t lastUse = 0;
    uint32_t pins = 0;
    std::unique_ptr<uint8_t[]> bytes;
  };
  size_t BlockPages() const { return blockMask_ + 1; }
  uint8_t* Load(File& file, uint32_t page);
  // A slot for a block not held: a new one below the capacity, else the
  // least recently used unpinned one given up.
  size_t FreeSlot();
  void Release(size_t slot);

  size_t capacity_ = 2;  // blocks
  unsigned blockShift_ = 0;
  size_t blockMask_ = 0;
  uint32_t filePages_ = 0;
  std::vector<Slot> slots_;
  std::vector<int32_t> slotOfBlock_;  // -1: not held
  uint64_t clock_ = 0;
  bool readFailed_ = false;
};

}  // namespace tq::table
