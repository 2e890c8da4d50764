// A new table written under a temporary name, the records once each as they
// come, in large writes: then the end mark, and the header last, so that it
// counts only what is already written. The caller flushes it (after any
// other work that must precede the rename) and renames it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "table/dbf_format.h"
#include "table/file_env.h"

namespace tq::table {

class CopyWriter {
 public:
  // A failure, with the reason, when the file cannot be created. The header
  // carries `afterTerminator` after its 0Dh, as the table copied had it.
  static Result<std::unique_ptr<CopyWriter>> Create(Env& env, std::string name,
                                                    const Structure& structure,
                                                    std::string_view afterTerminator);
  bool Put(std::string_view record);
  // The end mark and the header (dated `today`); the flush begun, not awaited.
  bool Finish(Date today);
  // Whether the copy is sound for `expected` records, judged without reading
  // the records back: as many went in, the file has the size its header
  // gives, and the header reads back as written (its count above all).
  Status Judge(uint32_t expected);
  uint32_t count() const { return count_; }
  File& file() { return *file_; }
  const std::string& name() const { return name_; }

 private:
  CopyWriter(std::unique_ptr<File> file, std::string name, const Structure& structure,
             std::string_view afterTerminator);
  bool FlushPiece();

  std::unique_ptr<File> file_;
  std::string name_;
  const Structure& structure_;
  std::string afterTerminator_;
  std::string piece_;
  uint64_t offset_;
  uint32_t count_ = 0;
  std::string header_;
  bool ok_ = true;
};

}  // namespace tq::table
