// A file system held in memory, for tests and fuzzing. Names are DOS names
// (with or without drive and directories), compared in capitals; a name
// without a drive is relative to the current directory it is given. A
// directory exists when it was added or holds a file. Open handles keep the
// content they were opened on when a rename or replacement takes the name,
// as on a POSIX host. Each file remembers what it held at its last sync, so
// that a failed sync (under fault injection) loses what came after.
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
  Status Remove(std::string_view dosName) override;
  Status MakeDirectory(std::string_view dosName) override;
  Result<std::unique_ptr<FileLock>> Lock(std::string_view dosName, LockKind kind) override;
  Date Today() override { return today_; }

  void SetToday(Date d) { today_ = d; }
  void SetFile(std::string_view dosName, std::string bytes);
  std::optional<std::string> FileBytes(std::string_view dosName) const;
  void SetReadOnly(std::string_view dosName, bool readOnly);
  void AddDirectory(std::string_view dosName);
  // The full names of every file, in capitals, in order.
  std::vector<std::string> FileNames() const;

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

  std::string current_;
  std::map<std::string, Entry> files_;
  std::set<std::string> directories_;
  // Per full name: how many share its lock, or -1 while one holds it alone.
  std::shared_ptr<std::map<std::string, int>> locks_ =
      std::make_shared<std::map<std::string, int>>();
  Date today_{2026, 12, 22};
  int64_t clock_ = 0;
};

}  // namespace tq
