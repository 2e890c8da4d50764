// Search and navigation in an index: the paths from the root to a leaf
// slot, the cursor that keeps one, and the walks of every entry in key order.
#include "table/ndx_index.h"

#include <algorithm>

#include "table/coding.h"

namespace tq::table {

// Follows only the first child of each branch, which is enough because Check refuses a tree whose
// leaves lie at different depths. A root that is itself a leaf gives 1.
size_t Index::Depth() const {
  size_t depth = 1;
  uint32_t page = root_;
  while (depth <= kMaxDepth && !IsLeaf(page)) {
    page = ChildAt(page, 0);
    ++depth;
  }
  return depth;
}

void Index::Collect(uint32_t page, std::vector<IndexEntry>& out) const {
  const Node node = Decode(page);
  if (node.leaf) {
    for (size_t i = 0; i < node.keys.size(); ++i) out.push_back({node.keys[i], node.recnos[i]});
    return;
  }
  for (uint32_t child : node.children) Collect(child, out);
}

void Index::VisitRecnos(uint32_t page, size_t depth,
                        const std::function<void(uint32_t)>& visit) const {
  // Each item looked up anew: the walk below (or the visit) may have read
  // enough other pages for this one to leave the cache.
  const size_t n = KeyCount(page);
  if (IsLeaf(page) || depth > kMaxDepth) {
    for (size_t i = 0; i < n; ++i) visit(RecnoAt(page, i));
    return;
  }
  // A branch with n keys has n + 1 children, so the last index is n itself.
  for (size_t i = 0; i <= n; ++i) VisitRecnos(ChildAt(page, i), depth + 1, visit);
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

// Leaves in `path` one step per level: in a branch the index of the child taken, in the leaf the
// first slot not below (key, recno). That slot may be one past the last entry, which suits Insert;
// readers call Normalise first. Callers pass `key` already padded to the full length.
void Index::FindPathInto(std::string_view key, uint32_t recno, Path& path) const {
  path.clear();
  // The first slot not below what is sought; pages are in order (Open checks
  // them), so a binary search finds it.
  auto firstNotBelow = [&](uint32_t page, bool leaf) {
    size_t lo = 0;
    size_t hi = KeyCount(page);
    while (lo < hi) {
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
    // A branch key equal to the sought key sends the search to the child on its left. With branch
    // keys C and F, C goes to child 0, D to child 1 and G to child 2.
    const size_t i = firstNotBelow(page, false);
    path.push_back({page, i});
    page = ChildAt(page, i);
  }
  path.push_back({page, firstNotBelow(page, true)});
  // Equal keys may run on into the following leaves.
  while (path.back().index >= KeyCount(path.back().page)) {
    // Tried on a copy, so that `path` stays at the end of its leaf when the next one starts too
    // high. Seeking (C, 9) from a leaf that ends at (C, 5) moves on if the next starts at (C, 6),
    // but not if it starts at (C, 12).
    Path next = path;
    bool found = false;
    while (NextLeaf(next)) {
      const uint32_t candidate = next.back().page;
      if (KeyCount(candidate) == 0) continue;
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

// Climbs from the leaf's parent to the lowest branch that has a child further right, steps there
// and goes down by first children. When there is none, as with a root that is a leaf, the path is
// left unchanged.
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

// The mirror of NextLeaf, but it stops one past the leaf's last entry: the caller must still take
// one off the index, and has to go on when the leaf is empty and the index is 0.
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

// Turns a position past the end of a leaf into the first entry after it. It loops because Remove
// can leave an empty leaf in the tree. False means that no entry follows.
bool Index::Normalise(Path& path) const {
  while (path.back().index >= KeyCount(path.back().page))
    if (!NextLeaf(path)) return false;
  return true;
}

std::optional<IndexEntry> Index::EntryAt(const Path& path) const {
  const Step& at = path.back();
  if (at.index >= KeyCount(at.page)) return std::nullopt;
  return IndexEntry{std::string(KeyAt(at.page, at.index)), RecnoAt(at.page, at.index)};
}

// Takes the path by value, since it moves it. The entry returned is the one just before the
// position, be it in this leaf or an earlier one.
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

// Seeks (key, recno + 1), the least pair above the entry, so the entry itself need not be in the
// index: after (K, 4) the search starts at (K, 5).
std::optional<IndexEntry> Index::After(const IndexEntry& entry) const {
  if (entry.recno == 0xFFFFFFFFu) return std::nullopt;
  Path path = FindPath(Padded(entry.key), entry.recno + 1);
  if (!Normalise(path)) return std::nullopt;
  return EntryAt(path);
}

std::optional<IndexEntry> Index::Before(const IndexEntry& entry) const {
  return StepBack(FindPath(Padded(entry.key), entry.recno));
}

// Record number 0 sorts no later than any other, so this finds the first of several equal keys, or
// else the first greater key.
std::optional<IndexEntry> Index::LowerBound(std::string_view key) const {
  Path path = FindPath(Padded(key), 0);
  if (!Normalise(path)) return std::nullopt;
  return EntryAt(path);
}

bool Index::Contains(std::string_view key, uint32_t recno) const {
  std::string padded;
  if (key.size() != keyLength_) key = padded = Padded(key);
  Cursor cursor(*this);
  return cursor.Seek(key, recno) && cursor.recno() == recno && Compare(cursor.key(), key) == 0;
}

// Every placing of the cursor ends here. The count noted is the one that Insert and Remove raise,
// so it tells which state of the tree the path belongs to.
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
  while (path_.back().index == 0)
    if (!index_->PrevLeaf(path_)) return Settle(false);
  --path_.back().index;
  return Settle(true);
}

bool Index::Cursor::Seek(std::string_view key, uint32_t recno) {
  if (!index_) return false;
  std::string padded;
  if (key.size() != index_->keyLength_) key = padded = index_->Padded(key);
  index_->FindPathInto(key, recno, path_);
  return Settle(index_->Normalise(path_));
}

bool Index::Cursor::Next() {
  if (!valid()) return false;
  Step& at = path_.back();
  if (at.index + 1 < index_->KeyCount(at.page)) {
    ++at.index;
    return true;
  }
  // Into the next leaf: the one step that climbs the path.
  Path next = path_;
  // Moved on a copy: at the last entry of the index Next returns false and the cursor keeps its
  // place.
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

std::string_view Index::Cursor::key() const {
  return index_->KeyAt(path_.back().page, path_.back().index);
}

}  // namespace tq::table
