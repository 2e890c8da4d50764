// Opening an index: its header read and checked, then the whole tree walked
// once through the page cache, every page in range and reached once, keys in
// order and within their bounds, leaves at one depth.
#include "table/ndx_index.h"

#include <cstring>

#include "table/coding.h"

namespace tq::table {

// Open checks the header and fills in the fields, then hands the root to Check, which verifies one
// page and calls itself on the children from left to right, so leaves are met in key order. The
// bounds pointers narrow on the way down and are null where a side is open, as both are at the
// root. All calls of one walk share `seen`, one flag per page, and `leafDepth`, set by the first
// leaf. The first fault ends the walk and passes up unchanged, and Open puts the index's name
// before it.
Status Index::Check(uint32_t page, size_t depth, const std::string_view* lower,
                    const std::string_view* upper, std::vector<bool>& seen, size_t& leafDepth,
                    const LeafVisit& eachLeaf) const {
  // Tested before `seen` is indexed. It also catches a zero in the last child field of a branch,
  // which the item checks below do not read.
  if (page == 0 || page >= pageCount_) {
    return Status::Described("points outside itself (page " + std::to_string(page) + " of " +
                             std::to_string(pageCount_) + ")");
  }
  auto where = [&] { return "page " + std::to_string(page); };
  if (seen[page]) {
    return Status::Described("reaches " + where() + " twice (a cycle or a shared page)");
  }
  seen[page] = true;
  // The seen flags stop cycles, but a long chain of distinct pages could still nest one call per
  // page.
  if (depth > kMaxDepth) {
    return Status::Described("is deeper than " + std::to_string(kMaxDepth) + " levels");
  }
  const uint32_t n = GetU32(PageData(page));
  if (n > keysPerPage_) {
    return Status::Described("holds " + std::to_string(n) + " keys in " + where() + ", more than " +
                             std::to_string(keysPerPage_));
  }
  // Read in place: opening a large index decodes no page. Keys in order
  // lie within the bounds when the first and the last do, so a sound page
  // costs one comparison a key; a faulty one is gone through again key by
  // key for the first fault.
  const bool leaf = IsLeaf(page);
  // Bounds are inclusive, since equal keys may stand on both sides of a separator. An empty page
  // must pass first, or n - 1 would wrap round.
  bool sound = n == 0 || ((!lower || Compare(KeyAt(page, 0), *lower) >= 0) &&
                          (!upper || Compare(KeyAt(page, n - 1), *upper) <= 0));
  sound = sound && InOrder(page, n, leaf);
  // This loop has to apply the same rules as the quick test above: a page that gets through it
  // without a return counts as sound.
  for (size_t i = 0; !sound && i < n; ++i) {
    if (leaf != (ChildAt(page, i) == 0)) {
      return Status::Described("mixes leaf and branch items in " + where());
    }
    const std::string_view k = KeyAt(page, i);
    if ((lower && Compare(k, *lower) < 0) || (upper && Compare(k, *upper) > 0)) {
      return Status::Described("has a key outside its bounds in " + where());
    }
    if (i > 0) {
      const int c =
          leaf ? CompareEntry(KeyAt(page, i - 1), RecnoAt(page, i - 1), k, RecnoAt(page, i))
               : Compare(KeyAt(page, i - 1), k);
      // In a leaf, AB/7 then AB/9 passes and AB/7 twice fails; in a branch, AB twice passes.
      if (c > 0 || (leaf && c == 0)) {
        return Status::Described("has keys out of order in " + where());
      }
    }
  }
  if (leaf) {
    // Depth counts from 1, so 0 means that no leaf has been reached yet.
    if (leafDepth == 0) leafDepth = depth;
    if (leafDepth != depth) {
      return Status::Described("has leaves at different depths");
    }
    if (eachLeaf) eachLeaf(*this, page);
    return {};
  }
  // The bounds copied: the walk below reads enough other pages for this one
  // to leave the cache.
  std::string belowKey, aboveKey;
  // With keys 10 and 20, the three children get the bounds (lower, 10), (10, 20) and (20, upper).
  // The strings belong to this call and so outlive the nested calls that point at them.
  for (size_t i = 0; i <= n; ++i) {
    if (i > 0) belowKey.assign(KeyAt(page, i - 1));
    if (i < n) aboveKey.assign(KeyAt(page, i));
    const std::string_view below = belowKey;
    const std::string_view above = aboveKey;
    const std::string_view* lo = i == 0 ? lower : &below;
    const std::string_view* hi = i < n ? &above : upper;
    if (Status sound = Check(ChildAt(page, i), depth + 1, lo, hi, seen, leafDepth, eachLeaf);
        !sound)
      return sound;
  }
  return {};
}

// Fetches the page once and steps a pointer through it, so no other page is loaded meanwhile. The
// caller must have limited n to the page's capacity.
bool Index::InOrder(uint32_t page, size_t n, bool leaf) const {
  const uint8_t* item = Item(page, 0);
  for (size_t i = 0; i < n; ++i, item += itemLength_) {
    if (leaf != (GetU32(item) == 0)) return false;
    if (i == 0) continue;
    const uint8_t* before = item - itemLength_;
    const auto* a = reinterpret_cast<const char*>(before + 8);
    const auto* b = reinterpret_cast<const char*>(item + 8);
    // Little-endian doubles do not sort by their bytes: 1.0 ends in F0 3F and 2.0 in 00 40, so a
    // byte comparison would put 1.0 last.
    const int c = numeric_ ? CompareKeys(true, {a, keyLength_}, {b, keyLength_})
                           : CompareKeyBytes(a, b, keyLength_);
    if (c > 0 || (c == 0 && leaf && GetU32(before + 4) >= GetU32(item + 4))) return false;
  }
  return true;
}

Result<Index> Index::Open(Env& env, std::string_view name, bool writable, const LeafVisit& eachLeaf,
                          size_t cachePages) {
  const std::string n(name);
  auto fail = [&](const std::string& why) { return Result<Index>::Failure(n + " " + why); };
  Result<std::unique_ptr<File>> opened = env.Open(name, writable);
  if (!opened) return Result<Index>::Failure(WhyNotOpened(env, name, false, opened.status()));
  std::unique_ptr<File> file = std::move(*opened);
  // A size that cannot be had counts as 0 and is reported as too short.
  const uint64_t size = file->Size().value_or(0);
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
  // The 8 bytes are the key count and the child after the last key. Keys of 10 bytes make items of
  // 20, so 504 / 20 = 25 fit, and the last child stands at 4 + 25 * 20 = 504, within the page.
  if (keysPerPage < 2 || keysPerPage > (kPageSize - 8) / itemLength)
    return fail("has " + std::to_string(keysPerPage) + " keys per page");
  if (keyType > 1 || (keyType == 1 && keyLength != 8))
    return fail("has the key type " + std::to_string(keyType));
  if (pages < 2) return fail("counts " + std::to_string(pages) + " pages");
  // Widened first, as 8388608 pages of 512 bytes make 2^32, which 32 bits cannot hold. Bytes
  // beyond the counted pages are accepted.
  if (uint64_t{pages} * kPageSize > size)
    return fail("is truncated: its header counts " + std::to_string(pages) +
                " pages, the file holds " + std::to_string(size / kPageSize));
  if (root < 1 || root >= pages)
    return fail("has its root at page " + std::to_string(root) + " of " + std::to_string(pages));
  const auto* text = reinterpret_cast<const char*>(header.data() + 24);
  // A result equal to the limit means that no NUL ends the expression within the page.
  const size_t textLength = strnlen(text, kPageSize - 24);
  if (textLength == kPageSize - 24 || textLength == 0) return fail("has no key expression");

  index.expression_.assign(text, textLength);
  index.numeric_ = keyType == 1;
  index.keyLength_ = keyLength;
  index.itemLength_ = itemLength;
  index.keysPerPage_ = keysPerPage;
  index.unique_ = header[23];
  index.root_ = root;
  // The page count and the file must be in place before the walk: PageData gives an empty page for
  // numbers beyond the count, and without a file it reads resident_.
  index.pageCount_ = pages;
  index.cache_.SetCapacity(cachePages);
  index.cache_.SetFilePages(pages);
  index.writable_ = writable;
  index.file_ = std::move(file);

  std::vector<bool> seen(pages, false);
  size_t leafDepth = 0;
  const Status sound = index.Check(root, 1, nullptr, nullptr, seen, leafDepth, eachLeaf);
  // A page that could not be read was taken for zeros: that, not what the
  // walk made of them, is the fault.
  if (index.cache_.readFailed()) return fail("cannot be read");
  if (!sound) return fail(sound.Message());
  return index;
}

}  // namespace tq::table
