#include "platform/files/lock_wait.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <thread>

namespace tq {

std::string WaitingWords(std::string_view dosName, std::string_view why,
                         std::chrono::seconds left) {
  const auto n = left.count();
  return std::string(dosName) + " " + std::string(why) + "; waiting, " + std::to_string(n) +
         (n == 1 ? " second" : " seconds") + " left ...";
}

Result<std::unique_ptr<FileLock>> WaitForLock(FileSystem& files, std::string_view dosName,
                                              LockKind kind, const LockPatience& patience,
                                              const WaitNotice& waiting) {
  std::chrono::milliseconds waited{0};
  std::optional<std::chrono::seconds> told;
  for (;;) {
    Result<std::unique_ptr<FileLock>> lock = files.Lock(dosName, kind);
    // EBUSY itself, not any busy kind: only a held lock is worth waiting for.
    if (lock || lock.status().hostErrno() != EBUSY) return lock;
    if (kind == LockKind::kExclusive) {
      // Readers let go soon; a writer that can share is held up by readers only.
      Result<std::unique_ptr<FileLock>> shared = files.Lock(dosName, LockKind::kShared);
      if (!shared) return shared.status().hostErrno() == EBUSY ? lock.status() : shared.status();
    }
    if (waited >= patience.bound) return Status::Failure(dosName, ETIMEDOUT);
    const auto left = std::chrono::ceil<std::chrono::seconds>(patience.bound - waited);
    if (told != left && waiting) waiting(left);
    told = left;
    if (patience.pause)
      patience.pause();
    else
      std::this_thread::sleep_for(patience.step);
    waited += std::max(patience.step, std::chrono::milliseconds{1});
  }
}

}  // namespace tq
