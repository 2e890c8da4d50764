// The table engine's window on files: one folder of a FileSystem, under bare
// DOS file names ("COURTS.DBF"). Every read, write, flush, rename and lock of
// a table or index goes through it, so that the same engine runs on the host,
// in memory (tests, fuzzing) and under fault injection, where a test fails
// the n-th write, flush or rename and looks at what is left (the views over
// the in-memory and fault-injecting file systems are in tests/support).
//
// Each operation answers with its own Status (the file's DOS name and the
// host's errno), which the engine's messages wrap.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/file_system.h"
#include "platform/files/host_file_system.h"
#include "platform/files/lock_wait.h"

namespace tq::table {

using tq::Date;
using tq::File;
using tq::FileLock;
using tq::FileView;

class Env {
 public:
  // `folder` is a DOS directory ("C:\\TQUILL"); empty for the file system's
  // current directory.
  explicit Env(FileSystem& files, std::string folder = {}) : Env(&files, std::move(folder)) {}
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;
  virtual ~Env() = default;

  // An existing file; a failure when missing, not a plain file, or
  // (writable) read-only.
  Result<std::unique_ptr<File>> Open(std::string_view name, bool writable);
  // Creates the file or truncates an existing one.
  Result<std::unique_ptr<File>> Create(std::string_view name);
  // Starts the safe replacement of the file (see PendingFile).
  Result<std::unique_ptr<PendingFile>> Replace(std::string_view name);
  bool Exists(std::string_view name);
  // Replaces `to` by `from` in one step; `to` keeps its existing spelling.
  // Done only when the new name is durable.
  Status Rename(std::string_view from, std::string_view to);
  // The same without waiting for durability; SyncFolderOf then makes the
  // renames into the folder durable together.
  Status RenameNoSync(std::string_view from, std::string_view to);
  Status SyncFolderOf(std::string_view name);
  Status Remove(std::string_view name);
  // The write lock of a table (see lock_wait.h): a failure with EBUSY while
  // another writer holds it, ETIMEDOUT when readers kept it past
  // lockPatience(); `waiting` is told the seconds left while it waits for
  // readers.
  Result<std::unique_ptr<FileLock>> LockForWriting(std::string_view name,
                                                   const WaitNotice& waiting = {});
  // How long a writer waits for the readers of a table (the front end
  // rewriting the menus of 50,000 courts reads for half a minute).
  const LockPatience& lockPatience() const { return patience_; }
  void SetLockPatience(LockPatience patience) { patience_ = std::move(patience); }
  // The date stamped into a table's header on a change.
  Date Today() { return files_->Today(); }

  FileSystem& files() { return *files_; }
  const std::string& folder() const { return folder_; }

 protected:
  // For the owners below, whose file system is made after the view.
  explicit Env(std::string folder) : Env(nullptr, std::move(folder)) {}
  void Attach(FileSystem& files) { files_ = &files; }

 private:
  Env(FileSystem* files, std::string folder);
  // The DOS name of a bare name in the folder; a failure for a name with a
  // path in it.
  Result<std::string> DosName(std::string_view name) const;

  FileSystem* files_;
  std::string folder_;
  LockPatience patience_{std::chrono::seconds(60), std::chrono::milliseconds(100), {}};
};

// A view of one host folder, the current directory of a host file system it
// owns under the drive map `drives`.
class HostEnv : public Env {
 public:
  HostEnv(DriveFolders drives, const std::filesystem::path& folder);

 private:
  std::unique_ptr<HostFileSystem> host_;
};

// Why a table or index file would not open, from the failure `why` of its
// opening, in the words every command uses: "COURTS.DBF not found",
// "COURTS.DBF is a directory", "COURTS.DBF is a link out of drive C:", else
// "COURTS.DBF cannot be opened (for writing): <reason>".
std::string WhyNotOpened(Env& env, std::string_view name, bool writable, const Status& why);

// The companion name of a file for its rewritten copy: the base name with
// "$" appended, cut to eight characters ("CAPTIONS.NDX" -> "CAPTION$.NDX").
std::string TemporaryName(std::string_view name);
// The name of the new copy of a table that a pack or a whole append writes
// before it takes the table's place: "COURTS.DBF" -> "COURTS$.NEW". Only they
// write it; the add procedure's typed records keep TemporaryName's.
std::string CopyName(std::string_view tableName);
// The same base name with another extension (".SRT"): the scratch files of
// the sort and of the import, beside the table.
std::string CompanionName(std::string_view name, std::string_view extension);

}  // namespace tq::table
