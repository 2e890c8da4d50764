// An open file through DOS-like services: open without creating, create or
// truncate, read with a byte count (a short count marks the end), write,
// absolute seek, length. The read-only attribute is the owner write bit, tested
// here, because the kernel never refuses a root user's write.
//
// A failed open or create, and the first failed read or write, leave their
// Status (the DOS name, errno and the DOS error code) in status(); a caller
// that wants the failure silent simply does not ask for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace tq {

enum class OpenMode { kRead, kReadWrite };

class DosFile {
 public:
  DosFile() = default;
  ~DosFile() { Close(); }
  DosFile(DosFile&& other) noexcept
      : fd_(other.fd_), name_(std::move(other.name_)), status_(std::move(other.status_)) {
    other.fd_ = -1;
  }
  DosFile& operator=(DosFile&& other) noexcept;
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;

  // An existing regular file; kReadWrite fails on a read-only file and finds
  // nothing where the file, after links, lies outside the name's drive folder.
  static DosFile Open(std::string_view dosName, OpenMode mode);
  // Creates the file, or truncates an existing one (never a read-only one).
  static DosFile Create(std::string_view dosName);

  bool IsOpen() const { return fd_ >= 0; }
  // Why the file is not open, or the first read or write that failed.
  const Status& status() const { return status_; }
  // Reads up to n bytes; fewer (0 on error or at the end) when the data ends.
  size_t Read(void* buffer, size_t n);
  // Writes up to n bytes and returns how many were written.
  size_t Write(const void* buffer, size_t n);
  bool Seek(uint64_t offset);
  std::optional<uint64_t> Length() const;
  bool Truncate(uint64_t length);
  bool Sync();
  void Close();

 private:
  // The file of descriptor `fd`; when it is -1, the failure that errno holds.
  static DosFile Opened(int fd, std::string_view dosName);
  void Fail(int hostErrno);

  int fd_ = -1;
  std::string name_;  // the DOS name it was opened by, for its failures
  Status status_;
};

// Whether the host file lacks its owner's write permission.
bool IsReadOnlyOnHost(std::string_view dosName);

}  // namespace tq
