#include "platform/signals/signal_owner.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/signals/break_handler.h"
#include "platform/signals/terminal_suspend.h"

namespace tq::signal_owner {

namespace {

// The signals of a crash, handled as the break signals are.
constexpr std::array<int, 5> kCrashSignals = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr std::array<int, 3> kEndSignals = {SIGINT, SIGTERM, SIGHUP};

// Everything the handlers reach. The pointers are written only outside
// signal handlers, before the handlers that read them are installed or after
// they are removed; the dispositions are touched only outside them too.
struct Table {
  std::atomic<BreakHandler*> breakHandler{nullptr};
  std::array<struct sigaction, kEndSignals.size()> oldEnd{};
  std::array<struct sigaction, kCrashSignals.size()> oldCrash{};
  std::atomic<SuspendHandler*> suspendHandler{nullptr};
  struct sigaction oldStop {};
  volatile sig_atomic_t resizes = 0;
  bool resizesCounted = false;
};
static_assert(std::atomic<BreakHandler*>::is_always_lock_free);
static_assert(std::atomic<SuspendHandler*>::is_always_lock_free);

Table table;

void OnBreak(int signal) {
  if (const BreakHandler* h = table.breakHandler.load()) h->RestoreTerminal();
  // A Ctrl-Break ends the program normally, as DOS does.
  if (signal == SIGINT) _exit(0);
  // End by the same signal. A crash raised by the hardware would come back
  // by itself on return, but raising it here also ends one sent with kill or
  // abort().
  RaiseAsByDefault(signal);
  _exit(128 + signal);
}

void OnExit() {
  const BreakHandler* h = table.breakHandler.load();
  if (h && h->FullScreen()) h->RestoreTerminal();
}

void InstallStop(struct sigaction* old);

void OnStop(int) {
  const int savedErrno = errno;
  SuspendHandler* h = table.suspendHandler.load();
  const bool fullScreen = h && h->FullScreen();
  if (fullScreen) h->GiveTerminalBack();
  RaiseAsByDefault(SIGTSTP);
  // Continued: blocked again, as in the handler.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_BLOCK, &set, nullptr);
  InstallStop(nullptr);
  if (fullScreen) h->Resume();
  errno = savedErrno;
}

void InstallStop(struct sigaction* old) {
  struct sigaction action {};
  action.sa_handler = &OnStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &action, old);
}

void OnResize(int) {
  table.resizes = table.resizes + 1;
}

}  // namespace

BreakHandler* SetBreakHandler(BreakHandler* handler) {
  static const bool exitHookRegistered = (std::atexit(&OnExit), true);
  (void)exitHookRegistered;
  BreakHandler* previous = table.breakHandler.exchange(handler);
  if (previous != nullptr) return previous;
  struct sigaction action {};
  action.sa_handler = &OnBreak;
  sigemptyset(&action.sa_mask);
  for (int signal : kEndSignals) sigaddset(&action.sa_mask, signal);
  for (int signal : kCrashSignals) sigaddset(&action.sa_mask, signal);
  action.sa_flags = 0;
  for (size_t i = 0; i < kEndSignals.size(); ++i)
    sigaction(kEndSignals[i], &action, &table.oldEnd[i]);
  for (size_t i = 0; i < kCrashSignals.size(); ++i)
    sigaction(kCrashSignals[i], &action, &table.oldCrash[i]);
  return nullptr;
}

void ClearBreakHandler(BreakHandler* previous) {
  if (previous == nullptr) {
    for (size_t i = 0; i < kEndSignals.size(); ++i)
      sigaction(kEndSignals[i], &table.oldEnd[i], nullptr);
    for (size_t i = 0; i < kCrashSignals.size(); ++i)
      sigaction(kCrashSignals[i], &table.oldCrash[i], nullptr);
  }
  table.breakHandler.store(previous);
}

bool SetSuspendHandler(SuspendHandler* handler, SuspendHandler** previous) {
  struct sigaction current {};
  if (sigaction(SIGTSTP, nullptr, &current) != 0) return false;
  // A handler of our own (an earlier console's) counts as the default.
  if (current.sa_handler != SIG_DFL && current.sa_handler != &OnStop) return false;
  *previous = table.suspendHandler.exchange(handler);
  if (*previous == nullptr) InstallStop(&table.oldStop);
  return true;
}

void ClearSuspendHandler(SuspendHandler* previous) {
  if (previous == nullptr) sigaction(SIGTSTP, &table.oldStop, nullptr);
  table.suspendHandler.store(previous);
}

bool CountResizes() {
  static const bool installed = [] {
    struct sigaction old {};
    if (sigaction(SIGWINCH, nullptr, &old) != 0) return false;
    if (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN) return false;
    struct sigaction action {};
    action.sa_handler = &OnResize;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGWINCH, &action, nullptr) == 0;
  }();
  table.resizesCounted = installed;
  return installed;
}

unsigned Resizes() {
  return static_cast<unsigned>(table.resizes);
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

}  // namespace tq::signal_owner
