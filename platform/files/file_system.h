// The one window of both programs and the table engine on files, after
// leveldb's Env: DOS names in, open files, directory entries and statuses out.
// Three implementations: the host (host_file_system.h, given the drive map),
// memory (memory_file_system.h, for tests and fuzzing) and fault injection
// over another (fault_file_system.h).
//
// Every failure is a Status naming the DOS file, the host errno and the DOS
// error it stands for; a caller that wants a failure silent drops the status
// where it stands, visibly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/dir_entry.h"
#include "platform/status.h"

namespace tq {

// kReadInside reads only a file that lies inside its drive after links are
// followed, as kReadWrite does: the tables are never read through a link out
// of the drive, while a form document kept elsewhere may be.
enum class OpenMode { kRead, kReadInside, kReadWrite };

struct Date {
  int year = 1900;  // full year
  int month = 1;
  int day = 1;
};

// A file's bytes mapped for reading; unmapped when destroyed.
class FileView {
 public:
  virtual ~FileView() = default;
  virtual std::string_view bytes() const = 0;
};

// An open file, read and written at offsets.
class File {
 public:
  virtual ~File() = default;
  // The whole file as it is now, for reading without a copy; nullptr where it
  // cannot be mapped, and the caller reads instead. Not to be held across
  // writes to the file.
  virtual std::unique_ptr<FileView> View() { return nullptr; }
  // Reads up to n bytes at offset: how many were read (fewer only at the end
  // of the file), or the failure of the read.
  virtual Result<size_t> ReadAt(uint64_t offset, void* buffer, size_t n) = 0;
  // Writes all n bytes at offset, or reports failure.
  virtual Status WriteAt(uint64_t offset, const void* buffer, size_t n) = 0;
  virtual Status Sync() = 0;
  // What a failed Sync costs: a kernel whose writeback failed may drop the
  // file's dirty pages (and a later Sync reports success), so the bytes
  // written since the last successful Sync can be gone. A model that keeps
  // them (memory) gives them up here, so that a caller that ignores a failed
  // Sync is seen to lose data; the host has nothing to do.
  virtual void LoseUnsyncedWrites() {}
  // Asks for the bytes written in that range to be sent to disk now, without
  // waiting, so that a later Sync has less left to do. A hint: it promises
  // nothing, and only Sync makes the bytes durable.
  virtual void StartFlush(uint64_t /*offset*/, uint64_t /*n*/) {}
  virtual std::optional<uint64_t> Size() = 0;
  virtual Status Truncate(uint64_t size) = 0;
  // Whether ReadAt may run on another thread while the rest of the file
  // system is used: only where a read touches nothing shared (the host's
  // pread), not where a model or a wrapper keeps state.
  virtual bool ReadsFromAnyThread() const { return false; }
};

// Held while a file is locked; released when destroyed.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

// Readers share a table's lock; a writer holds it alone.
enum class LockKind { kShared, kExclusive };

// A generated file being written under a temporary name of its own beside the
// file it replaces. Making it take the name durably is four steps, so that a
// rewrite of many files can take each step for all of them before the next
// (see CommitTogether in durable_replacement.h): end the writing, sync the
// temporary's bytes, rename it over the file, sync the folder. Until the
// rename, and on any failure before it, the old file stays as it was; a
// reader (WordPerfect) meets the old file or the new one, never a torn one.
//
// Destroying it abandons it: the temporary goes. Only after a failed rename
// does the temporary stay (on a network share the file may be open on
// another machine), so that nothing written is destroyed by a failure that
// is not ours; a later run of this machine removes it.
class PendingFile {
 public:
  virtual ~PendingFile() = default;
  // Writes all n bytes at the current place; a failure is kept, after which
  // nothing more is written.
  virtual Status Write(const void* bytes, size_t n) = 0;
  virtual Status Seek(uint64_t offset) = 0;
  // No more writes: the temporary is closed and its writeback begun, so that
  // many can wait for their sync without holding a descriptor each. The
  // first failure so far.
  virtual Status EndWriting() = 0;
  // No more writes, and the temporary's bytes durable (fsync); the first
  // failure so far.
  virtual Status SyncData() = 0;
  // Renames the temporary over the file, without syncing the folder. A file
  // held open elsewhere is reported as in use (EACCES or EBUSY).
  virtual Status Rename() = 0;
  // The rename durable: the folder that holds the file synced.
  virtual Status SyncFolder() = 0;
  // Its folder was synced, with `outcome`, through another file renamed into
  // it after this one: this one's rename shares that outcome.
  virtual void FolderSynced(const Status& /*outcome*/) {}
  // The folder the rename lands in, the same text for every file of one
  // folder, so that a batch syncs each folder once.
  virtual std::string Folder() const = 0;
  // The name it replaces, as it was asked for.
  virtual const std::string& Name() const = 0;
  // The steps for this file alone (its writing ends with its sync); the
  // first failure.
  Status Commit();
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // An existing regular file. kReadWrite fails on a read-only file (the DOS
  // attribute: the owner's write bit) and finds nothing where the file lies
  // outside its drive after links are followed.
  virtual Result<std::unique_ptr<File>> Open(std::string_view dosName, OpenMode mode) = 0;
  // Creates the file, or truncates an existing one (never a read-only one); a
  // name that exists in other letters is that file, not a second one.
  virtual Result<std::unique_ptr<File>> Create(std::string_view dosName) = 0;
  // Starts the safe replacement of a generated file (see PendingFile).
  virtual Result<std::unique_ptr<PendingFile>> Replace(std::string_view dosName) = 0;

