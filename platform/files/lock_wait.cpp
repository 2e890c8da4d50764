#include "platform/files/lock_wait.h"

#include <algorithm>
#include <cerrno>
#include <thread>

namespace tq {

Result<std::unique_ptr<FileLock>> WaitForLock(FileSystem& files, std::string_view dosName,
                                              LockKind kind, const LockPatience& patience,
                                              const std::function<void()>& waiting) {
  std::chrono::milliseconds waited{0};
  bool told = false;
  for (;;) {
    Result<std::unique_ptr<FileLock>> lock = files.Lock(dosName, kind);
    if (lock || lock.status().hostErrno() != EBUSY) return lock;
    if (kind == LockKind::kExclusive) {
      // Readers let go soon; a writer that can share is held up by readers only.
      Result<std::unique_ptr<FileLock>> shared = files.Lock(dosName, LockKind::kShared);
      if (!shared) return shared.status().hostErrno() == EBUSY ? lock.status() : shared.status();
    }
    if (waited >= patience.bound) return Status::Failure(dosName, ETIMEDOUT);
    if (!told && waiting) waiting();
    told = true;
    if (patience.pause)
      patience.pause();
    else
      std::this_thread::sleep_for(patience.step);
    waited += std::max(patience.step, std::chrono::milliseconds{1});
  }
}

}  // namespace tq
