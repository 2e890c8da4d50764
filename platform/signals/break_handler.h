// Ctrl-C, termination and hang-up: whatever way a program ends, the terminal
// is given back sane (its modes as they were at start, full-screen mode undone).
//
//   SIGINT   restore, then end with exit code 0 (a Ctrl-Break ends the program
//            normally, as DOS does)
//   SIGTERM, SIGHUP
//            restore, then end by the same signal, so the parent sees why
//   SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL
//            a crash: restore, then end by the same signal with its default
//            action (a core dump where the system keeps them)
//   exit()   restore when full-screen mode is still on
//
// The front end keeps the terminal in cbreak mode, so Ctrl-C raises SIGINT; the
// data-entry program runs the terminal raw, where Ctrl-C is a key. The
// handlers themselves belong to the signal owner (signal_owner.h), which
// reaches the one active BreakHandler; everything a restore does is
// async-signal-safe (tcsetattr and write of data saved beforehand).
#pragma once

#include <termios.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <string_view>

namespace tq {

class BreakHandler {
 public:
  // `ttyFd` is the terminal to restore, or -1 when there is none. Its current
  // modes are taken as the sane ones. Only one handler is active at a time; a
  // second one replaces the first until it is destroyed.
  explicit BreakHandler(int ttyFd);
  ~BreakHandler();
  BreakHandler(const BreakHandler&) = delete;
  BreakHandler& operator=(const BreakHandler&) = delete;

  // The bytes that undo full-screen mode (leave the alternate screen, plain
  // attributes, cursor shown, keypad off). Cut at 255 bytes.
  void SetResetSequence(std::string_view bytes);
  // Full-screen mode on: a restore also writes the reset sequence.
  void SetFullScreen(bool on) { fullScreen_.store(on); }
  // False while a child process has the terminal: a restore leaves it alone.
  void SetTerminalOwned(bool owned) { owned_.store(owned); }

  bool FullScreen() const { return fullScreen_.load(); }
  const termios& SaneModes() const { return saneModes_; }
  bool HasSaneModes() const { return haveModes_; }

  // What the handler does before the program ends.
  void RestoreTerminal() const;

 private:
  int ttyFd_;
  termios saneModes_{};
  bool haveModes_ = false;
  std::array<char, 256> reset_{};
  size_t resetLength_ = 0;
  std::atomic<bool> fullScreen_{false};
  std::atomic<bool> owned_{true};
  BreakHandler* previous_ = nullptr;
};

}  // namespace tq
