// Many generated files made durable together: all written first, then each
// temporary synced, then all renamed, then each folder synced once, so that
// a rewrite of thousands of files pays one folder sync and lets the disk's
// journal fold the files' syncs together. syncfs is not used: on a CIFS
// share it sends the server no flush, and on NFS it is weaker than fsync.
//
// ReplacementBatch stands over another file system: a replacement begun
// through it and committed is only ended there, and Publish takes the steps
// for every such file. Until then the old files stand; a file whose step
// failed is left as it was (a failed rename keeps its temporary), and the
// others are still published.
#pragma once

#include <memory>
#include <vector>

#include "platform/files/forwarding_file_system.h"

namespace tq {

// The steps for `files` together; the first failure, after every file that
// could be published was.
Status CommitTogether(std::vector<std::unique_ptr<PendingFile>>& files);

class ReplacementBatch : public ForwardingFileSystem {
 public:
  explicit ReplacementBatch(FileSystem& base) : ForwardingFileSystem(base) {}
  ReplacementBatch(const ReplacementBatch&) = delete;
  ReplacementBatch& operator=(const ReplacementBatch&) = delete;
  // Unpublished files are abandoned.
  ~ReplacementBatch() override = default;

  Result<std::unique_ptr<PendingFile>> Replace(std::string_view dosName) override;

  // Publishes what was committed since the last call; its first failure.
  Status Publish();
  // Called by the replacements this batch hands out.
  void Take(std::unique_ptr<PendingFile> ended) { committed_.push_back(std::move(ended)); }

 private:
  std::vector<std::unique_ptr<PendingFile>> committed_;
};

}  // namespace tq
