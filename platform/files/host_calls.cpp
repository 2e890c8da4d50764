/*
 * Each method makes exactly one system call and returns its result as it came, with errno left for
 * the caller; interrupted calls and short writes are not retried here.
 */
#include "platform/files/host_calls.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace tq {

int HostCalls::OpenAt(int dirFd, const char* name, int flags, mode_t mode) {
  return ::openat(dirFd, name, flags, mode);
}

ssize_t HostCalls::Write(int fd, const void* bytes, size_t count) {
  return ::write(fd, bytes, count);
}

int HostCalls::Close(int fd) {
  return ::close(fd);
}

int HostCalls::Fsync(int fd) {
  return ::fsync(fd);
}

int HostCalls::RenameAt(int fromDirFd, const char* from, int toDirFd, const char* to) {
  return ::renameat(fromDirFd, from, toDirFd, to);
}

int HostCalls::UnlinkAt(int dirFd, const char* name) {
  // With flags 0 this removes a file, not a directory.
  return ::unlinkat(dirFd, name, 0);
}

HostCalls& HostSystemCalls() {
  static HostCalls calls;  // stateless: every call goes straight to the host
  return calls;
}

}  // namespace tq
