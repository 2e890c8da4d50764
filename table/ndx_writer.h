// A new index written straight from its entries in key order, page after
// page: the leaves filled to three quarters (so that records added after a
// rebuild find room without a split at every insert), then each level above
// them, then the header. Only the highest key of each page of the level being
// built is held, so an index of a million keys is written in a few MB unless
// it is built in memory only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "table/file_env.h"
#include "table/key_expression.h"
#include "table/ndx_index.h"

namespace tq::table {

class IndexWriter {
 public:
  // `count` entries will follow. The pages go to `file`, from which the Index
  // that Take gives reads them back; with no file they stay in memory for it
  // when `keepPages`.
  IndexWriter(const KeyExpression& key, uint64_t count, std::unique_ptr<File> file, bool keepPages);
  // The next entry; keys shorter than the key length are padded with 00h.
  // False when the file cannot be written or more than `count` come.
  bool Put(std::string_view key, uint32_t recno);
  // The levels above the leaves and the header; the file's flush is begun,
  // not awaited. False when it cannot be written or entries are missing.
  bool Finish();
  File* file() { return file_.get(); }
  uint64_t bytes() const { return uint64_t{nextPage_} * kPageSize; }
  // The index, its pages in memory when kept, writing on to the file.
  Index Take();

 private:
  uint8_t* NewPage();
  bool FlushPages();
  // The leaf under construction, when it is full, and the next one begun.
  void CloseLeaf();

  Index index_;
  std::unique_ptr<File> file_;
  bool keep_;
  uint64_t count_;
  uint64_t put_ = 0;
  size_t leaves_;
  size_t fanout_;
  size_t leaf_ = 0;       // the leaf being filled
  size_t inLeaf_ = 0;     // its entries so far
  size_t leafCount_ = 0;  // the entries it takes
  uint8_t* page_ = nullptr;
  uint32_t nextPage_ = 1;  // page 0 is the header
  // Pages made and not yet written (or all of them, when kept).
  Index::Pages pending_;
  uint32_t pendingFirst_ = 1;  // the page number of pending_[0]
  // The level being gathered: each page's number and highest key.
  std::vector<uint32_t> levelPages_;
  std::string levelHighs_;
  bool ok_ = true;
};

}  // namespace tq::table
