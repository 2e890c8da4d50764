/*
 * Finds a program by its DOS name, runs it on the terminal and folds the way it ended into one
 * 16-bit word. RunChildProgram looks for the file first, then has the console release the
 * terminal, changes two signal dispositions for the length of the run and calls Spawn, which
 * starts the child and waits. The dispositions are put back before the console reclaims the
 * terminal.
 */
#include "platform/process/child_process.h"
#include "platform/dos_text.h"

#include <dirent.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

extern char** environ;

namespace tq {

namespace fs = std::filesystem;

namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
  return DosEqualNoCase(a, b);
}

// EISDIR and ETXTBSY count as access denied because the file is there but cannot be run; EAGAIN, a
// process limit reached, counts as lack of memory.
uint16_t DosErrorOf(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return kDosFileNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
      return kDosAccessDenied;
    case ENOMEM:
    case E2BIG:
    case EAGAIN:
      return kDosNotEnoughMemory;
    case ENOEXEC:
    case ELIBBAD:
      return kDosBadFormat;
    default:
      return kDosGeneralFailure;
  }
}

// Sets a signal's disposition for the time of the child run and puts the old
// one back afterwards.
class SignalDisposition {
 public:
  SignalDisposition(int signal, void (*handler)(int)) : signal_(signal) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal_, &action, &old_);
  }
  ~SignalDisposition() { sigaction(signal_, &old_, nullptr); }
  SignalDisposition(const SignalDisposition&) = delete;
  SignalDisposition& operator=(const SignalDisposition&) = delete;

 private:
  int signal_;
  struct sigaction old_ {};
};

uint16_t Spawn(const fs::path& program) {
  posix_spawnattr_t attr;
  if (posix_spawnattr_init(&attr) != 0) return kDosNotEnoughMemory;
  // The child starts with default handling of the signals we change, and
  // with nothing blocked.
  sigset_t defaults;
  sigemptyset(&defaults);
  // An ignored signal stays ignored across exec, so without this list the child would inherit the
  // SIGINT ignored by RunChildProgram, and Ctrl-C would not end it.
  for (int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGWINCH, SIGPIPE})
    sigaddset(&defaults, s);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::string path = program.string();
  char* argv[] = {path.data(), nullptr};
  pid_t pid = 0;
  // posix_spawn returns the error number itself and does not report it through errno.
  int rc = posix_spawn(&pid, path.c_str(), nullptr, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return DosErrorOf(rc);

  int status = 0;
  // A signal caught here may interrupt the wait; it is then taken up again, so that the child is
  // reaped and its status kept.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return kDosGeneralFailure;
  }
  // Exit code 3 gives 0003h, SIGINT (2) gives 0102h and SIGSEGV (11) gives 020Bh.
  if (WIFEXITED(status))
    return static_cast<uint16_t>(kEndedNormally | (WEXITSTATUS(status) & 0xFF));
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    const uint16_t type = sig == SIGINT ? kEndedByCtrlC : kEndedByCriticalError;
    return static_cast<uint16_t>(type | (sig & 0xFF));
  }
  return kDosGeneralFailure;
}

}  // namespace

std::optional<fs::path> FindProgramIn(const fs::path& directory, std::string_view dosName) {
  std::string_view bare = dosName;
  // "TQDATA.EXE" gives "TQDATA"; a name of just ".EXE" is kept whole, as nothing would be left to
  // match.
  if (bare.size() > 4 && EqualNoCase(bare.substr(bare.size() - 4), ".EXE"))
    bare = bare.substr(0, bare.size() - 4);
  std::optional<fs::path> exact, stem;
  std::error_code ec;
  // The error_code forms do not throw: a folder that cannot be read ends the loop, and what was
  // found so far stands.
  for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const bool isExact = EqualNoCase(name, dosName);
    if (!isExact && !EqualNoCase(name, bare)) continue;
    std::error_code statError;
    if (fs::is_directory(it->path(), statError)) continue;
    if (isExact) {
      exact = it->path();
    } else {
      // Kept but not returned yet, since directory order is arbitrary and an exact name may still
      // follow.
      stem = it->path();
    }
  }
  return exact ? exact : stem;
}

std::optional<fs::path> ExecutableDirectory() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec || self.empty()) return std::nullopt;
  return self.parent_path();
}

uint16_t RunChildProgram(std::string_view dosName, Console& console, const ProgramSearch& search) {
  std::optional<fs::path> program = FindProgramIn(".", dosName);
  if (!program && search.fallback) program = FindProgramIn(*search.fallback, dosName);
  if (!program) return kDosFileNotFound;

  console.ReleaseTerminal();
  uint16_t result;
  {
    SignalDisposition interrupt(SIGINT, SIG_IGN);
    // The console gives the terminal back on Ctrl-Z and redraws on return;
    // while the child has the terminal, the front end only stops.
    SignalDisposition suspend(SIGTSTP, SIG_DFL);
    result = Spawn(*program);
  }
  console.ReclaimTerminal();
  return result;
}

}  // namespace tq
