// Runs a test body in a child process with a mount namespace of its own, so
// that it can mount a file system over a directory (a change that no change
// notification reports) without touching the machine's mounts. Needs the
// right to unshare mounts (root in the test containers).
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>

namespace tq::testing {

// The body's answer, or nullopt when mounts cannot be made private here.
inline std::optional<bool> WithPrivateMounts(const std::function<bool()>& body) {
  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      ::_exit(77);
    // The child never returns into the test program, whatever the body does.
    bool ok = false;
    try {
      ok = body();
    } catch (...) {
    }
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return false;
  if (WEXITSTATUS(status) == 77) return std::nullopt;
  return WEXITSTATUS(status) == 0;
}

// Mounts an empty file system over `directory`.
inline bool MountOver(const char* directory) {
  return ::mount("tq-test", directory, "tmpfs", 0, "size=1m") == 0;
}

}  // namespace tq::testing
