// The host calls through which generated files are written, as an interface,
// so that a test can make any one of them fail (a full disk, a failed rename)
// and see the order in which they were made. The host's own implementation
// holds no state.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace tq {

class HostCalls {
 public:
  virtual ~HostCalls() = default;
  virtual int OpenAt(int dirFd, const char* name, int flags, mode_t mode);
  virtual ssize_t Write(int fd, const void* bytes, size_t count);
  virtual int Close(int fd);
  virtual int Fsync(int fd);
  virtual int RenameAt(int fromDirFd, const char* from, int toDirFd, const char* to);
  virtual int UnlinkAt(int dirFd, const char* name);
};

// The calls as the host makes them.
HostCalls& HostSystemCalls();

}  // namespace tq
