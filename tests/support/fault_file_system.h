// Fault injection over another file system: one chosen mutating operation
// fails (a write, sync, truncate, create, a replacement's start, writes,
// sync, rename and folder sync, rename, remove or mkdir, counted together
// from 1), optionally followed by a "crash" in which nothing more reaches
// the disk. Over a MemoryFileSystem, a crash after operation n followed by
// its PowerCut is a power cut right after that operation (PowerCutAfter).
// A failing write stores the first half of its bytes first, as a full disk
// or a power cut does; a failing sync loses what was written to that file
// since its last sync (see File::LoseUnsyncedWrites). Every mutating
// operation is also written down in order: "write COURTS.DBF", then
// "sync COURTS.DBF", then "commit C:\\TQUILL\\-CRT1.PF". So a test can
// assert the order of writes and syncs, which losing writes alone would not
// show.
//
// Reads are not counted, but they can be made to fail from the nth on
// (FailReadsFrom); that count is atomic, so that a file whose base reads
// from any thread still does.
#pragma once

#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/files/forwarding_file_system.h"
#include "tests/support/memory_file_system.h"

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

  // The `nth` read (from 1) of any file opened here, and every one after it,
  // fails with `error`; 0 fails none. A file then maps nothing, so that its
  // reader reads.
  void FailReadsFrom(uint64_t nth, int error = EIO) {
    readError_ = error;
    failReadsFrom_ = nth;
  }
  // Counts a read and says whether it may go ahead; from any thread.
  Status AllowRead(std::string_view dosName);
  bool FailsReads() const { return failReadsFrom_ != 0; }

 private:
  uint64_t failAt_;
  bool crash_;
  int error_;
  uint64_t count_ = 0;
  bool failed_ = false;
  std::vector<std::string> log_;
  std::atomic<uint64_t> reads_ = 0;
  std::atomic<uint64_t> failReadsFrom_ = 0;
  std::atomic<int> readError_ = EIO;
};

// A power cut right after mutating operation `n` of what runs on it (0:
// before the first): operation n + 1 and every later one fail and reach
// nothing; Cut then drops from the disk all that was not synced. Run once
// uncut (n past the end) to learn how many operations there are.
class PowerCutAfter : public FaultFileSystem {
 public:
  PowerCutAfter(MemoryFileSystem& disk, uint64_t n)
      : FaultFileSystem(disk, n + 1, true, EIO), disk_(disk) {}
  void Cut(CutMode mode = CutMode::kStrict, uint64_t seed = 0) { disk_.PowerCut(mode, seed); }

 private:
  MemoryFileSystem& disk_;
};

}  // namespace tq
