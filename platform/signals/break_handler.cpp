/*
 * Saves a terminal's modes at construction and, from a signal handler or at exit, writes the
 * stored reset bytes and puts those modes back.
 */
#include "platform/signals/break_handler.h"

#include <unistd.h>

#include <algorithm>

#include "platform/signals/signal_owner.h"

namespace tq {

BreakHandler::BreakHandler(int ttyFd) : ttyFd_(ttyFd) {
  if (ttyFd_ >= 0 && tcgetattr(ttyFd_, &saneModes_) == 0) haveModes_ = true;
  previous_ = signal_owner::SetBreakHandler(this);
}

BreakHandler::~BreakHandler() {
  signal_owner::ClearBreakHandler(previous_);
}

void BreakHandler::SetResetSequence(std::string_view bytes) {
  resetLength_ = std::min(bytes.size(), reset_.size() - 1);
  std::copy_n(bytes.begin(), resetLength_, reset_.begin());
}

void BreakHandler::RestoreTerminal() const {
  if (ttyFd_ < 0 || !owned_.load()) return;
  if (fullScreen_.load() && resetLength_ > 0) {
    const char* p = reset_.data();
    size_t left = resetLength_;
    while (left > 0) {
      ssize_t n = write(ttyFd_, p, left);
      // Gives up on an error or a zero count, so that a dead terminal cannot keep the program from
      // ending; the modes are still set below.
      if (n <= 0) break;
      p += n;
      left -= static_cast<size_t>(n);
    }
  }
  if (haveModes_) tcsetattr(ttyFd_, TCSANOW, &saneModes_);
}

}  // namespace tq
