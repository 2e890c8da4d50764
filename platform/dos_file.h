// An open file through DOS-like services: open without creating, create or
// truncate, read with a byte count (a short count marks the end), write,
// absolute seek, length. The read-only attribute is the owner write bit, tested
// here, because the kernel never refuses a root user's write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tq {

enum class OpenMode { kRead, kReadWrite };

class DosFile {
 public:
  DosFile() = default;
  ~DosFile() { Close(); }
  DosFile(DosFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  DosFile& operator=(DosFile&& other) noexcept;
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;

  // An existing regular file; kReadWrite fails on a read-only file and finds
  // nothing where the file, after links, lies outside the name's drive folder.
  static DosFile Open(std::string_view dosName, OpenMode mode);
  // Creates the file, or truncates an existing one (never a read-only one).
  static DosFile Create(std::string_view dosName);

  bool IsOpen() const { return fd_ >= 0; }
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
  explicit DosFile(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// Whether the host file lacks its owner's write permission.
bool IsReadOnlyOnHost(std::string_view dosName);

}  // namespace tq
