/*
 * Keeps an index of (key, record number) entries as a tree of fixed-size pages held whole in
 * memory, with page 0 as the header. Open reads a file and lets Check go through the tree before a
 * search relies on its order; Build sorts the entries, writes them under a temporary name and has
 * Install rename the file. Searches and the cursor share one device, a path of (page, slot) steps
 * from the root to a leaf, made by FindPathInto and moved by NextLeaf and PrevLeaf. Insert and
 * Remove change decoded copies of pages, put them back through Store, which marks them dirty, and
 * then call Flush to write them out.
 */
#include "table/ndx_index.h"

#include "table/ndx_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tq::table {

namespace {

constexpr size_t kMaxDepth = 40;  // far beyond any real tree; stops a crafted chain

// Numbers lie in the pages low byte first, whatever the machine's own order: the bytes 04 03 02 01
// read as 0x01020304.
uint32_t GetU32(const uint8_t* p) {
  return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
uint32_t GetU16(const uint8_t* p) {
  return p[0] | (uint32_t{p[1]} << 8);
}
void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
}
void PutU16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

// An item is a child page number and a record number, 4 bytes each, then the key, rounded up to a
// multiple of 4. A key of 10 bytes gives 20, one of 8 gives 16.
size_t ItemLength(size_t keyLength) {
  return (keyLength + 8 + 3) / 4 * 4;
}

}  // namespace

void Index::Configure(const KeyExpression& key) {
  expression_ = key.text;
  numeric_ = key.numeric;
  keyLength_ = key.keyLength;
  itemLength_ = ItemLength(keyLength_);
  // The 8 bytes set aside are the key count at the front of a page and the child number that
  // follows a branch's last item, as n keys part n + 1 children.
  keysPerPage_ = (kPageSize - 8) / itemLength_;
}

// Cuts a long key and fills a short one with zero bytes. For a key length of 4, "ABCDE" becomes
// "ABCD" and "AB" gets two zero bytes. Searches need this, as the keys in the pages have the full
// length.
std::string Index::Padded(std::string_view key) const {
  std::string out(key.substr(0, keyLength_));
  out.resize(keyLength_, '\0');
  return out;
}

// The order of entries in the leaves: by key, and among equal keys by record number. Branch keys
// have no part in the second half, so they are compared by key alone.
int Index::CompareEntry(std::string_view key, uint32_t recno, std::string_view key2,
                        uint32_t recno2) const {
  const int c = Compare(key, key2);
  if (c != 0) return c;
  return recno < recno2 ? -1 : (recno > recno2 ? 1 : 0);
}

// Unpacks a page into a copy that Insert and Remove can change freely; nothing reaches the page
// until Store. A leaf gets as many record numbers as keys, a branch one child more than keys.
Index::Node Index::Decode(uint32_t page) const {
  const uint8_t* p = pages_[page].data();
  Node node;
  // The count is capped, so that a wrong one in the page cannot lead the loop past the page's end.
  const size_t n = std::min<size_t>(GetU32(p), keysPerPage_);
  // Page 0 is the header and never a child, so a zero in the first child field marks a leaf. An
  // empty leaf, all zeros, reads rightly too.
  node.leaf = GetU32(p + 4) == 0;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* item = p + 4 + i * itemLength_;
    node.keys.emplace_back(reinterpret_cast<const char*>(item + 8), keyLength_);
    if (node.leaf) {
      node.recnos.push_back(GetU32(item + 4));
    } else {
      node.children.push_back(GetU32(item));
    }
  }
  if (!node.leaf) node.children.push_back(GetU32(p + 4 + n * itemLength_));
  return node;
}

// Writes the node over the whole page. The node must hold no more than keysPerPage_ keys, which
// Insert sees to by splitting first. The zero fill matters: it leaves a leaf's child fields 0, by
// which IsLeaf knows it, and pads a short key.
void Index::Store(uint32_t page, const Node& node) {
  Page& p = pages_[page];
  p.fill(0);
  PutU32(p.data(), static_cast<uint32_t>(node.keys.size()));
  for (size_t i = 0; i < node.keys.size(); ++i) {
    uint8_t* item = p.data() + 4 + i * itemLength_;
    if (node.leaf) {
      PutU32(item + 4, node.recnos[i]);
    } else {
      PutU32(item, node.children[i]);
    }
    std::memcpy(item + 8, node.keys[i].data(), std::min(keyLength_, node.keys[i].size()));
  }
  if (!node.leaf) PutU32(p.data() + 4 + node.keys.size() * itemLength_, node.children.back());
  dirty_.insert(page);
}

