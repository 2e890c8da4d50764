// dBASE III index files (.NDX): a B+ tree in 512-byte pages. The layout, as
// given by the public descriptions of the format (piclist.com "dBASE NDX file
// structure", the xbase library's NDX chapter, php-src's old ext/dbase
// dbf_ndx.h, the XBase Perl module's Index.pm), little-endian:
//
// Page 0, the header:
//   0-3    u32 root page
//   4-7    u32 pages in the file, the header included (the next free page)
//   8-11   zero
//   12-13  u16 key length (1 to 100)
//   14-15  u16 keys per page = (512 - 8) / item length
//   16-17  u16 key type: 0 character, 1 numeric
//   18-19  u16 item length = key length + 8, rounded up to a multiple of 4
//   20-22  zero
//   23     unique flag (we write 0: every record has its key in the index)
//   24-    the key expression, NUL-terminated; the rest of the page zero
//
// Node pages:
//   0-3    u32 number of keys n
//   4-     n items of: u32 left page, u32 record number, key, zero filler to
//          the item length
// In a leaf every left page is 0. In an interior page the record numbers are
// 0 and there are n + 1 children: the last one stands in the left-page field
// of the item after the last key. Key i bounds its left subtree from above
// and the subtree after it from below (when we split, it is the highest key
// of the left subtree; a removal may leave it above the highest one left).
// Equal keys are kept in record-number order. Pages may lie in any order;
// pages left unused by a removal stay in the file until the index is rebuilt.
//
// Character keys are blank-padded to the key length and compared byte by
// byte; numeric keys are little-endian IEEE doubles (see key_expression.h).
//
// The whole tree is read and checked when an index is opened (every page in
// range, no page reached twice, at most the page's capacity of keys, keys in
// order and within their bounds, leaves at one depth). After that its pages
// are read from the file as they are needed, through a cache of bounded size
// (ndx_page_cache.h), so that a large index takes a few MB; a tree built in
// memory only is held whole. A change writes only the pages it touched: one
// leaf, plus one page per level that splits, plus the header when the tree
// grows.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "table/coding.h"
#include "table/file_env.h"
#include "table/key_expression.h"
#include "table/ndx_page_cache.h"
#include "table/result.h"

namespace tq::table {

inline constexpr size_t kPageSize = 512;

struct IndexEntry {
  std::string key;
  uint32_t recno = 0;
  bool operator==(const IndexEntry&) const = default;
};

class Index {
 public:
  // A leaf page of an index being opened, the leaves given in key order.
  using LeafVisit = std::function<void(const Index&, uint32_t)>;
  // Reads and checks the whole tree; the message names the file and the fault.
  // `eachLeaf` sees each leaf as the check passes it, while it is at hand
  // (IndexCheck's walk), but the tree is only sound once Open succeeds.
  // About `cachePages` pages at most are held at once (ndx_page_cache.h).
  static Result<Index> Open(Env& env, std::string_view name, bool writable,
                            const LeafVisit& eachLeaf = {},
                            size_t cachePages = PageCache::kDefaultPages);
  // A new index of the entries (any order), written under the temporary name,
  // flushed, and then put in place of `name` by a rename.
  static Result<Index> Build(Env& env, std::string_view name, const KeyExpression& key,
                             std::vector<IndexEntry> entries);
  // The same tree held in memory only, for reading a table whose index file
  // is stale without writing anything.
  static Index BuildInMemory(const KeyExpression& key, std::vector<IndexEntry> entries);
  // Flushes the file the index was written to under the temporary name and
  // renames it to `name`; on failure the temporary is removed.
  Status Install(Env& env, std::string_view name);

