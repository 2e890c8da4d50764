// The file system of the host under DOS names (host_names.h), given the drive
// map and the current directory.
//
// What it keeps: the listings of the directories it looked into, checked
// with a stat before each use and dropped by ForgetListings, which its owner
// calls after every error box and child run; before a name is reported
// missing, the directories are read afresh once. The lock of "COURTS.DBF" is
// an flock on the hidden file ".COURTS.DBF.lck" beside it (hidden files are
// not DOS names), so that it survives the rename that replaces the table when
// it is packed.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/drives/drive_folders.h"
#include "platform/files/file_system.h"
#include "platform/files/host_calls.h"
#include "platform/files/host_names.h"

namespace tq {

class HostFileSystem : public FileSystem {
 public:
  // `currentDirectory` is a host path (the process's when empty). `calls`
  // writes the generated files; a test passes its own to fail one of them.
  explicit HostFileSystem(DriveFolders drives, std::string currentDirectory = {},
                          HostCalls& calls = HostSystemCalls());

  Result<std::unique_ptr<File>> Open(std::string_view dosName, OpenMode mode) override;
  Result<std::unique_ptr<File>> Create(std::string_view dosName) override;
  Result<std::unique_ptr<PendingFile>> Replace(std::string_view dosName) override;
  Result<std::vector<DirEntry>> Find(std::string_view dosPattern, uint8_t attributeMask,
                                     bool firstOnly) override;
  bool AnyEntry(std::string_view dosPattern, uint8_t attributeMask) override;
  Status Rename(std::string_view from, std::string_view to) override;
  Status RenameNoSync(std::string_view from, std::string_view to) override;
  Status SyncDirectory(std::string_view dosName) override;
  Status Remove(std::string_view dosName) override;
  Status MakeDirectory(std::string_view dosName) override;
  Result<std::unique_ptr<FileLock>> Lock(std::string_view dosName, LockKind kind) override;
  Date Today() override;
  std::optional<std::string> HostPathOf(std::string_view dosName) override;
  void ForgetListings() override { names_.Forget(); }

  // The full resolution of a name, for tools that show where it lives.
  Result<ResolvedName> Resolve(std::string_view dosName) { return names_.Resolve(dosName); }
  DriveFolders& drives() { return names_.drives(); }
  // New files keep the spelling they are given (see HostNames).
  void KeepNewSpellings() { names_.KeepNewSpellings(); }
  // The current directory, as a canonical host path.
  const std::string& CurrentDirectory() const { return names_.currentDirectory(); }
  // How many times a directory was read: what the kept listings save.
  size_t directoryReads() const { return names_.cache().reads(); }

 private:
  // The status of a failed open or create of `dosName`, from errno.
  Status Failed(std::string_view dosName, int hostErrno) const;
  // The rename; the host directory it renamed into in `directory`.
  Status RenameInto(std::string_view from, std::string_view to, std::string& directory);

  HostNames names_;
  HostCalls& calls_;
};

}  // namespace tq
