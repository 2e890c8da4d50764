// The NDX page codec: a page decoded into a node and stored back, the
// header encoded, the pages changed written out, header last.
#include "table/ndx_index.h"

#include <algorithm>
#include <cstring>

#include "table/coding.h"

namespace tq::table {

// The 8 bytes taken off a page are the key count at its start and the extra child number after an
// interior page's last item.
void Index::Configure(const KeyExpression& key) {
  expression_ = key.text;
  numeric_ = key.numeric;
  keyLength_ = key.keyLength;
  itemLength_ = ItemLength(keyLength_);
  keysPerPage_ = (kPageSize - 8) / itemLength_;
}

std::string Index::Padded(std::string_view key) const {
  std::string out(key.substr(0, keyLength_));
  out.resize(keyLength_, '\0');
  return out;
}

// Equal keys are ordered by record number, so duplicates still have one definite place.
int Index::CompareEntry(std::string_view key, uint32_t recno, std::string_view key2,
                        uint32_t recno2) const {
  const int c = Compare(key, key2);
  if (c != 0) return c;
  return recno < recno2 ? -1 : (recno > recno2 ? 1 : 0);
}

Index::Node Index::Decode(uint32_t page) const {
  const uint8_t* p = PageData(page);
  Node node;
  // The count is held to keysPerPage_, so a damaged one cannot carry the loop beyond the page.
  const size_t n = std::min<size_t>(GetU32(p), keysPerPage_);
  // Page 0 is the header and no page's child, so a zero first child number marks a leaf; a page of
  // zeros decodes as an empty one.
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

void Index::Store(uint32_t page, const Node& node) {
  uint8_t* p = PageToChange(page);
  // Clearing leaves a leaf's first child number at 0, by which Decode and IsLeaf know it, and pads
  // short keys with 00h. The node must hold at most keysPerPage_ keys.
  std::memset(p, 0, kPageSize);
  PutU32(p, static_cast<uint32_t>(node.keys.size()));
  for (size_t i = 0; i < node.keys.size(); ++i) {
    uint8_t* item = p + 4 + i * itemLength_;
    if (node.leaf) {
      PutU32(item + 4, node.recnos[i]);
    } else {
      PutU32(item, node.children[i]);
    }
    std::memcpy(item + 8, node.keys[i].data(), std::min(keyLength_, node.keys[i].size()));
  }
  if (!node.leaf) PutU32(p + 4 + node.keys.size() * itemLength_, node.children.back());
  dirty_.insert(page);
}

uint8_t* Index::PageToChange(uint32_t page) {
  if (!file_) return resident_[page].data();
  // Without the pin the cache could give the block up before Flush and lose the change. Adding the
  // page to dirty_ is left to the caller.
  cache_.Pin(*file_, page);
  return cache_.Get(*file_, page);
}

uint32_t Index::Allocate() {
  const uint32_t page = pageCount_++;
  if (!file_) resident_.emplace_back();
  std::memset(PageToChange(page), 0, kPageSize);
  // The header's page count has changed; the new page itself is marked once Store fills it.
  dirty_.insert(0);
  return page;
}

void Index::EncodeHeader() {
  EncodeHeaderInto(PageToChange(0), pageCount_);
}

void Index::EncodeHeaderInto(uint8_t* p, uint32_t pageCount) const {
  std::memset(p, 0, kPageSize);
  PutU32(p, root_);
  PutU32(p + 4, pageCount);
  PutU16(p + 12, static_cast<uint32_t>(keyLength_));
  PutU16(p + 14, static_cast<uint32_t>(keysPerPage_));
  PutU16(p + 16, numeric_ ? 1 : 0);
  PutU16(p + 18, static_cast<uint32_t>(itemLength_));
  p[23] = unique_;
  // A long expression is cut so that at least one 00h follows it.
  std::memcpy(p + 24, expression_.data(), std::min(expression_.size(), kPageSize - 24 - 1));
}

bool Index::Flush() {
  if (dirty_.count(0) != 0) EncodeHeader();
  if (!file_) {
    dirty_.clear();
    return true;
  }
  // After a failed flush intact_ is false, so a later call writes nothing and fails too.
  bool ok = intact_;
  // Pages before the header, so that the header never points at a page that
  // is not yet written.
  for (auto it = dirty_.upper_bound(0); ok && it != dirty_.end(); ++it) {
    ok = file_->WriteAt(uint64_t{*it} * kPageSize, PageData(*it), kPageSize).ok();
    if (ok) {
      ++pagesWritten_;
      // The cache reads a page past the file's known end as zeros, so it must learn that this one
      // is now there.
      cache_.Wrote(*it);
    }
  }
  if (ok && dirty_.count(0) != 0) {
    ok = file_->WriteAt(0, PageData(0), kPageSize).ok();
    if (ok) ++pagesWritten_;
  }
  dirty_.clear();
  // Changes not written stay in memory (pinned): the file is then not to be
  // trusted, but the tree in memory is the one the table matches.
  if (ok) cache_.UnpinAll();
  if (!ok) intact_ = false;
  return ok;
}

bool Index::IsLeaf(uint32_t page) const {
  return GetU32(PageData(page) + 4) == 0;
}

uint32_t Index::ChildAt(uint32_t page, size_t i) const {
  return GetU32(Item(page, i));
}

}  // namespace tq::table
