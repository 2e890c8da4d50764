// Taking a table's lock when another program may hold it for a moment: a
// reader waits while a writer changes the table, a writer while readers read
// it, each up to a bound, and says that it waits, with the seconds left, as
// they count down. A writer never waits
// for another writer, who may hold the table for as long as a person works
// on it: it is told so at once.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files/file_system.h"

namespace tq {

struct LockPatience {
  std::chrono::milliseconds bound{0};  // how long to wait in all
  std::chrono::milliseconds step{100};
  // Runs between two tries instead of sleeping for `step`, where given: a
  // test lets the other holder go from it.
  std::function<void()> pause;
};

// Told the whole seconds left of a wait (rounded up): when it begins and each
// time the number drops.
using WaitNotice = std::function<void(std::chrono::seconds left)>;

// The words of a wait for a table: "COURTS.DBF is being changed in another
// program; waiting, 30 seconds left ...", `why` being "is being changed in
// another program".
std::string WaitingWords(std::string_view dosName, std::string_view why, std::chrono::seconds left);

// The lock of `kind`, waiting as above, telling `waiting`. A failure's errno says why: EBUSY, a
// writer holds the table and a writer asked; ETIMEDOUT, the holders kept it past the bound
// (readers, when a writer asked; a writer, when a reader did); anything else is the file system's
// (ENOLCK: it keeps no locks).
Result<std::unique_ptr<FileLock>> WaitForLock(FileSystem& files, std::string_view dosName,
                                              LockKind kind, const LockPatience& patience,
                                              const WaitNotice& waiting);

}  // namespace tq
