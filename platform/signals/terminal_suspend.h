// Ctrl-Z (SIGTSTP) in full-screen mode: before the program stops, the
// terminal is given back as on any ending (the break handler's restore); when
// it continues, the terminal is taken again (its modes and full-screen mode)
// and the console draws everything anew. What the handler does is
// async-signal-safe: tcsetattr and write of data saved beforehand. The
// handler itself belongs to the signal owner (signal_owner.h).
#pragma once

#include <termios.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <string_view>

#include "platform/signals/break_handler.h"

namespace tq {

class SuspendHandler {
 public:
  // Taken only where SIGTSTP has its default action: a shell without job
  // control ignores it, and another handler is left in charge. Only one
  // handler is active at a time; a second one replaces the first until it is
  // destroyed.
  SuspendHandler(int ttyFd, const BreakHandler& restore);
  ~SuspendHandler();
  SuspendHandler(const SuspendHandler&) = delete;
  SuspendHandler& operator=(const SuspendHandler&) = delete;

  // What taking the terminal again means: its modes (none: left as they
  // are), and the bytes that enter full-screen mode (cut at 255 bytes).
  void SetResume(const termios* modes, std::string_view bytes);
  // Full-screen mode on and the terminal this program's: a stop gives it back.
  void SetFullScreen(bool on) { fullScreen_.store(on); }
  // True once after each continue that took the terminal again.
  bool TakeResumed() { return resumed_.exchange(false); }

  // For the signal owner, in the handler: whether a stop gives the terminal
  // back, the giving back, and the taking again after the continue.
  bool FullScreen() const { return fullScreen_.load(); }
  void GiveTerminalBack() const { restore_.RestoreTerminal(); }
  void Resume();

 private:
  int ttyFd_;
  const BreakHandler& restore_;
  bool installed_ = false;
  termios modes_{};
  bool haveModes_ = false;
  std::array<char, 256> enter_{};
  size_t enterLength_ = 0;
  std::atomic<bool> fullScreen_{false};
  std::atomic<bool> resumed_{false};
  SuspendHandler* previous_ = nullptr;
};

}  // namespace tq
