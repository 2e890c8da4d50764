// Host calls that fail on purpose, for the tests of the safe writes: the nth
// call of one kind fails with a chosen errno, or the process ends there as if
// killed. A failed write stands for a full disk, so every write after it fails
// too. Each call is logged with the file it concerns.
#pragma once

#include <signal.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "platform/files/host_calls.h"

namespace tq::testing {

class FaultCalls : public HostCalls {
 public:
  enum class Kind { kOpen, kWrite, kClose, kRename };

  // The `nth` call (from 1) of `kind` fails with `error`.
  void FailAt(Kind kind, int nth, int error) {
    kind_ = kind;
    nth_ = nth;
    error_ = error;
    kill_ = false;
  }
  // The process is killed just before the `nth` call of `kind` is made.
  void KillAt(Kind kind, int nth) {
    kind_ = kind;
    nth_ = nth;
    kill_ = true;
  }

  int Count(Kind kind) const {
    auto it = counts_.find(kind);
    return it == counts_.end() ? 0 : it->second;
  }
  // The names the successful renames put in place, in order.
  const std::vector<std::string>& Renamed() const { return renamed_; }
  // What the calls did, in order: "open NAME", "write NAME", "close NAME",
  // "rename NAME", "fsync NAME", with " failed" after a failure.
  const std::vector<std::string>& Log() const { return log_; }

  int OpenAt(int dirFd, const char* name, int flags, mode_t mode) override {
    if (Faulted(Kind::kOpen, std::string("open ") + name)) return -1;
    const int fd = HostCalls::OpenAt(dirFd, name, flags, mode);
    if (fd >= 0) names_[fd] = name;
    return fd;
  }
  ssize_t Write(int fd, const void* bytes, size_t count) override {
    if (diskFull_ || Faulted(Kind::kWrite, "write " + names_[fd])) {
      if (!diskFull_) diskFull_ = true;
      errno = error_;
      return -1;
    }
    return HostCalls::Write(fd, bytes, count);
  }
  int Close(int fd) override {
    const std::string name = names_[fd];
    names_.erase(fd);
    if (Faulted(Kind::kClose, "close " + name)) {
      HostCalls::Close(fd);
      errno = error_;
      return -1;
    }
    return HostCalls::Close(fd);
  }
  // Logged only: "fsync NAME" for a file opened here, "fsync folder" else.
  int Fsync(int fd) override {
    const auto it = names_.find(fd);
    log_.push_back("fsync " + (it == names_.end() ? std::string("folder") : it->second));
    return HostCalls::Fsync(fd);
  }
  int RenameAt(int fromDirFd, const char* from, int toDirFd, const char* to) override {
    if (Faulted(Kind::kRename, std::string("rename ") + to)) return -1;
    const int result = HostCalls::RenameAt(fromDirFd, from, toDirFd, to);
    if (result == 0) renamed_.push_back(to);
    return result;
  }

 private:
  bool Faulted(Kind kind, const std::string& what) {
    const int n = ++counts_[kind];
    if (kind != kind_ || n != nth_) {
      log_.push_back(what);
      return false;
    }
    if (kill_) ::raise(SIGKILL);
    log_.push_back(what + " failed");
    errno = error_;
    return true;
  }

  Kind kind_ = Kind::kOpen;
  int nth_ = 0;  // 0: nothing fails
  int error_ = 0;
  bool kill_ = false;
  bool diskFull_ = false;
  std::map<Kind, int> counts_;
  std::map<int, std::string> names_;
  std::vector<std::string> renamed_;
  std::vector<std::string> log_;
};

}  // namespace tq::testing
