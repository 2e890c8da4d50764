/*
 * Handles Ctrl-Z so that a program in full-screen mode gives the terminal back before it stops and
 * takes it again when it continues. Constructing a SuspendHandler puts OnStop on SIGTSTP and makes
 * the object the active one; destroying it puts back the earlier action and handler, so nested
 * handlers must end in reverse order. SetResume stores beforehand what Resume replays inside the
 * signal handler.
 */
#include "platform/console/terminal_suspend.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tq {

namespace {
// The handler in charge; written only outside signal handlers.
std::atomic<SuspendHandler*> activeHandler{nullptr};
static_assert(std::atomic<SuspendHandler*>::is_always_lock_free);

void WriteAll(int fd, const char* p, size_t left) {
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    p += n;
    left -= static_cast<size_t>(n);
  }
}

void Install(void (*handler)(int), struct sigaction* old) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &action, old);
}
}  // namespace

// With a negative descriptor, or when SIGTSTP is ignored or handled by other code, nothing is
// installed and the destructor does nothing.
SuspendHandler::SuspendHandler(int ttyFd, const BreakHandler& restore)
    : ttyFd_(ttyFd), restore_(restore) {
  struct sigaction current {};
  if (ttyFd_ < 0 || sigaction(SIGTSTP, nullptr, &current) != 0) return;
  // A handler of our own (an earlier console's) counts as the default.
  if (current.sa_handler != SIG_DFL && current.sa_handler != &SuspendHandler::OnStop) return;
  // Set before Install, so that a signal arriving at once already finds this object.
  previous_ = activeHandler.exchange(this);
  Install(&SuspendHandler::OnStop, &old_);
  installed_ = true;
}

SuspendHandler::~SuspendHandler() {
  if (!installed_) return;
  sigaction(SIGTSTP, &old_, nullptr);
  activeHandler.store(previous_);
}

void SuspendHandler::SetResume(const termios* modes, std::string_view bytes) {
  if (modes) modes_ = *modes;
  haveModes_ = modes != nullptr;
  // Bytes beyond the fixed buffer are dropped.
  enterLength_ = std::min(bytes.size(), enter_.size() - 1);
  std::copy_n(bytes.begin(), enterLength_, enter_.begin());
}

void SuspendHandler::Resume() {
  if (haveModes_) tcsetattr(ttyFd_, TCSANOW, &modes_);
  WriteAll(ttyFd_, enter_.data(), enterLength_);
  resumed_.store(true);
}

void SuspendHandler::OnStop(int) {
  // The interrupted code may be about to read errno.
  const int savedErrno = errno;
  SuspendHandler* h = activeHandler.load();
  const bool fullScreen = h && h->fullScreen_.load();
  if (fullScreen) h->restore_.RestoreTerminal();
  RaiseAsByDefault(SIGTSTP);
  // Continued: blocked again, as in the handler.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_BLOCK, &set, nullptr);
  // Installed again so that the next Ctrl-Z also comes here.
  Install(&SuspendHandler::OnStop, nullptr);
  if (fullScreen) h->Resume();
  errno = savedErrno;
}

}  // namespace tq