// Adds a zeroed page at the end and returns its number. The header becomes dirty because it holds
// the page count; the new page itself is marked only by Store. The page array may move as it
// grows, so pointers and views into pages do not outlive this call.
uint32_t Index::Allocate() {
  pages_.emplace_back();
  pages_.back().fill(0);
  dirty_.insert(0);
  return static_cast<uint32_t>(pages_.size() - 1);
}

void Index::EncodeHeader() {
  EncodeHeaderInto(pages_[0].data(), static_cast<uint32_t>(pages_.size()));
}

// Lays out the header: root at 0, page count at 4, then as 16-bit numbers the key length at 12,
// keys per page at 14, numeric flag at 16 and item length at 18, the unique byte at 23 and the
// expression from 24 on. Open reads the same offsets, so the two must change together.
void Index::EncodeHeaderInto(uint8_t* p, uint32_t pageCount) const {
  std::memset(p, 0, kPageSize);
  PutU32(p, root_);
  PutU32(p + 4, pageCount);
  PutU16(p + 12, static_cast<uint32_t>(keyLength_));
  PutU16(p + 14, static_cast<uint32_t>(keysPerPage_));
  PutU16(p + 16, numeric_ ? 1 : 0);
  PutU16(p + 18, static_cast<uint32_t>(itemLength_));
  p[23] = unique_;
  // One byte is held back so that the expression always ends in a zero, without which Open refuses
  // the file. A longer text is cut.
  std::memcpy(p + 24, expression_.data(), std::min(expression_.size(), kPageSize - 24 - 1));
}

// Writes the dirty pages and forgets them. An index without a file has nothing to write and
// succeeds at once. A new root always comes with Allocate, which marks page 0, so the header
// written here names it.
bool Index::Flush() {
  if (dirty_.count(0) != 0) EncodeHeader();
  if (!file_) {
    dirty_.clear();
    return true;
  }
  // After one failed write the file may hold only part of a change, so later flushes start out as
  // failed and write nothing more.
  bool ok = intact_;
  // Pages before the header, so that the header never points at a page that
  // is not yet written.
  for (auto it = dirty_.upper_bound(0); ok && it != dirty_.end(); ++it) {
    ok = file_->WriteAt(uint64_t{*it} * kPageSize, pages_[*it].data(), kPageSize).ok();
    if (ok) ++pagesWritten_;
  }
  if (ok && dirty_.count(0) != 0) {
    ok = file_->WriteAt(0, pages_[0].data(), kPageSize).ok();
    if (ok) ++pagesWritten_;
  }
  dirty_.clear();
  if (!ok) intact_ = false;
  return ok;
}

// Goes through the subtree under `page` and describes the first fault in `error`. `lower` and
// `upper` are the keys that enclose it, both inclusive, with null for an open side. `seen` and
// `leafDepth` are shared by the whole walk, so that a page reached twice or a leaf at another
// depth is noticed across branches.
bool Index::Check(uint32_t page, size_t depth, const std::string_view* lower,
                  const std::string_view* upper, std::vector<bool>& seen, size_t& leafDepth,
                  const LeafVisit& eachLeaf, std::string& error) const {
  // This comes before any access to the page or to `seen`, since the number was read from the file
  // and may be anything.
  if (page == 0 || page >= pages_.size()) {
    error = "points outside itself (page " + std::to_string(page) + " of " +
            std::to_string(pages_.size()) + ")";
    return false;
  }
  auto where = [&] { return "page " + std::to_string(page); };
  if (seen[page]) {
    error = "reaches " + where() + " twice (a cycle or a shared page)";
    return false;
  }
  seen[page] = true;
  if (depth > kMaxDepth) {
    error = "is deeper than " + std::to_string(kMaxDepth) + " levels";
    return false;
  }
  const uint32_t n = GetU32(pages_[page].data());
  if (n > keysPerPage_) {
    error = "holds " + std::to_string(n) + " keys in " + where() + ", more than " +
            std::to_string(keysPerPage_);
    return false;
  }
  // Read in place: opening a large index decodes no page. Keys in order
  // lie within the bounds when the first and the last do, so a sound page
  // costs one comparison a key; a faulty one is gone through again key by
  // key for the first fault.
  const bool leaf = IsLeaf(page);
  bool sound = n == 0 || ((!lower || Compare(KeyAt(page, 0), *lower) >= 0) &&
                          (!upper || Compare(KeyAt(page, n - 1), *upper) <= 0));
  sound = sound && InOrder(page, n, leaf);
  // Entered only for a page already known to be faulty, to find out which message fits.
  for (size_t i = 0; !sound && i < n; ++i) {
    if (leaf != (ChildAt(page, i) == 0)) {
      error = "mixes leaf and branch items in " + where();
      return false;
    }
    const std::string_view k = KeyAt(page, i);
    if ((lower && Compare(k, *lower) < 0) || (upper && Compare(k, *upper) > 0)) {
      error = "has a key outside its bounds in " + where();
      return false;
    }
    if (i > 0) {
      const int c =
          leaf ? CompareEntry(KeyAt(page, i - 1), RecnoAt(page, i - 1), k, RecnoAt(page, i))
               : Compare(KeyAt(page, i - 1), k);
      // Branch keys may repeat, because a run of equal keys can fill several leaves. In a leaf two
      // equal keys need rising record numbers, so an equal pair is a fault.
      if (c > 0 || (leaf && c == 0)) {
        error = "has keys out of order in " + where();
        return false;
      }
    }
  }
  if (leaf) {
    // 0 stands for no leaf met yet; real depths start at 1, so the first leaf sets the measure for
    // the rest.
    if (leafDepth == 0) leafDepth = depth;
    if (leafDepth != depth) {
      error = "has leaves at different depths";
      return false;
    }
    // Called for each leaf in key order once that leaf has passed, while pages further right are
    // still unchecked. What the visitor gathers counts only if Open succeeds in the end.
    if (eachLeaf) eachLeaf(*this, page);
    return true;
  }
  // Each child lies between the keys on its two sides. With keys C and F, child 0 runs from the
  // outer lower bound to C, child 1 from C to F, child 2 from F to the outer upper bound.
  for (size_t i = 0; i <= n; ++i) {
    const std::string_view below = i > 0 ? KeyAt(page, i - 1) : std::string_view();
    const std::string_view above = i < n ? KeyAt(page, i) : std::string_view();
    const std::string_view* lo = i == 0 ? lower : &below;
    const std::string_view* hi = i < n ? &above : upper;
    if (!Check(ChildAt(page, i), depth + 1, lo, hi, seen, leafDepth, eachLeaf, error)) return false;
  }
  return true;
}

