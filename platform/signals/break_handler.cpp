#include "platform/signals/break_handler.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace tq {

namespace {
// The handler in charge; written only outside signal handlers, before the
// handlers that read it are installed or after they are removed.
std::atomic<BreakHandler*> activeHandler{nullptr};
static_assert(std::atomic<BreakHandler*>::is_always_lock_free);

// The signals of a crash, in the order of BreakHandler::oldCrash_.
constexpr std::array<int, 5> kCrashSignals = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
}  // namespace

BreakHandler::BreakHandler(int ttyFd) : ttyFd_(ttyFd) {
  if (ttyFd_ >= 0 && tcgetattr(ttyFd_, &saneModes_) == 0) haveModes_ = true;
  static const bool exitHookRegistered = (std::atexit(&BreakHandler::OnExit), true);
  (void)exitHookRegistered;

  previous_ = activeHandler.exchange(this);
  struct sigaction action {};
  action.sa_handler = &BreakHandler::OnSignal;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  sigaddset(&action.sa_mask, SIGHUP);
  for (int signal : kCrashSignals) sigaddset(&action.sa_mask, signal);
  action.sa_flags = 0;
  sigaction(SIGINT, &action, &oldInt_);
  sigaction(SIGTERM, &action, &oldTerm_);
  sigaction(SIGHUP, &action, &oldHup_);
  for (size_t i = 0; i < kCrashSignals.size(); ++i) {
    sigaction(kCrashSignals[i], &action, &oldCrash_[i]);
  }
}

BreakHandler::~BreakHandler() {
  sigaction(SIGINT, &oldInt_, nullptr);
  sigaction(SIGTERM, &oldTerm_, nullptr);
  sigaction(SIGHUP, &oldHup_, nullptr);
  for (size_t i = 0; i < kCrashSignals.size(); ++i) {
    sigaction(kCrashSignals[i], &oldCrash_[i], nullptr);
  }
  activeHandler.store(previous_);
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
      if (n <= 0) break;
      p += n;
      left -= static_cast<size_t>(n);
    }
  }
  if (haveModes_) tcsetattr(ttyFd_, TCSANOW, &saneModes_);
}

void BreakHandler::OnSignal(int signal) {
  if (const BreakHandler* h = activeHandler.load()) h->RestoreTerminal();
  if (signal == SIGINT) _exit(0);
  // End by the same signal. A crash raised by the hardware would come back
  // by itself on return, but raising it here also ends one sent with kill or
  // abort().
  RaiseAsByDefault(signal);
  _exit(128 + signal);
}

void RaiseAsByDefault(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
}

void BreakHandler::OnExit() {
  const BreakHandler* h = activeHandler.load();
  if (h && h->fullScreen_.load()) h->RestoreTerminal();
}

}  // namespace tq
