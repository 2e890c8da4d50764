// The names of a directory's entries, kept as hashes of their capitals: enough
// to tell that no entry matches a DOS name without regard to case, in a few
// bytes per entry, so that a directory of 100,000 generated files stays small.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/dos_text.h"

namespace tq {

// FNV-1a over the name in capitals (a-z only, as DOS folds names), folded to
// 32 bits and never 0, which marks a free slot. A collision only makes a name
// look present, and the caller then reads the directory.
inline uint32_t HashOfUpper(std::string_view name) {
  uint64_t h = 1469598103934665603ull;
  for (char c : name) {
    h ^= static_cast<unsigned char>(DosUpper(c));
    h *= 1099511628211ull;
  }
  const uint32_t folded = static_cast<uint32_t>(h ^ (h >> 32));
  return folded == 0 ? 1 : folded;
}

// A multiset of name hashes in one flat table (open addressing), 8 bytes a
// slot.
class NameHashes {
 public:
  void Add(uint32_t h) {
    if ((occupied_ + 1) * 2 > slots_.size()) Rebuild();
    Slot& s = Probe(h);
    if (s.hash == 0) {
      s.hash = h;
      ++occupied_;
    }
    ++s.count;
  }
  void Remove(uint32_t h) {
    if (slots_.empty()) return;
    Slot& s = Probe(h);
    if (s.hash != 0 && s.count > 0) --s.count;  // an emptied slot stays in the chain
  }
  bool Contains(uint32_t h) const {
    if (slots_.empty()) return false;
    const size_t mask = slots_.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (s.hash == 0) return false;
      if (s.hash == h) return s.count > 0;
    }
  }

 private:
  struct Slot {
    uint32_t hash = 0;  // 0: free
    uint32_t count = 0;
  };
  // The slot that holds h, or the free slot that ends its chain.
  Slot& Probe(uint32_t h) {
    const size_t mask = slots_.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (s.hash == 0 || s.hash == h) return s;
    }
  }
  // Grows the table and drops the slots whose count fell to zero.
  void Rebuild() {
    std::vector<Slot> old = std::move(slots_);
    size_t live = 0;
    for (const Slot& s : old) live += s.hash != 0 && s.count > 0;
    size_t size = 64;
    while (size < (live + 1) * 3) size *= 2;
    slots_.assign(size, Slot{});
    occupied_ = 0;
    for (const Slot& s : old)
      if (s.hash != 0 && s.count > 0) {
        Probe(s.hash) = s;
        ++occupied_;
      }
  }

  std::vector<Slot> slots_;
  size_t occupied_ = 0;  // slots in use, emptied ones included
};

}  // namespace tq