  const std::string& expression() const { return expression_; }
  bool numeric() const { return numeric_; }
  size_t keyLength() const { return keyLength_; }
  size_t keysPerPage() const { return keysPerPage_; }
  size_t itemLength() const { return itemLength_; }
  uint32_t pageCount() const { return pageCount_; }
  size_t Depth() const;
  uint64_t pagesWritten() const { return pagesWritten_; }
  // False after a write to the file failed: the file is then not to be trusted.
  bool intact() const { return intact_; }
  // Makes the pages written so far durable; true for an index in memory.
  bool Sync() { return !file_ || file_->Sync().ok(); }
  // About `pages` of the file's pages at most held at once, for an index
  // read from its file.
  void LimitCache(size_t pages) { cache_.SetCapacity(pages); }

  // Every entry in key order.
  std::vector<IndexEntry> Entries() const;
  // The record numbers in key order, without copying the keys.
  void ForEachRecno(const std::function<void(uint32_t)>& visit) const;
  std::optional<IndexEntry> First() const;
  std::optional<IndexEntry> Last() const;
  std::optional<IndexEntry> After(const IndexEntry& entry) const;
  std::optional<IndexEntry> Before(const IndexEntry& entry) const;
  // The first entry whose key is not below `key` (shorter keys are padded
  // with 00h, so a shorter character key finds the first key it begins).
  std::optional<IndexEntry> LowerBound(std::string_view key) const;

  bool Insert(const IndexEntry& entry);
  bool Remove(const IndexEntry& entry);

 private:
  struct Step {
    uint32_t page;
    size_t index;
  };
  using Path = std::vector<Step>;

 public:
  // A kept place in key order: the path from the root to a leaf slot, so that
  // a step reads the next slot of the page in place instead of searching from
  // the root and decoding pages. Any change to the index (Insert, Remove)
  // makes it invalid; an Index moved, or put in place of another, needs new
  // cursors.
  class Cursor {
   public:
    Cursor() = default;
    // True while it stands on an entry of an unchanged index.
    bool valid() const { return index_ && on_ && changes_ == index_->changes_; }
    bool First();
    bool Last();
    // The first entry not below (key, recno); false when there is none.
    bool Seek(std::string_view key, uint32_t recno);
    // A step; false, the place kept, when there is no entry that way.
    bool Next();
    bool Previous();
    // Only while valid().
    uint32_t recno() const;
    std::string_view key() const;
    IndexEntry entry() const { return {std::string(key()), recno()}; }

   private:
    friend class Index;
    explicit Cursor(const Index& index) : index_(&index), changes_(index.changes_) {}
    bool Settle(bool found);
    const Index* index_ = nullptr;
    uint64_t changes_ = 0;
    Path path_;
    bool on_ = false;
  };
  Cursor MakeCursor() const { return Cursor(*this); }
  // Whether the index holds exactly this entry.
  bool Contains(std::string_view key, uint32_t recno) const;

  // The leaf pages in key order; with the three below, a walk of every entry
  // in place, a page at a time, without a cursor's path. A key's bytes stay
  // put while one or two other pages are looked at, not across a walk.
  std::vector<uint32_t> LeavesInOrder() const;
  size_t KeyCount(uint32_t page) const {
    return std::min<size_t>(GetU32(PageData(page)), keysPerPage_);
  }
  std::string_view KeyAt(uint32_t page, size_t i) const {
    return {reinterpret_cast<const char*>(Item(page, i) + 8), keyLength_};
  }
  uint32_t RecnoAt(uint32_t page, size_t i) const { return GetU32(Item(page, i) + 4); }

 private:
  struct Node {
    bool leaf = true;
    std::vector<std::string> keys;
    std::vector<uint32_t> recnos;    // leaf
    std::vector<uint32_t> children;  // interior: keys.size() + 1
  };
  using Page = std::array<uint8_t, kPageSize>;
  // Pages made without zeroing them: each is read from the file or filled
  // before it is used.
  struct PageAllocator : std::allocator<Page> {
    template <typename U>
    struct rebind {
      using other = PageAllocator;
    };
    template <typename U>
    void construct(U* p) noexcept {
      ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
      ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
  };
  using Pages = std::vector<Page, PageAllocator>;

