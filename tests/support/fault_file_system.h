// Fault injection over another file system: one chosen mutating operation
// fails (a write, sync, truncate, create, replacement's write or commit,
// rename or remove, counted together from 1), optionally followed by a
// "crash" in which nothing more reaches the disk. A failing write stores the
// first half of its bytes first, as a full disk or a power cut does; a failing
// sync loses what was written to that file since its last sync (see
// File::LoseUnsyncedWrites). Every
// mutating operation is also written down in order ("write COURTS.DBF",
// "sync COURTS.DBF", "commit C:\\TQUILL\\-CRT1.PF"), so that a test can
// assert the order of writes and syncs, which losing writes alone would not
// show.
#pragma once

#include <cerrno>
#include <string>
#include <vector>

#include "platform/files/forwarding_file_system.h"

namespace tq {

class FaultFileSystem : public ForwardingFileSystem {
 public:
  // `failAt` 0 fails nothing; `error` is the errno of the failure.
  FaultFileSystem(FileSystem& base, uint64_t failAt, bool crashAfterFailure, int error = ENOSPC)
      : ForwardingFileSystem(base), failAt_(failAt), crash_(crashAfterFailure), error_(error) {}

  Result<std::unique_ptr<File>> Open(std::string_view dosName, OpenMode mode) override;
  Result<std::unique_ptr<File>> Create(std::string_view dosName) override;
  Result<std::unique_ptr<PendingFile>> Replace(std::string_view dosName) override;
  Status Rename(std::string_view from, std::string_view to) override;
  Status RenameNoSync(std::string_view from, std::string_view to) override;
  Status SyncDirectory(std::string_view dosName) override;
  Status Remove(std::string_view dosName) override;
  Status MakeDirectory(std::string_view dosName) override;

  // Counts the mutating operation `what` and says whether it may go ahead;
  // the failure it gets otherwise.
  Status Allow(std::string_view dosName, std::string_view what);
  uint64_t operations() const { return count_; }
  bool failed() const { return failed_; }
  const std::vector<std::string>& log() const { return log_; }

 private:
  uint64_t failAt_;
  bool crash_;
  int error_;
  uint64_t count_ = 0;
  bool failed_ = false;
  std::vector<std::string> log_;
};

}  // namespace tq
