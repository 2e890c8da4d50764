/*
 * Builds a tree index from the bottom up out of entries that arrive already sorted. The
 * constructor fixes the number of leaves, Put fills them one after another, and Finish stacks
 * interior levels on them until a single root is left, then adds the header. Pages gather in
 * pending_ and go out in runs, or stay there for an index held in memory. Take comes last, since
 * Finish sets the root.
 */
#include "table/ndx_writer.h"

#include "table/coding.h"

#include <algorithm>
#include <cstring>

namespace tq::table {

namespace {

// Pages gathered before they are written together.
constexpr size_t kPagesPerWrite = (1u << 20) / kPageSize;

}  // namespace

IndexWriter::IndexWriter(const KeyExpression& key, uint64_t count, std::unique_ptr<File> file,
                         bool keepPages)
    : file_(std::move(file)), keep_(keepPages && !file_), count_(count) {
  index_.Configure(key);
  const size_t perPage = index_.keysPerPage_;
  // With 31 keys to a page a leaf is planned for 24, so 50 entries need 3 leaves, of 17, 17 and
  // 16.
  const size_t perLeaf = std::max<size_t>(2, perPage - perPage / 4);
  leaves_ = std::max<size_t>(1, static_cast<size_t>((count + perLeaf - 1) / perLeaf));
  // At least 2 children to a page, or the levels in Finish would never shrink to one root.
  fanout_ = std::max<size_t>(2, perPage + 1 - (perPage + 1) / 4);
  levelPages_.reserve(leaves_);
  levelHighs_.reserve(leaves_ * index_.keyLength_);
  if (keep_) {
    // Every page stays, the header first, as the Index holds them.
    pending_.reserve(1 + leaves_ + leaves_ / (fanout_ - 1) + 42);
    // Holds the header's place, so that pending_[n] is page n when Take hands the pages over.
    pending_.emplace_back().fill(0);
    pendingFirst_ = 0;
  } else {
    pending_.reserve(kPagesPerWrite);
  }
  leafCount_ = static_cast<size_t>(count_ / leaves_ + (0 < count_ % leaves_ ? 1 : 0));
  page_ = NewPage();
}

// May empty pending_ first, so a pointer from an earlier call must not be used afterwards.
uint8_t* IndexWriter::NewPage() {
  if (!keep_ && pending_.size() == kPagesPerWrite) FlushPages();
  pending_.emplace_back().fill(0);
  ++nextPage_;
  return pending_.back().data();
}

bool IndexWriter::FlushPages() {
  // Kept pages are written all at once by Finish.
  const size_t skip = keep_ ? 1 : 0;
  if (file_ && ok_ && pending_.size() > skip)
    ok_ = file_
              ->WriteAt(uint64_t{pendingFirst_ + skip} * kPageSize, pending_[skip].data(),
                        (pending_.size() - skip) * kPageSize)
              .ok();
  if (!keep_) {
    pendingFirst_ += static_cast<uint32_t>(pending_.size());
    pending_.clear();
  }
  return ok_;
}

void IndexWriter::CloseLeaf() {
  PutU32(page_, static_cast<uint32_t>(inLeaf_));
  levelPages_.push_back(nextPage_ - 1);
  if (inLeaf_ == 0) {
    // An empty leaf has no highest key; zeros keep levelHighs_ at keyLength_ bytes a page, as the
    // offsets in Finish need.
    levelHighs_.append(index_.keyLength_, '\0');
  } else {
    const uint8_t* last = page_ + 4 + (inLeaf_ - 1) * index_.itemLength_ + 8;
    levelHighs_.append(reinterpret_cast<const char*>(last), index_.keyLength_);
  }
  ++leaf_;
  inLeaf_ = 0;
  if (leaf_ < leaves_) {
    leafCount_ = static_cast<size_t>(count_ / leaves_ + (leaf_ < count_ % leaves_ ? 1 : 0));
    page_ = NewPage();
  }
}

// The caller gives the entries in ascending order. The item's child number stays 0, so the page
// reads as a leaf.
bool IndexWriter::Put(std::string_view key, uint32_t recno) {
  if (put_ >= count_ || leaf_ >= leaves_) return ok_ = false;
  uint8_t* item = page_ + 4 + inLeaf_ * index_.itemLength_;
  PutU32(item + 4, recno);
  std::memcpy(item + 8, key.data(), std::min(index_.keyLength_, key.size()));
  ++put_;
  if (++inLeaf_ == leafCount_) CloseLeaf();
  return ok_;
}

bool IndexWriter::Finish() {
  if (put_ != count_) return ok_ = false;
  if (leaf_ < leaves_) CloseLeaf();  // the one empty leaf of an empty index
  const size_t keyLength = index_.keyLength_;
  const size_t itemLength = index_.itemLength_;
  // Each level above the last, until one page holds them all.
  std::vector<uint32_t> upPages;
  std::string upHighs;
  while (levelPages_.size() > 1) {
    const size_t below = levelPages_.size();
    const size_t groups = (below + fanout_ - 1) / fanout_;
    upPages.clear();
    upHighs.clear();
    size_t next = 0;
    for (size_t g = 0; g < groups; ++g) {
      // Children are spread evenly: 25 pages at a fanout of 24 make groups of 13 and 12, not 24
      // and 1.
      const size_t count = below / groups + (g < below % groups ? 1 : 0);
      uint8_t* p = NewPage();
      PutU32(p, static_cast<uint32_t>(count - 1));
      for (size_t i = 0; i < count; ++i, ++next) {
        uint8_t* item = p + 4 + i * itemLength;
        PutU32(item, levelPages_[next]);
        // The last child gets no key here; its highest key goes up as that of the whole page.
        if (i + 1 < count) std::memcpy(item + 8, levelHighs_.data() + next * keyLength, keyLength);
      }
      upPages.push_back(nextPage_ - 1);
      upHighs.append(levelHighs_, (next - 1) * keyLength, keyLength);
    }
    levelPages_.swap(upPages);
    levelHighs_.swap(upHighs);
  }
  index_.root_ = levelPages_[0];
  // The header last, so that it never points at a page not yet written.
  Index::Page header;
  index_.EncodeHeaderInto(header.data(), nextPage_);
  if (keep_) pending_[0] = header;
  FlushPages();
  if (file_ && ok_) ok_ = file_->WriteAt(0, header.data(), kPageSize).ok();
  if (file_ && ok_) file_->StartFlush(0, bytes());
  return ok_;
}

Index IndexWriter::Take() {
  // Without its pages or a file to read them from, the index is empty.
  index_.pageCount_ = keep_ || file_ ? nextPage_ : 0;
  if (keep_) index_.resident_ = std::move(pending_);
  // Without this the cache would take the pages as not yet written and read them as zeros.
  index_.cache_.SetFilePages(nextPage_);
  index_.writable_ = true;
  index_.file_ = std::move(file_);
  return std::move(index_);
}

}  // namespace tq::table
