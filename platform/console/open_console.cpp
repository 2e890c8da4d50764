// The one place that picks the console backend.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/console/console.h"
#include "platform/console/terminal_charset.h"
#include "platform/console/terminal_console.h"

namespace tq {

std::unique_ptr<Console> OpenConsole() {
  return OpenConsole(ConsoleOptions{});
}

std::unique_ptr<Console> OpenConsole(const ConsoleOptions& consoleOptions) {
  // The controlling terminal, not standard input or output: both may be
  // redirected while the user still sits at the terminal.
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::make_unique<NullConsole>();
  TerminalOptions options;
  options.inFd = fd;
  options.outFd = fd;
  options.stdoutFd = STDOUT_FILENO;
  options.ownsFds = true;
  options.raw = consoleOptions.raw;
  const char* term = std::getenv("TERM");
  options.terminalType = term ? term : "";
  const char* noColour = std::getenv("NO_COLOR");
  options.noColour = noColour != nullptr && *noColour != '\0';
  options.charset = LocaleCharset();
  options.multiplexerVariables = std::getenv("STY") != nullptr || std::getenv("TMUX") != nullptr;
  if (auto console = TerminalConsole::Open(options)) return console;
  // A terminal that cannot be driven (TERM unset, unknown or "dumb"): treated
  // as none.
  close(fd);
  return std::make_unique<NullConsole>();
}

}  // namespace tq
