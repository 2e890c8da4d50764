// A file system held in memory, for tests and fuzzing. Names are DOS names
// (with or without drive and directories), compared in capitals; a name
// without a drive is relative to the current directory it is given. A
// directory exists when it was added or holds a file. Open handles keep the
// content they were opened on when a rename or replacement takes the name,
// as on a POSIX host. Each file remembers what it held at its last sync, so
// that a failed sync (under fault injection) loses what came after.
//
// It is also a model of a disk at a power cut. Each folder remembers its
// entries (names made, renamed and removed, and the folders in it) as of its
// last sync, and PowerCut keeps only what was synced: in the strict mode the
// folders' synced entries with each file's bytes of its last sync; with the
// names kept (a file system that commits names in order but writes data
// back late) every entry with those bytes; out of order, every entry with
// those bytes and, at random, some pages of the writes since. Together with FaultFileSystem,
// which stops every change after a chosen operation, a test cuts a program
// at any of its operations and looks at what survives. Replacements write a
// real temporary (a dot-name, which no directory search shows), so that each
// of their steps is cut as on a disk.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/files/file_system.h"

namespace tq {

// A file's bytes, and how to give back what they were at its last sync.
struct MemoryContent;

enum class CutMode {
  kStrict,     // a name survives only once its folder was synced
  kNamesKept,  // every name survives; data only as of its file's last sync
  // Every name survives; of what was written to a file since its last sync,
  // each page reached the disk or not, at random (a write-back in no order).
  kOutOfOrder,
};

class MemoryFileSystem : public FileSystem {
 public:
  // `currentDirectory` as a DOS path ("C:\\TQUILL").
  explicit MemoryFileSystem(std::string currentDirectory = "C:\\");

  Result<std::unique_ptr<File>> Open(std::string_view dosName, OpenMode mode) override;
  Result<std::unique_ptr<File>> Create(std::string_view dosName) override;
  Result<std::unique_ptr<PendingFile>> Replace(std::string_view dosName) override;
  Result<std::vector<DirEntry>> Find(std::string_view dosPattern, uint8_t attributeMask,
                                     bool firstOnly) override;
  Status Rename(std::string_view from, std::string_view to) override;
  Status RenameNoSync(std::string_view from, std::string_view to) override;
  Status SyncDirectory(std::string_view dosName) override;
  Status Remove(std::string_view dosName) override;
  Status MakeDirectory(std::string_view dosName) override;
  Result<std::unique_ptr<FileLock>> Lock(std::string_view dosName, LockKind kind) override;
  Date Today() override { return today_; }

  void SetToday(Date d) { today_ = d; }
  void SetFile(std::string_view dosName, std::string bytes);
  std::optional<std::string> FileBytes(std::string_view dosName) const;
  void SetReadOnly(std::string_view dosName, bool readOnly);
  // Another machine holds the file open over a share: a replacement's rename
  // over it fails (EACCES) and keeps its temporary.
  void SetInUse(std::string_view dosName, bool inUse);
  void AddDirectory(std::string_view dosName);
  // The full names of every file, in capitals, in order; the temporaries of
  // replacements under way or left behind too.
  std::vector<std::string> FileNames() const;

  // The power goes: everything that was not synced is lost (see above), and
  // what survives is on disk from then on. The temporaries that survive are
  // taken for leftovers of a killed run: the next replacement in their
  // folder removes them, as the host's does.
  // `seed` chooses what an out-of-order cut keeps.
  void PowerCut(CutMode mode = CutMode::kStrict, uint64_t seed = 0);

  // The full name in capitals ("C:\\TQUILL\\COURTS.DBF"); nullopt for an
  // unusable one.
  std::optional<std::string> FullName(std::string_view dosName) const;

 private:
  struct Entry {
    std::shared_ptr<MemoryContent> data;
    bool readOnly = false;
    int64_t modifiedNs = 0;
  };
  class Pending;
  bool DirectoryExists(const std::string& full) const;
  void Touch(Entry& e) { e.modifiedNs = ++clock_; }
  // The folder's entries and subfolders durable as they stand now.
  void SyncFolder(const std::string& folder);
  void RemoveLeftBehind(const std::string& folder);

  std::string current_;
  std::map<std::string, Entry> files_;
  std::set<std::string> directories_;
  // As of each folder's last sync: what a strict power cut leaves.
  std::map<std::string, Entry> durableFiles_;
  std::set<std::string> durableDirectories_;
  std::set<std::string> leftBehind_;  // temporaries that survived a cut
  std::set<std::string> inUse_;
  uint64_t temporaries_ = 0;  // makes each temporary's name its own
  // Per full name: how many share its lock, or -1 while one holds it alone.
  std::shared_ptr<std::map<std::string, int>> locks_ =
      std::make_shared<std::map<std::string, int>>();
  Date today_{2026, 12, 22};
  int64_t clock_ = 0;
};

}  // namespace tq
