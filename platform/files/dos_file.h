// An open file as DOS handles work: read and write at a position that moves,
// absolute seek, length. Opened through a FileSystem.
//
// A failed open or create, and the first failed read or write, leave their
// Status (the DOS name, errno and the DOS error code) in status(); a caller
// that wants the failure silent simply does not ask for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/file_system.h"
#include "platform/status.h"

namespace tq {

class DosFile {
 public:
  DosFile() = default;
  // The open file, or none with the failure.
  DosFile(Result<std::unique_ptr<File>> opened, std::string_view dosName);

  bool IsOpen() const { return file_ != nullptr; }
  // Why the file is not open, or the first read or write that failed.
  const Status& status() const { return status_; }
  // Reads up to n bytes; fewer (0 on error or at the end) when the data ends.
  size_t Read(void* buffer, size_t n);
  // Writes all n bytes or none, and returns how many were written.
  size_t Write(const void* buffer, size_t n);
  bool Seek(uint64_t offset);
  std::optional<uint64_t> Length() const;
  bool Truncate(uint64_t length);
  bool Sync();
  void Close() { file_.reset(); }

 private:
  void Fail(const Status& failure);

  std::unique_ptr<File> file_;
  uint64_t position_ = 0;
  std::string name_;  // the DOS name it was opened by, for its failures
  Status status_;
};

// An existing regular file (see FileSystem::Open).
DosFile OpenDosFile(FileSystem& files, std::string_view dosName, OpenMode mode);
// Creates the file, or truncates an existing one (see FileSystem::Create).
DosFile CreateDosFile(FileSystem& files, std::string_view dosName);
// All the bytes of an existing file, or nullopt when it cannot be opened or
// a read of it fails (never the part read before the failure).
std::optional<std::string> ReadWholeDosFile(FileSystem& files, std::string_view dosName);
// The same, telling a missing file (nullopt) from one that is there but
// cannot be read (the failure): a writer must not take the second for the
// first and write over it.
Result<std::optional<std::string>> ReadDosFileIfThere(FileSystem& files, std::string_view dosName);
// Replaces the file by `bytes` through its own durable replacement (see
// PendingFile): done, the new file in place and durable, or the failure, the
// old file standing.
Status ReplaceWholeDosFile(FileSystem& files, std::string_view dosName, std::string_view bytes);

}  // namespace tq