// The quick test behind Check: one pass that stops at the first fault without saying which. It
// also requires that the child field of every item is zero in a leaf and not zero in a branch. A
// page without keys passes.
bool Index::InOrder(uint32_t page, size_t n, bool leaf) const {
  const uint8_t* item = Item(page, 0);
  for (size_t i = 0; i < n; ++i, item += itemLength_) {
    if (leaf != (Little32(item) == 0)) return false;
    if (i == 0) continue;
    // Neighbours lie exactly one item length apart, so the pass compares them where they are.
    const uint8_t* before = item - itemLength_;
    const auto* a = reinterpret_cast<const char*>(before + 8);
    const auto* b = reinterpret_cast<const char*>(item + 8);
    const int c = numeric_ ? CompareKeys(true, {a, keyLength_}, {b, keyLength_})
                           : CompareKeyBytes(a, b, keyLength_);
    if (c > 0 || (c == 0 && leaf && Little32(before + 4) >= Little32(item + 4))) return false;
  }
  return true;
}

// Reads the header, tests each of its numbers before using it, then loads all pages at once and
// checks the tree from the root. Any failure returns a message that starts with the index's name,
// and no index.
Result<Index> Index::Open(Env& env, std::string_view name, bool writable,
                          const LeafVisit& eachLeaf) {
  const std::string n(name);
  auto fail = [&](const std::string& why) { return Result<Index>::Failure(n + " " + why); };
  std::unique_ptr<File> file = env.Open(name, writable);
  if (!file) return Result<Index>::Failure(WhyNotOpened(env, name, false));
  const uint64_t size = file->Size().value_or(0);
  // The least index has two pages, the header and a root.
  if (size < 2 * kPageSize)
    return fail("is too short for an index (" + std::to_string(size) + " bytes)");
  Index index;
  Page header;
  if (file->ReadAt(0, header.data(), kPageSize).value_or(0) != kPageSize)
    return fail("cannot be read");
  const uint32_t root = GetU32(header.data());
  const uint32_t pages = GetU32(header.data() + 4);
  const uint32_t keyLength = GetU16(header.data() + 12);
  const uint32_t keysPerPage = GetU16(header.data() + 14);
  const uint32_t keyType = GetU16(header.data() + 16);
  const uint32_t itemLength = GetU16(header.data() + 18);
  if (keyLength < 1 || keyLength > 100)
    return fail("has the key length " + std::to_string(keyLength));
  if (itemLength != ItemLength(keyLength))
    return fail("has the item length " + std::to_string(itemLength) + " for keys of " +
                std::to_string(keyLength) + " bytes");
  // With a single key to a page, splitting a branch (two keys, h = 1) would leave its right half
  // without any key.
  if (keysPerPage < 2 || keysPerPage > (kPageSize - 8) / itemLength)
    return fail("has " + std::to_string(keysPerPage) + " keys per page");
  if (keyType > 1 || (keyType == 1 && keyLength != 8))
    return fail("has the key type " + std::to_string(keyType));
  if (pages < 2) return fail("counts " + std::to_string(pages) + " pages");
  // Multiplied in 64 bits, since a page count near the 32-bit limit would otherwise wrap and pass.
  // Bytes after the counted pages are allowed and not read.
  if (uint64_t{pages} * kPageSize > size)
    return fail("is truncated: its header counts " + std::to_string(pages) +
                " pages, the file holds " + std::to_string(size / kPageSize));
  if (root < 1 || root >= pages)
    return fail("has its root at page " + std::to_string(root) + " of " + std::to_string(pages));
  const auto* text = reinterpret_cast<const char*>(header.data() + 24);
  // The search for the closing zero stops at the end of the page. Reaching that end means there is
  // none, and the text cannot be taken as an expression.
  const size_t textLength = strnlen(text, kPageSize - 24);
  if (textLength == kPageSize - 24 || textLength == 0) return fail("has no key expression");

  index.expression_.assign(text, textLength);
  index.numeric_ = keyType == 1;
  index.keyLength_ = keyLength;
  index.itemLength_ = itemLength;
  index.keysPerPage_ = keysPerPage;
  index.unique_ = header[23];
  index.root_ = root;
  index.pages_.resize(pages);
  // Straight into the pages, which lie side by side as in the file: no
  // second copy of the whole file while it opens.
  static_assert(sizeof(Page) == kPageSize);
  if (file->ReadAt(0, index.pages_.data(), size_t{pages} * kPageSize).value_or(0) !=
      size_t{pages} * kPageSize)
    return fail("cannot be read");

  std::vector<bool> seen(pages, false);
  size_t leafDepth = 0;
  std::string error;
  if (!index.Check(root, 1, nullptr, nullptr, seen, leafDepth, eachLeaf, error)) return fail(error);
  // Only an index opened for writing keeps its file. Otherwise the file goes when Open returns,
  // and reading goes on from the pages in memory.
  if (writable) index.file_ = std::move(file);
  return index;
}

