// The table engine's one window on files. Every read, write, flush, rename
// and lock of a table or index goes through an Env, so that the same engine
// runs on the host (bare DOS names in one folder, matched without regard to
// case), in memory (tests, fuzzing) and under fault injection, where a test
// fails the n-th write, flush or rename and looks at what is left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tq::table {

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

class File {
 public:
  virtual ~File() = default;
  // The whole file as it is now, for reading without a copy (the pack picks
  // records in index order from it); nullptr where it cannot be mapped, and
  // the caller reads instead. Not to be held across writes to the file.
  virtual std::unique_ptr<FileView> View() { return nullptr; }
  // Reads up to n bytes at offset; fewer at the end of the file or on error.
  virtual size_t ReadAt(uint64_t offset, void* buffer, size_t n) = 0;
  // Writes all n bytes at offset, or reports failure.
  virtual bool WriteAt(uint64_t offset, const void* buffer, size_t n) = 0;
  virtual bool Sync() = 0;
  // Asks for the bytes written in that range to be sent to disk now, without
  // waiting, so that a later Sync has less left to do. A hint: it promises
  // nothing, and only Sync makes the bytes durable.
  virtual void StartFlush(uint64_t /*offset*/, uint64_t /*n*/) {}
  virtual std::optional<uint64_t> Size() = 0;
  virtual bool Truncate(uint64_t size) = 0;
};

// Held while a table is open for writing; released when destroyed.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

class Env {
 public:
  virtual ~Env() = default;
  // An existing file; nullptr when missing, not a plain file, or (writable)
  // read-only.
  virtual std::unique_ptr<File> Open(std::string_view name, bool writable) = 0;
  // Creates the file or truncates an existing one; nullptr on failure.
  virtual std::unique_ptr<File> Create(std::string_view name) = 0;
  virtual bool Exists(std::string_view name) = 0;
  // Replaces `to` by `from` in one step; `to` keeps its existing spelling.
  // Done only when the new name is durable.
  virtual bool Rename(std::string_view from, std::string_view to) = 0;
  virtual bool Remove(std::string_view name) = 0;
  // An advisory lock that another writer of the same file cannot take at the
  // same time; nullptr when someone holds it.
  virtual std::unique_ptr<FileLock> LockForWriting(std::string_view name) = 0;
  // The date stamped into a table's header on a change.
  virtual Date Today() = 0;
};

// Files in one host folder. Names are bare DOS file names ("COURTS.DBF"),
// matched against the folder's entries without regard to case; a new file
// gets its name in capitals. The lock of "COURTS.DBF" is an flock on the
// hidden file ".COURTS.DBF.lck" beside it (hidden files are not DOS names),
// so that it survives the rename that replaces the table when it is packed.
class HostEnv : public Env {
 public:
  explicit HostEnv(std::filesystem::path folder);
  std::unique_ptr<File> Open(std::string_view name, bool writable) override;
  std::unique_ptr<File> Create(std::string_view name) override;
  bool Exists(std::string_view name) override;
  bool Rename(std::string_view from, std::string_view to) override;
  bool Remove(std::string_view name) override;
  std::unique_ptr<FileLock> LockForWriting(std::string_view name) override;
  Date Today() override;
  const std::filesystem::path& folder() const { return folder_; }

 private:
  // The host path of a bare name; nullopt for a name with a path in it.
  std::optional<std::filesystem::path> HostPath(std::string_view name, bool* exists);
  std::filesystem::path folder_;
};

// Files held in memory, names compared without regard to case. Open handles
// keep the content they were opened on when a rename replaces the name, as on
// a POSIX host.
class MemoryEnv : public Env {
 public:
  std::unique_ptr<File> Open(std::string_view name, bool writable) override;
  std::unique_ptr<File> Create(std::string_view name) override;
  bool Exists(std::string_view name) override;
  bool Rename(std::string_view from, std::string_view to) override;
  bool Remove(std::string_view name) override;
  std::unique_ptr<FileLock> LockForWriting(std::string_view name) override;
  Date Today() override { return today_; }

  void SetToday(Date d) { today_ = d; }
  void SetFile(std::string_view name, std::string bytes);
  std::optional<std::string> FileBytes(std::string_view name) const;
  void SetReadOnly(std::string_view name, bool readOnly);

 private:
  struct Entry {
    std::shared_ptr<std::string> data;
    bool readOnly = false;
  };
  std::map<std::string, Entry> files_;
  std::shared_ptr<std::map<std::string, bool>> locks_ =
      std::make_shared<std::map<std::string, bool>>();
  Date today_{2026, 12, 22};
};

// Passes everything to a base Env and fails one chosen mutating operation
// (write, flush, rename, truncate or create, counted together from 1). A
// failing write stores the first half of its bytes first, as a full disk or a
// power cut does. With `crashAfterFailure` every later mutating operation
// fails too, as if the machine had stopped; without it the engine's own
// recovery runs on.
class FaultEnv : public Env {
 public:
  FaultEnv(Env& base, uint64_t failAt, bool crashAfterFailure)
      : base_(base), failAt_(failAt), crash_(crashAfterFailure) {}
  std::unique_ptr<File> Open(std::string_view name, bool writable) override;
  std::unique_ptr<File> Create(std::string_view name) override;
  bool Exists(std::string_view name) override { return base_.Exists(name); }
  bool Rename(std::string_view from, std::string_view to) override;
  bool Remove(std::string_view name) override;
  std::unique_ptr<FileLock> LockForWriting(std::string_view name) override {
    return base_.LockForWriting(name);
  }
  Date Today() override { return base_.Today(); }

  // Whether this mutating operation may go ahead; counts it.
  bool Allow();
  uint64_t operations() const { return count_; }
  bool failed() const { return failed_; }

 private:
  Env& base_;
  uint64_t failAt_;
  bool crash_;
  uint64_t count_ = 0;
  bool failed_ = false;
};

}  // namespace tq::table

namespace tq::table {

// The companion name of a file for its rewritten copy: the base name with
// "$" appended, cut to eight characters ("CAPTIONS.NDX" -> "CAPTION$.NDX").
std::string TemporaryName(std::string_view name);

}  // namespace tq::table
