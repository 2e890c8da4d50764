// Sorting of fixed-width items by (key, record number) in bounded memory, for
// the index build, the pack and the import.
//
// An item is a key (keyLength bytes), a record number and a payload of
// payloadLength bytes (the whole record, for a pack; nothing, for an index).
// Items with a small payload lie whole, side by side, in one arena and are
// sorted there by their bytes (so that the sort reads and moves them in
// order, not through pointers into memory it has long left). Items with a
// large payload keep their keys with their numbers in one arena and the
// payloads in another, sorted through an array of (8-byte key prefix, slot)
// pairs, so that a record is never moved. No item costs an allocation of its
// own. While everything fits in the budget nothing is written; past it, each
// full arena is sorted and written as a run to a spill file beside the
// table, and the runs are merged as they are read. The spill file is removed
// when the sorter goes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "table/file_env.h"

namespace tq::table {

// Large enough for a pack of a table of a hundred thousand courts, or the
// index of a million, at once; small enough that a million-record job stays
// within a few tens of MB.
inline constexpr size_t kSortBudget = 40u << 20;

class KeySorter {
 public:
  KeySorter(Env& env, std::string spillName, bool numeric, size_t keyLength, size_t payloadLength,
            size_t budget = kSortBudget);
  KeySorter(const KeySorter&) = delete;
  KeySorter& operator=(const KeySorter&) = delete;
  ~KeySorter();

  // Room for that many items at once (as far as the budget goes), so that the
  // arena does not grow by copying itself.
  void Reserve(uint64_t items);
  // `key` is keyLength bytes, `payload` payloadLength. A failure when a run
  // cannot be spilled.
  Status Add(std::string_view key, uint32_t recno, std::string_view payload = {});
  uint64_t size() const { return total_; }
  // Whether runs went to the spill file.
  bool spilled() const { return !runs_.empty(); }

  // Every item once, in order of key and then record number; the visit
  // returns false to stop (the visit knows why: no failure of the sorter's).
  // A failure when the spill file cannot be read. Once only.
  using Visit = std::function<bool(std::string_view key, uint32_t recno, std::string_view payload)>;
  Status ForEach(const Visit& visit);

 private:
  struct Slot {
    uint64_t prefix;
    uint32_t slot;
  };
  struct Run {
    uint64_t offset;
    uint64_t count;
  };
  class RunReader;
  // Payloads up to this size travel with their keys.
  static constexpr size_t kInPlacePayload = 16;
  // Whether whole items lie in keys_ and are sorted there (no slots).
  bool inPlace() const { return payloadLength_ <= kInPlacePayload; }
  uint64_t Prefix(const char* key) const;
  // The eight bytes of the item's key from level * 8 on, as a number that
  // orders as they do; past the key, its record number.
  uint64_t PrefixAt(const char* item, size_t level) const;
  // -1, 0, 1 for the items (key, then record number).
  int CompareItems(const char* a, const char* b) const;
  void SortArena();
  // The items of the arena sorted where they lie.
  void SortInPlace();
  Status SpillArena();
  // The sorted segments of the arena merged, with the spilled runs when
  // `withRuns`; a failure when a run cannot be read.
  Status Merge(const Visit& visit, bool withRuns);

  Env& env_;
  std::string spillName_;
  bool numeric_;
  size_t keyLength_;
  size_t payloadLength_;
  size_t entryLength_;  // a key and its record number
  size_t itemLength_;   // with the payload, as a run in the spill file holds it
  size_t stride_;       // an item's bytes in keys_
  size_t capacity_;     // items the arenas hold
  // Whole items when inPlace(), else each key with its record number.
  std::string keys_;
  std::string payloads_;  // unused when inPlace()
  std::vector<Slot> order_;
  uint64_t total_ = 0;
  std::unique_ptr<File> spill_;
  uint64_t spillEnd_ = 0;
  std::vector<Run> runs_;
};

}  // namespace tq::table