  // DOS find first / find next: the entries that match the pattern's last
  // component (DOS wildcards, the 8 + 3 padded form) and the attribute mask,
  // at most one when `firstOnly`. No match is an empty list; a directory that
  // cannot be reached (an unmapped drive, no such directory) is a failure.
  virtual Result<std::vector<DirEntry>> Find(std::string_view dosPattern, uint8_t attributeMask,
                                             bool firstOnly) = 0;
  // Whether Find would find anything; an implementation may answer cheaper.
  virtual bool AnyEntry(std::string_view dosPattern, uint8_t attributeMask);

  // Replaces `to` by `from` in one step, durably; `to` keeps its existing
  // spelling.
  virtual Status Rename(std::string_view from, std::string_view to) = 0;
  // Rename without waiting for the new name to be durable: several renames
  // in one directory then share one SyncDirectory.
  virtual Status RenameNoSync(std::string_view from, std::string_view to) {
    return Rename(from, to);
  }
  // Makes the renames into the directory that holds `dosName` durable.
  virtual Status SyncDirectory(std::string_view /*dosName*/) { return {}; }
  virtual Status Remove(std::string_view dosName) = 0;
  // Makes the directory; one that exists already is a success.
  virtual Status MakeDirectory(std::string_view dosName) = 0;
  // An advisory lock on the file, taken at once or refused with EBUSY: any
  // number of shared holders, or one exclusive holder. Two programs (and two
  // calls of one program) that take it for the same file see each other.
  // ENOLCK where the file system keeps no locks.
  virtual Result<std::unique_ptr<FileLock>> Lock(std::string_view dosName, LockKind kind) = 0;
  Result<std::unique_ptr<FileLock>> LockForWriting(std::string_view dosName) {
    return Lock(dosName, LockKind::kExclusive);
  }
  // The date stamped into a table's header on a change.
  virtual Date Today() = 0;

  // Where the name lives on the host, for telling a person; nullopt in memory
  // and where it does not resolve.
  virtual std::optional<std::string> HostPathOf(std::string_view /*dosName*/) {
    return std::nullopt;
  }

  // Ends the lifetime of whatever the implementation keeps about directories:
  // called after every error box and every child run, since the user may have
  // changed the files meanwhile, and before a name is reported missing, so
  // that the answer is right on a file system that tells nobody of changes.
  virtual void ForgetListings() {}
};

// The failure of a rename over `dosName`: a file that another program or
// machine holds open (EACCES, EBUSY or ETXTBSY from a network share) is
// reported as in use and left as it was.
Status InUseOrFailure(std::string_view dosName, int hostErrno);

// Find with firstOnly: the first entry, or nullopt (also on a failure).
std::optional<DirEntry> FindFirst(FileSystem& files, std::string_view dosPattern,
                                  uint8_t attributeMask);
// Whether an existing file of that name can be opened for writing: false for
// a missing file too.
bool IsReadOnly(FileSystem& files, std::string_view dosName);

}  // namespace tq