namespace {

template <typename Less>
void SortWith(std::vector<IndexEntry>& entries, Less less) {
  // A packed table comes in key order already.
  if (!std::is_sorted(entries.begin(), entries.end(), less))
    std::sort(entries.begin(), entries.end(), less);
}

// Orders by key and then record number, as CompareEntry does in the leaves. The kind of key is
// chosen once out here, not again at each comparison.
void SortEntries(std::vector<IndexEntry>& entries, bool numeric) {
  if (numeric) {
    SortWith(entries, [](const IndexEntry& a, const IndexEntry& b) {
      const int c = CompareKeys(true, a.key, b.key);
      return c != 0 ? c < 0 : a.recno < b.recno;
    });
    return;
  }
  // Character keys compare byte by byte, as CompareKeys does, but inline.
  SortWith(entries, [](const IndexEntry& a, const IndexEntry& b) {
    const int c = a.key.compare(b.key);
    return c != 0 ? c < 0 : a.recno < b.recno;
  });
}

}  // namespace

// Sorted first, because the writer is handed the entries one by one in their final order. Without
// a file the result lives in memory alone, and Flush on it writes nothing.
Index Index::BuildInMemory(const KeyExpression& key, std::vector<IndexEntry> entries) {
  SortEntries(entries, key.numeric);
  IndexWriter writer(key, entries.size(), nullptr, true);
  for (const IndexEntry& e : entries) writer.Put(e.key, e.recno);
  writer.Finish();
  return writer.Take();
}

Result<Index> Index::Build(Env& env, std::string_view name, const KeyExpression& key,
                           std::vector<IndexEntry> entries) {
  SortEntries(entries, key.numeric);
  const std::string temporary = TemporaryName(name);
  std::unique_ptr<File> file = env.Create(temporary);
  if (!file) return Result<Index>::Failure(temporary + " cannot be created");
  IndexWriter writer(key, entries.size(), std::move(file), true);
  bool ok = true;
  // After the first failure the remaining entries are skipped, and so is Finish.
  for (const IndexEntry& e : entries) ok = ok && writer.Put(e.key, e.recno);
  ok = ok && writer.Finish();
  // Taken even after a failure, since the index now owns the file that has to be let go below.
  Index index = writer.Take();
  std::string error;
  if (!ok) {
    // The file is let go before its name is removed, as some systems refuse to delete a file that
    // is open.
    index.file_.reset();
    env.Remove(temporary);
    return Result<Index>::Failure(std::string(name) + " cannot be written");
  }
  if (!index.Install(env, name, error)) return Result<Index>::Failure(error);
  return index;
}