  friend class IndexWriter;
  static constexpr size_t kMaxDepth = 40;  // far beyond any real tree; stops a crafted chain
  static constexpr size_t ItemLength(size_t keyLength) { return (keyLength + 8 + 3) / 4 * 4; }
  Index() = default;
  void Configure(const KeyExpression& key);
  Node Decode(uint32_t page) const;
  // The page's items read in place, without decoding it.
  const uint8_t* Item(uint32_t page, size_t i) const {
    return PageData(page) + 4 + i * itemLength_;
  }
  // A page's bytes: held, or through the cache; a page beyond the tree (only
  // a file changed under it points there) reads as an empty leaf.
  const uint8_t* PageData(uint32_t page) const {
    if (page >= pageCount_) return kEmptyPage.data();
    if (!file_) return resident_[page].data();
    return cache_.Get(*file_, page);
  }
  // The same for a change; the page stays in memory until it is written.
  uint8_t* PageToChange(uint32_t page);
  bool IsLeaf(uint32_t page) const;
  void CollectLeaves(uint32_t page, size_t depth, std::vector<uint32_t>& out) const;
  uint32_t ChildAt(uint32_t page, size_t i) const;
  // Path into `path`, reusing its storage.
  void FindPathInto(std::string_view key, uint32_t recno, Path& path) const;
  void Store(uint32_t page, const Node& node);
  uint32_t Allocate();
  void EncodeHeader();
  void EncodeHeaderInto(uint8_t* page, uint32_t pageCount) const;
  bool Flush();
  std::string Padded(std::string_view key) const;
  [[gnu::always_inline]] int Compare(std::string_view a, std::string_view b) const {
    // Character keys of the key length, the most of all: bytes compared in
    // place, without the call.
    if (!numeric_ && a.size() == keyLength_ && b.size() == keyLength_)
      return CompareKeyBytes(a.data(), b.data(), keyLength_);
    return CompareKeys(numeric_, a, b);
  }
  int CompareEntry(std::string_view key, uint32_t recno, std::string_view key2,
                   uint32_t recno2) const;
  Path FindPath(std::string_view key, uint32_t recno) const;
  bool NextLeaf(Path& path) const;
  bool PrevLeaf(Path& path) const;
  // Moves a position at the end of a leaf to the next entry; false at the end.
  bool Normalise(Path& path) const;
  std::optional<IndexEntry> EntryAt(const Path& path) const;
  std::optional<IndexEntry> StepBack(Path path) const;
  void Collect(uint32_t page, std::vector<IndexEntry>& out) const;
  void VisitRecnos(uint32_t page, size_t depth, const std::function<void(uint32_t)>& visit) const;
  // Whether the page's n items lie in order (a leaf's by key and record
  // number, a branch's keys not descending), each a leaf's or a branch's as
  // the page is: the sound page's whole check but for its bounds.
  bool InOrder(uint32_t page, size_t n, bool leaf) const;
  // What is wrong with the tree below `page`, as words that follow the
  // index's name ("has keys out of order in page 3"); success when nothing.
  Status Check(uint32_t page, size_t depth, const std::string_view* lower,
               const std::string_view* upper, std::vector<bool>& seen, size_t& leafDepth,
               const LeafVisit& eachLeaf) const;

  static constexpr Page kEmptyPage{};

  // The file the tree is read from and (when writable_) written to; none for
  // a tree held in memory only, in resident_.
  std::unique_ptr<File> file_;
  bool writable_ = false;
  Pages resident_;
  mutable PageCache cache_;
  uint32_t pageCount_ = 0;
  std::set<uint32_t> dirty_;
  uint32_t root_ = 1;
  std::string expression_;
  bool numeric_ = false;
  size_t keyLength_ = 0;
  size_t itemLength_ = 0;
  size_t keysPerPage_ = 0;
  uint8_t unique_ = 0;
  uint64_t pagesWritten_ = 0;
  uint64_t changes_ = 0;  // invalidates cursors
  bool intact_ = true;
};

}  // namespace tq::table
