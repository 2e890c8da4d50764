// Changes to an open index: an entry inserted (the pages that overflow split,
// the tree grown at the root) or removed (an emptied leaf unhooked).
#include "table/ndx_index.h"

#include <algorithm>

namespace tq::table {

// Puts the entry into its leaf, then splits upward from there for as long as a page holds one key
// too many. Each split hands the parent a key and a new page.
bool Index::Insert(const IndexEntry& entry) {
  if (file_ && !writable_) return false;  // opened for reading only
  ++changes_;
  const std::string key = Padded(entry.key);
  Path path = FindPath(key, entry.recno);
  Node node = Decode(path.back().page);
  const size_t pos = path.back().index;
  bool rightmost = true;
  // Stays true when the last child was taken at every branch, that is, when the leaf is the last
  // one of the tree.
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
      // With room for 4 keys, the fifth splits a leaf 3 and 2; appended at the far right it splits
      // 4 and 1.
      if (rightmost && level == path.size() - 1 && pos == count - 1) h = count - 1;
      left.keys.assign(node.keys.begin(), node.keys.begin() + static_cast<std::ptrdiff_t>(h));
      left.recnos.assign(node.recnos.begin(), node.recnos.begin() + static_cast<std::ptrdiff_t>(h));
      right.keys.assign(node.keys.begin() + static_cast<std::ptrdiff_t>(h), node.keys.end());
      right.recnos.assign(node.recnos.begin() + static_cast<std::ptrdiff_t>(h), node.recnos.end());
      up = left.keys.back();
    } else {
      // The middle key moves up and stays in neither half. Five keys and six children give two
      // keys and three children on each side, with key 2 going up.
      const size_t h = count / 2;
      left.keys.assign(node.keys.begin(), node.keys.begin() + static_cast<std::ptrdiff_t>(h));
      left.children.assign(node.children.begin(),
                           node.children.begin() + static_cast<std::ptrdiff_t>(h + 1));
      up = node.keys[h];
      right.keys.assign(node.keys.begin() + static_cast<std::ptrdiff_t>(h + 1), node.keys.end());
      right.children.assign(node.children.begin() + static_cast<std::ptrdiff_t>(h + 1),
                            node.children.end());
    }
    const uint32_t fresh = Allocate();
    Store(page, left);
    Store(fresh, right);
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
    // The left half kept its page number, so the parent needs only the new key at `index` and the
    // new page right after the old one.
    node.keys.insert(node.keys.begin() + static_cast<std::ptrdiff_t>(index), up);
    node.children.insert(node.children.begin() + static_cast<std::ptrdiff_t>(index + 1), fresh);
  }
  Store(page, node);
  return Flush();
}

// Only an exact match of key and record number is removed; anything else returns false with the
// pages untouched.
bool Index::Remove(const IndexEntry& entry) {
  if (file_ && !writable_) return false;  // opened for reading only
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
      // The key that goes is the one right of the child, or the last key for the last child. With
      // keys C, F and children p, q, r, dropping q takes F, and so does dropping r.
      const size_t key = up.index < parent.keys.size() ? up.index : up.index - 1;
      parent.keys.erase(parent.keys.begin() + static_cast<std::ptrdiff_t>(key));
      Store(up.page, parent);
      return Flush();
    }
  }
  // Branch keys are not adjusted when an entry goes: they are bounds for the search, and hold as
  // such even when no entry has that key any more.
  Store(path.back().page, leaf);
  return Flush();
}

}  // namespace tq::table