// Moves the finished temporary file to its real name. On failure the index loses its file, the
// temporary is removed and `error` is set; a file already under `name` is not removed here.
bool Index::Install(Env& env, std::string_view name, std::string& error) {
  const std::string temporary = TemporaryName(name);
  // The order matters: synced before renamed, so that the real name does not come to stand for
  // contents that have not reached the disk.
  if (file_ && file_->Sync() && env.Rename(temporary, name)) {
    pagesWritten_ = pages_.size();
    return true;
  }
  file_.reset();
  env.Remove(temporary);
  error = std::string(name) + " cannot be written";
  return false;
}

// Goes down by first children only, as leaves all lie at one depth in a checked tree. A lone leaf
// counts 1.
size_t Index::Depth() const {
  size_t depth = 1;
  uint32_t page = root_;
  while (depth <= kMaxDepth && !IsLeaf(page)) {
    page = ChildAt(page, 0);
    ++depth;
  }
  return depth;
}

// Visits the children from left to right, so the entries come out in key order. Every key is
// copied on the way; where the record numbers are enough, VisitRecnos does without that.
void Index::Collect(uint32_t page, std::vector<IndexEntry>& out) const {
  const Node node = Decode(page);
  if (node.leaf) {
    for (size_t i = 0; i < node.keys.size(); ++i) out.push_back({node.keys[i], node.recnos[i]});
    return;
  }
  for (uint32_t child : node.children) Collect(child, out);
}

// Reads the numbers straight from the page bytes and decodes nothing. The visitor must not change
// the index, since `p` points into a page that an insertion could move.
void Index::VisitRecnos(uint32_t page, size_t depth,
                        const std::function<void(uint32_t)>& visit) const {
  const uint8_t* p = pages_[page].data();
  const size_t n = std::min<size_t>(GetU32(p), keysPerPage_);
  if (GetU32(p + 4) == 0 || depth > kMaxDepth) {
    for (size_t i = 0; i < n; ++i) visit(GetU32(p + 4 + i * itemLength_ + 4));
    return;
  }
  // At i = n this reads the child number that stands alone after the last item.
  for (size_t i = 0; i <= n; ++i) VisitRecnos(GetU32(p + 4 + i * itemLength_), depth + 1, visit);
}

void Index::ForEachRecno(const std::function<void(uint32_t)>& visit) const {
  VisitRecnos(root_, 1, visit);
}

void Index::CollectLeaves(uint32_t page, size_t depth, std::vector<uint32_t>& out) const {
  if (IsLeaf(page) || depth > kMaxDepth) {
    out.push_back(page);
    return;
  }
  const size_t n = KeyCount(page);
  for (size_t i = 0; i <= n; ++i) CollectLeaves(ChildAt(page, i), depth + 1, out);
}

std::vector<uint32_t> Index::LeavesInOrder() const {
  std::vector<uint32_t> leaves;
  CollectLeaves(root_, 1, leaves);
  return leaves;
}

std::vector<IndexEntry> Index::Entries() const {
  std::vector<IndexEntry> out;
  Collect(root_, out);
  return out;
}

bool Index::IsLeaf(uint32_t page) const {
  return GetU32(pages_[page].data() + 4) == 0;
}

uint32_t Index::ChildAt(uint32_t page, size_t i) const {
  return GetU32(Item(page, i));
}

