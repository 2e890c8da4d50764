// A generated file written the safe way: under a temporary host name in the
// directory of the file it replaces, then renamed over that file by Commit,
// so that a reader (WordPerfect) meets the old file or the new one and never
// an empty or half-written one. Until Commit the old file stays as it was; on
// any failure it still does, and the temporary is removed.
//
// The name resolves as every DOS name does (an existing "-crt1.pf" is what
// "-CRT1.PF" replaces). The write must land inside the name's drive folder
// after links are followed (WriteBoundOf): a link to a file inside the drive
// has its target replaced and stays a link; a link that leads out of the drive
// (or nowhere) counts as no file, so a new file takes the link's place and
// nothing outside is touched. Directories, other non-files and read-only files
// are never replaced. The temporary is a host dot-file, which no DOS directory
// search shows; a process killed before Commit leaves one behind, never a torn
// file under the real name.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host_calls.h"
#include "platform/status.h"

namespace tq {

class ReplacementFile {
 public:
  ReplacementFile() = default;
  // Not open, its failure in status(), when the file cannot be replaced.
  static ReplacementFile Begin(std::string_view dosName, HostCalls& calls = HostSystemCalls());
  ReplacementFile(ReplacementFile&& other) noexcept;
  ReplacementFile& operator=(ReplacementFile&& other) noexcept;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  ~ReplacementFile() { Abandon(); }

  bool IsOpen() const { return fd_ >= 0; }
  // Writes and returns how many bytes were written; a short count records the
  // failure, after which nothing more is written.
  size_t Write(const void* bytes, size_t count);
  bool Seek(uint64_t offset);
  // Closes the temporary and renames it over the file; the status of the
  // whole file (the first failure of its writes, its close or its rename).
  Status Commit();
  // Drops the temporary; the old file stays.
  void Abandon();
  const Status& status() const { return status_; }

 private:
  void Fail(int hostErrno);
  void Reset();

  HostCalls* calls_ = nullptr;
  int dirFd_ = -1;
  int fd_ = -1;
  std::string dosName_;
  std::string name_;          // the replaced file's name in its directory
  std::string temporary_;     // the temporary's name there
  struct stat dirBefore_ {};  // the directory before the temporary was made
  Status status_;
};

}  // namespace tq
