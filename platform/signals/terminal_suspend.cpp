/*
 * Stores in advance the modes and bytes that take the terminal again after a stop; once the
 * program continues, the signal handler has Resume apply them and set the flag that TakeResumed
 * clears.
 */
#include "platform/signals/terminal_suspend.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/signals/signal_owner.h"

namespace tq {

namespace {

void WriteAll(int fd, const char* p, size_t left) {
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    p += n;
    left -= static_cast<size_t>(n);
  }
}

}  // namespace

SuspendHandler::SuspendHandler(int ttyFd, const BreakHandler& restore)
    : ttyFd_(ttyFd), restore_(restore) {
  if (ttyFd_ < 0) return;
  installed_ = signal_owner::SetSuspendHandler(this, &previous_);
}

SuspendHandler::~SuspendHandler() {
  // A handler that did not take SIGTSTP must not touch the signal owner's table, where another may
  // be in charge.
  if (installed_) signal_owner::ClearSuspendHandler(previous_);
}

void SuspendHandler::SetResume(const termios* modes, std::string_view bytes) {
  if (modes) modes_ = *modes;
  haveModes_ = modes != nullptr;
  enterLength_ = std::min(bytes.size(), enter_.size() - 1);
  std::copy_n(bytes.begin(), enterLength_, enter_.begin());
}

void SuspendHandler::Resume() {
  if (haveModes_) tcsetattr(ttyFd_, TCSANOW, &modes_);
  WriteAll(ttyFd_, enter_.data(), enterLength_);
  resumed_.store(true);
}

}  // namespace tq