// Finds the place of (key, recno): a step for each level, ending in the first leaf slot not below
// it. The slot may be one past the last entry. Insert uses it as it is, while readers go through
// Normalise. `path` is passed in so that a cursor can use its own again.
void Index::FindPathInto(std::string_view key, uint32_t recno, Path& path) const {
  path.clear();
  // The first slot not below what is sought; pages are in order (Open checks
  // them), so a binary search finds it.
  auto firstNotBelow = [&](uint32_t page, bool leaf) {
    size_t lo = 0;
    size_t hi = KeyCount(page);
    while (lo < hi) {
      // Written as a distance from `lo`, so the sum cannot overflow. At the end everything before
      // `lo` is below what is sought and nothing from `lo` on is.
      const size_t mid = lo + (hi - lo) / 2;
      const int c = leaf ? CompareEntry(KeyAt(page, mid), RecnoAt(page, mid), key, recno)
                         : Compare(KeyAt(page, mid), key);
      if (c < 0) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    return lo;
  };
  uint32_t page = root_;
  while (!IsLeaf(page) && path.size() <= kMaxDepth) {
    // The child left of the first branch key not below `key`. This fits the way Insert splits a
    // leaf: the key sent up is the last one of the left half, so an equal key is still found on
    // the left.
    const size_t i = firstNotBelow(page, false);
    path.push_back({page, i});
    page = ChildAt(page, i);
  }
  path.push_back({page, firstNotBelow(page, true)});
  // Equal keys may run on into the following leaves.
  while (path.back().index >= KeyCount(path.back().page)) {
    Path next = path;
    bool found = false;
    while (NextLeaf(next)) {
      const uint32_t candidate = next.back().page;
      if (KeyCount(candidate) == 0) continue;
      // Branch keys have no record numbers, so the descent may stop a leaf too early. For (C, 9)
      // it can end past (C, 5) while the next leaf begins with (C, 6); only then does the path
      // move on, and the test is repeated there.
      found = CompareEntry(KeyAt(candidate, 0), RecnoAt(candidate, 0), key, recno) < 0;
      break;
    }
    if (!found) break;
    next.back().index = firstNotBelow(next.back().page, true);
    path = std::move(next);
  }
}

Index::Path Index::FindPath(std::string_view key, uint32_t recno) const {
  Path path;
  FindPathInto(key, recno, path);
  return path;
}

// Looks upward from the leaf's parent for a branch that can step right, cuts the path there and
// fills it again with first children. Nothing is altered before such a branch is found, so false
// leaves the path as it was.
bool Index::NextLeaf(Path& path) const {
  for (size_t level = path.size() - 1; level-- > 0;) {
    if (path[level].index < KeyCount(path[level].page)) {
      ++path[level].index;
      path.resize(level + 1);
      uint32_t page = ChildAt(path[level].page, path[level].index);
      while (true) {
        path.push_back({page, 0});
        if (IsLeaf(page) || path.size() > kMaxDepth) return true;
        page = ChildAt(page, 0);
      }
    }
  }
  return false;
}

// Like NextLeaf to the other side, going down by last children. The leaf's index ends up at its
// key count, not at an entry, and callers step back by one from there.
bool Index::PrevLeaf(Path& path) const {
  for (size_t level = path.size() - 1; level-- > 0;) {
    if (path[level].index > 0) {
      --path[level].index;
      path.resize(level + 1);
      uint32_t page = ChildAt(path[level].page, path[level].index);
      while (true) {
        const size_t n = KeyCount(page);
        if (IsLeaf(page) || path.size() > kMaxDepth) {
          path.push_back({page, n});
          return true;
        }
        path.push_back({page, n});
        page = ChildAt(page, n);
      }
    }
  }
  return false;
}

// Needed after each search before the slot is read, as the path may end past its leaf. Leaves
// without entries are passed over; false means that the end of the index was reached.
bool Index::Normalise(Path& path) const {
  while (path.back().index >= KeyCount(path.back().page))
    if (!NextLeaf(path)) return false;
  return true;
}

// Returns copies of key and number, so the result stays good when the index changes. A position
// past the leaf's end gives nothing.
std::optional<IndexEntry> Index::EntryAt(const Path& path) const {
  const Step& at = path.back();
  if (at.index >= KeyCount(at.page)) return std::nullopt;
  return IndexEntry{std::string(KeyAt(at.page, at.index)), RecnoAt(at.page, at.index)};
}

// The entry just before the position. At slot 0 it goes on to earlier leaves, and past empty ones,
// until there is an entry to step onto.
std::optional<IndexEntry> Index::StepBack(Path path) const {
  while (path.back().index == 0)
    if (!PrevLeaf(path)) return std::nullopt;
  --path.back().index;
  return EntryAt(path);
}

std::optional<IndexEntry> Index::First() const {
  Cursor cursor(*this);
  if (!cursor.First()) return std::nullopt;
  return cursor.entry();
}

std::optional<IndexEntry> Index::Last() const {
  Cursor cursor(*this);
  if (!cursor.Last()) return std::nullopt;
  return cursor.entry();
}

std::optional<IndexEntry> Index::After(const IndexEntry& entry) const {
  if (entry.recno == 0xFFFFFFFFu) return std::nullopt;
  Path path = FindPath(Padded(entry.key), entry.recno + 1);
  if (!Normalise(path)) return std::nullopt;
  return EntryAt(path);
}

// The search stops at the first slot not below the entry, so the one before it is the answer
// whether or not the entry itself is there.
std::optional<IndexEntry> Index::Before(const IndexEntry& entry) const {
  return StepBack(FindPath(Padded(entry.key), entry.recno));
}

std::optional<IndexEntry> Index::LowerBound(std::string_view key) const {
  // With record number 0 the search lands before all entries of this key, at the first of them if
  // there are several.
  Path path = FindPath(Padded(key), 0);
  if (!Normalise(path)) return std::nullopt;
  return EntryAt(path);
}

bool Index::Contains(std::string_view key, uint32_t recno) const {
  std::string padded;
  // `key` is made to view `padded`, which therefore has to live as long as the search does. A key
  // of the right length is used without a copy.
  if (key.size() != keyLength_) key = padded = Padded(key);
  Cursor cursor(*this);
  // Seek also succeeds on the next greater entry, so both the number and the key have to be
  // compared.
  return cursor.Seek(key, recno) && cursor.recno() == recno && Compare(cursor.key(), key) == 0;
}

// Notes whether the cursor stands on an entry, and at which change count its path was made. Insert
// and Remove raise that count, since they may shift slots or split pages under the path.
bool Index::Cursor::Settle(bool found) {
  on_ = found;
  changes_ = index_->changes_;
  return found;
}

bool Index::Cursor::First() {
  if (!index_) return false;
  path_.clear();
  uint32_t page = index_->root_;
  while (true) {
    path_.push_back({page, 0});
    if (index_->IsLeaf(page) || path_.size() > kMaxDepth) break;
    page = index_->ChildAt(page, 0);
  }
  return Settle(index_->Normalise(path_));
}

bool Index::Cursor::Last() {
  if (!index_) return false;
  path_.clear();
  uint32_t page = index_->root_;
  while (true) {
    const size_t n = index_->KeyCount(page);
    path_.push_back({page, n});
    if (index_->IsLeaf(page) || path_.size() > kMaxDepth) break;
    page = index_->ChildAt(page, n);
  }
  // Passes over empty leaves at the right end. When every leaf is empty, the cursor is settled on
  // nothing.
  while (path_.back().index == 0)
    if (!index_->PrevLeaf(path_)) return Settle(false);
  --path_.back().index;
  return Settle(true);
}

// Places the cursor on the first entry not below (key, recno), so true does not mean an exact
// match. False means that all entries are lower.
bool Index::Cursor::Seek(std::string_view key, uint32_t recno) {
  if (!index_) return false;
  std::string padded;
  if (key.size() != index_->keyLength_) key = padded = index_->Padded(key);
  index_->FindPathInto(key, recno, path_);
  return Settle(index_->Normalise(path_));
}

// Within a leaf only the slot moves. At the leaf's end a copy of the path is advanced, so that a
// call on the last entry returns false and leaves the cursor there.
bool Index::Cursor::Next() {
  if (!valid()) return false;
  Step& at = path_.back();
  if (at.index + 1 < index_->KeyCount(at.page)) {
    ++at.index;
    return true;
  }
  // Into the next leaf: the one step that climbs the path.
  Path next = path_;
  ++next.back().index;
  if (!index_->Normalise(next)) return false;
  path_ = std::move(next);
  return true;
}

bool Index::Cursor::Previous() {
  if (!valid()) return false;
  if (path_.back().index > 0) {
    --path_.back().index;
    return true;
  }
  Path previous = path_;
  while (previous.back().index == 0)
    if (!index_->PrevLeaf(previous)) return false;
  --previous.back().index;
  path_ = std::move(previous);
  return true;
}

uint32_t Index::Cursor::recno() const {
  return index_->RecnoAt(path_.back().page, path_.back().index);
}

// The result is a view and not a copy; use it or copy it before the index is changed.
std::string_view Index::Cursor::key() const {
  return index_->KeyAt(path_.back().page, path_.back().index);
}

// Adds an entry at its place in the order and returns whether the pages were written. The pair
// must not be present yet: nothing here looks for it, and Check refuses a leaf that holds a pair
// twice.
bool Index::Insert(const IndexEntry& entry) {
  ++changes_;
  const std::string key = Padded(entry.key);
  Path path = FindPath(key, entry.recno);
  Node node = Decode(path.back().page);
  const size_t pos = path.back().index;
  bool rightmost = true;
  // Tells whether the leaf is the last of the tree: every branch on the path must have been left
  // by its last child, whose index equals the key count.
  for (size_t l = 0; l + 1 < path.size(); ++l)
    rightmost = rightmost && path[l].index == Decode(path[l].page).keys.size();
  node.keys.insert(node.keys.begin() + static_cast<std::ptrdiff_t>(pos), key);
  node.recnos.insert(node.recnos.begin() + static_cast<std::ptrdiff_t>(pos), entry.recno);
  size_t level = path.size() - 1;
  uint32_t page = path[level].page;
  while (node.keys.size() > keysPerPage_) {
    Node left;
    Node right;
    left.leaf = right.leaf = node.leaf;
    std::string up;
    const size_t count = node.keys.size();
    if (node.leaf) {
      // Appending at the far right end keeps the left page full, so that
      // records added in key order do not leave half-empty pages behind.
      size_t h = (count + 1) / 2;
      // A leaf with room for 4 that gets a fifth key is split 3 and 2. If that key came last in
      // the last leaf the split is 4 and 1, leaving the right page room for what follows.
      if (rightmost && level == path.size() - 1 && pos == count - 1) h = count - 1;
      left.keys.assign(node.keys.begin(), node.keys.begin() + static_cast<std::ptrdiff_t>(h));
      left.recnos.assign(node.recnos.begin(), node.recnos.begin() + static_cast<std::ptrdiff_t>(h));
      right.keys.assign(node.keys.begin() + static_cast<std::ptrdiff_t>(h), node.keys.end());
      right.recnos.assign(node.recnos.begin() + static_cast<std::ptrdiff_t>(h), node.recnos.end());
      up = left.keys.back();
    } else {
      // Unlike in a leaf, the middle key leaves the level altogether. Of 5 keys, 0 and 1 stay left
      // with children 0 to 2, key 2 goes up, and 3 and 4 go right with children 3 to 5.
      const size_t h = count / 2;
      left.keys.assign(node.keys.begin(), node.keys.begin() + static_cast<std::ptrdiff_t>(h));
      left.children.assign(node.children.begin(),
                           node.children.begin() + static_cast<std::ptrdiff_t>(h + 1));
      up = node.keys[h];
      right.keys.assign(node.keys.begin() + static_cast<std::ptrdiff_t>(h + 1), node.keys.end());
      right.children.assign(node.children.begin() + static_cast<std::ptrdiff_t>(h + 1),
                            node.children.end());
    }
    // The left half keeps the old page, so the parent's link to it holds and only the new page has
    // to be linked in.
    const uint32_t fresh = Allocate();
    Store(page, left);
    Store(fresh, right);
    // The root itself was split: a new root with one key and two children goes on top. The tree
    // grows only here, which puts every leaf one level deeper at once and keeps their depths
    // equal.
    if (level == 0) {
      Node root;
      root.leaf = false;
      root.keys = {up};
      root.children = {page, fresh};
      root_ = Allocate();
      Store(root_, root);
      return Flush();
    }
    --level;
    const size_t index = path[level].index;
    page = path[level].page;
    node = Decode(page);
    // If child 1 of keys C, F was split and D came up, the keys become C, D, F and the new page
    // child 2. The parent may now be too full in turn, which the loop tests next.
    node.keys.insert(node.keys.begin() + static_cast<std::ptrdiff_t>(index), up);
    node.children.insert(node.children.begin() + static_cast<std::ptrdiff_t>(index + 1), fresh);
  }
  Store(page, node);
  return Flush();
}

// Takes out the one entry that matches in key and number. Pages are never merged: a leaf that is
// merely thin stays as it is, and only an emptied one may be unhooked from its parent.
bool Index::Remove(const IndexEntry& entry) {
  ++changes_;
  Path path = FindPath(Padded(entry.key), entry.recno);
  if (!Normalise(path)) return false;
  Node leaf = Decode(path.back().page);
  const size_t pos = path.back().index;
  if (Compare(leaf.keys[pos], Padded(entry.key)) != 0 || leaf.recnos[pos] != entry.recno)
    return false;
  leaf.keys.erase(leaf.keys.begin() + static_cast<std::ptrdiff_t>(pos));
  leaf.recnos.erase(leaf.recnos.begin() + static_cast<std::ptrdiff_t>(pos));
  if (leaf.keys.empty() && path.size() > 1) {
    // Unhook the empty leaf when its parent can spare a child.
    const Step& up = path[path.size() - 2];
    Node parent = Decode(up.page);
    if (!parent.keys.empty()) {
      parent.children.erase(parent.children.begin() + static_cast<std::ptrdiff_t>(up.index));
      // The child goes together with the key on its right, or for the last child the key on its
      // left. With keys C, F, dropping child 1 removes key 1, and dropping child 2 also removes
      // key 1.
      const size_t key = up.index < parent.keys.size() ? up.index : up.index - 1;
      parent.keys.erase(parent.keys.begin() + static_cast<std::ptrdiff_t>(key));
      Store(up.page, parent);
      return Flush();
    }
  }
  // An emptied leaf is stored empty when it is the root or its parent has no key left to give up.
  // Searches cope, because Normalise and StepBack pass over such leaves.
  Store(path.back().page, leaf);
  return Flush();
}

}  // namespace tq::table
