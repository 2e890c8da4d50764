#include "platform/console/terminal_console.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <cwchar>
#include <type_traits>

#include "platform/console/terminal_charset.h"
#include "platform/signals/signal_owner.h"

namespace tq {

namespace {

// How often a waiting ReadKey looks at the terminal size when no signal woke it.
constexpr int kSizePollMs = 500;

// xterm's modifyOtherKeys, mode 1: keys that otherwise send the same bytes as
// another (Ctrl+Enter and Enter) get a sequence of their own; tmux honours it
// with extended-keys on. Asked for only where the terminal type says it is
// understood: elsewhere a terminal might take it for a colour change.
constexpr std::string_view kModifyOtherKeysOn = "\x1b[>4;1m";
constexpr std::string_view kModifyOtherKeysOff = "\x1b[>4m";

bool UnderstandsModifyOtherKeys(const std::string& type) {
  return type.rfind("xterm", 0) == 0 || type.rfind("tmux", 0) == 0;
}

size_t WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

bool SameTerminal(int a, int b) {
  struct stat sa {
  }, sb{};
  if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
  if (!S_ISCHR(sa.st_mode) || !S_ISCHR(sb.st_mode)) return false;
  if (sa.st_rdev == sb.st_rdev) return true;
  // A descriptor opened through /dev/tty reports that node, not the terminal
  // behind it: two terminals of one session are the same one.
  if (!isatty(a) || !isatty(b)) return false;
  const pid_t session = tcgetsid(a);
  return session != -1 && session == tcgetsid(b);
}

// The glyphs' widths on a UTF-8 terminal are asked of a UTF-8 LC_CTYPE. Only
// LC_CTYPE is touched, so number formatting stays as it was.
void UseUtf8Characters() {
  auto isUtf8 = [] {
    const char* codeset = nl_langinfo(CODESET);
    return codeset && IsUtf8Charset(codeset);
  };
  if (isUtf8()) return;
  if (std::setlocale(LC_CTYPE, "") && isUtf8()) return;
  std::setlocale(LC_CTYPE, "C.UTF-8");
}

// What raw mode turns off beyond cbreak: the keys the terminal driver would
// take for itself (interrupt, quit, suspend, stop and start, literal next) and
// the line discipline's carriage-return translation.
void MakeRaw(termios& t) {
  t.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | IEXTEN | ECHO);
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | BRKINT | ISTRIP);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

// Full-screen mode's terminal: cbreak, no echo, no carriage-return
// translation of the keys (Enter is 13); or raw. Output is sent as it is:
// every byte the encoder writes means what it says (a line feed only scrolls),
// and the driver does not look at each one on the way.
termios FullScreenModes(termios t, bool raw) {
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL);
  t.c_lflag |= ISIG;
  t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (raw) MakeRaw(t);
  return t;
}

TerminalPalette PaletteOf(const TerminalCaps& caps, bool colour) {
  if (!colour || caps.drawing.foreground.empty() || caps.drawing.background.empty())
    return TerminalPalette::kMono;
  if (caps.colours >= 16 && caps.colourPairs >= 129) return TerminalPalette::kSixteen;
  return TerminalPalette::kEight;
}

// The terminal in cbreak (or raw) mode for a key read in line mode, put back
// after.
class LineModeKeyRead {
 public:
  LineModeKeyRead(int fd, bool raw) : fd_(fd) {
    if (tcgetattr(fd_, &saved_) != 0) return;
    termios t = saved_;
    if (raw) MakeRaw(t);
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    active_ = tcsetattr(fd_, TCSANOW, &t) == 0;
  }
  ~LineModeKeyRead() {
    if (active_) tcsetattr(fd_, TCSANOW, &saved_);
  }
  LineModeKeyRead(const LineModeKeyRead&) = delete;
  LineModeKeyRead& operator=(const LineModeKeyRead&) = delete;

 private:
  int fd_;
  termios saved_{};
  bool active_ = false;
};

}  // namespace

size_t WriteConsoleOutput(int fd, std::string_view bytes, const std::string& charset) {
  if (isatty(fd))
    return WriteAll(fd, Cp437TextForTerminal(bytes, charset.empty() ? LocaleCharset() : charset));
  return WriteAll(fd, bytes);
}

std::unique_ptr<TerminalConsole> TerminalConsole::Open(const TerminalOptions& options) {
  if (IsUtf8Charset(options.charset)) UseUtf8Characters();
  std::optional<TerminalCaps> caps = ReadTerminalCaps(options.terminalType, options.outFd);
  if (!caps) return nullptr;
  caps->drawing.charset = options.charset;
  if (BehindMultiplexer(options.terminalType, options.multiplexerVariables))
    caps->drawing.erasesInBackground = false;
  return std::unique_ptr<TerminalConsole>(new TerminalConsole(options, std::move(*caps)));
}

TerminalConsole::TerminalConsole(const TerminalOptions& options, TerminalCaps caps)
    : options_(options),
      caps_(std::move(caps)),
      breakHandler_(options.outFd),
      suspendHandler_(options.outFd, breakHandler_),
      colour_(caps_.colours >= 8 && caps_.colourPairs >= 64 && !options.noColour),
      encoder_(caps_.drawing, PaletteOf(caps_, colour_)) {
  modifyOtherKeys_ = UnderstandsModifyOtherKeys(options_.terminalType);
  std::string reset = caps_.reset;
  if (modifyOtherKeys_) reset += kModifyOtherKeysOff;
  breakHandler_.SetResetSequence(reset);
  for (const KeySequence& k : caps_.keys) decoder_.AddSequence(k.bytes, k.key, k.modifiers);
  if (auto highHalf = HighHalfOf(options_.charset)) decoder_.UseSingleByteCharset(*highHalf);
  stdoutIsTerminal_ = SameTerminal(options_.stdoutFd, options_.outFd);
}

TerminalConsole::~TerminalConsole() {
  if (fullScreen_ && !released_) GiveTerminalBack();
  breakHandler_.SetFullScreen(false);
  if (options_.ownsFds) {
    close(options_.inFd);
    if (options_.outFd != options_.inFd) close(options_.outFd);
  }
}

void TerminalConsole::Start() {
  started_ = true;
  // The size is asked of the terminal only when the count of SIGWINCHs has
  // moved, not on every update and every key; always where another handler
  // had SIGWINCH first.
  resizesCounted_ = signal_owner::CountResizes();
  // The modes to give back are those before the first full-screen mode.
  haveModes_ = tcgetattr(options_.inFd, &shellModes_) == 0;
  if (haveModes_) programModes_ = FullScreenModes(shellModes_, options_.raw);
  std::string enter = caps_.enterScreen + caps_.keypadOn;
  if (modifyOtherKeys_) enter += kModifyOtherKeysOn;
  suspendHandler_.SetResume(haveModes_ ? &programModes_ : nullptr, enter);
}

void TerminalConsole::TakeTerminal() {
  if (haveModes_) tcsetattr(options_.inFd, TCSANOW, &programModes_);
  out_ += caps_.enterScreen;
  out_ += caps_.keypadOn;
  if (modifyOtherKeys_) out_ += kModifyOtherKeysOn;
  fullScreen_ = true;
  breakHandler_.SetFullScreen(true);
  suspendHandler_.SetFullScreen(true);
  ForgetTerminal();
}

void TerminalConsole::BackFromStop() {
  // Whatever ran meanwhile may have drawn on the terminal and hidden the cursor.
  if (!suspendHandler_.TakeResumed()) return;
  ForgetTerminal();
  cursorVisible_ = -1;
}

void TerminalConsole::ForgetTerminal() {
  shownValid_ = false;
  sizeUnknown_ = true;
  encoder_.Forget();
}

void TerminalConsole::GiveTerminalBack() {
  suspendHandler_.SetFullScreen(false);
  if (modifyOtherKeys_) out_ += kModifyOtherKeysOff;
  encoder_.Plain(out_);
  // The bottom-left corner, where a terminal without an alternate screen
  // goes on with the shell's lines.
  if (rows_ > 0) encoder_.MoveTo(rows_ - 1, 0, out_);
  if (cursorVisible_ != 1) out_ += caps_.cursorShown;
  cursorVisible_ = 1;  // as a child or the shell expects it
  out_ += caps_.keypadOff;
  out_ += caps_.leaveScreen;
  Flush();
  encoder_.Forget();
  if (haveModes_) tcsetattr(options_.inFd, TCSANOW, &shellModes_);
  breakHandler_.SetFullScreen(false);
}

void TerminalConsole::EnterFullScreen() {
  if (fullScreen_) return;
  if (!started_) Start();
  if (released_) {
    fullScreen_ = true;  // taken when the child gives the terminal back
    return;
  }
  TakeTerminal();
  Present();  // draws everything
}

void TerminalConsole::LeaveFullScreen() {
  if (!fullScreen_) return;
  if (!released_) GiveTerminalBack();
  fullScreen_ = false;
}

bool TerminalConsole::CheckSize(bool ask) {
  const unsigned signalled = signal_owner::Resizes();
  if (!ask && !sizeUnknown_ && resizesCounted_ && signalled == resizesSeen_) return false;
  resizesSeen_ = signalled;
  sizeUnknown_ = false;
  int rows = rows_ > 0 ? rows_ : caps_.defaultRows,
      columns = columns_ > 0 ? columns_ : caps_.defaultColumns;
  winsize ws{};
  if (ioctl(options_.outFd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    rows = ws.ws_row;
    columns = ws.ws_col;
  }
  if (rows == rows_ && columns == columns_) return false;
  rows_ = rows;
  columns_ = columns;
  shownValid_ = false;
  return true;
}

void TerminalConsole::Present() {
  if (!fullScreen_ || released_) return;
  BackFromStop();
  CheckSize();
  const bool small = rows_ < kScreenRows || columns_ < kScreenColumns;
  int drawRows = std::min(rows_, kScreenRows);
  if (small && rows_ - 1 < drawRows) drawRows = rows_ - 1;
  const int drawColumns = std::min(columns_, kScreenColumns);
  const bool cursorShown = screen_.cursorRow >= 0 && screen_.cursorRow < drawRows &&
                           screen_.cursorColumn >= 0 && screen_.cursorColumn < drawColumns;
  // Hidden before the cells are drawn, shown once it is in place.
  if (!cursorShown && cursorVisible_ != 0) {
    out_ += caps_.cursorHidden;
    cursorVisible_ = 0;
  }
  const bool redraw = !shownValid_;
  if (redraw) {
    encoder_.SetTerminalSize(rows_, columns_);
    encoder_.Clear(caps_.clear, screen_, out_);
  }
  encoder_.Update(screen_, drawRows, drawColumns, out_);
  if (small && redraw) encoder_.Notice(rows_ - 1, kSmallTerminalNotice, out_);
  shownValid_ = true;
  if (cursorShown) {
    encoder_.MoveTo(screen_.cursorRow, screen_.cursorColumn, out_);
    if (cursorVisible_ != 1) {
      out_ += caps_.cursorShown;
      cursorVisible_ = 1;
    }
  }
  Flush();
}

void TerminalConsole::Flush() {
  if (out_.empty()) return;
  bytesSent_ += WriteAll(options_.outFd, out_);
  out_.clear();
}

void TerminalConsole::ClearTerminal() {
  if (fullScreen_) return;  // the screen memory is what shows then
  WriteToTerminal(caps_.clear);
}

void TerminalConsole::WriteToTerminal(std::string_view bytes) {
  bytesSent_ += WriteAll(options_.outFd, bytes);
}

void TerminalConsole::WriteToStdout(std::string_view bytes) {
  const size_t n = WriteConsoleOutput(options_.stdoutFd, bytes, options_.charset);
  if (stdoutIsTerminal_) bytesSent_ += n;
}

void TerminalConsole::Teletype(std::string_view bytes) {
  ScreenMemory& s = screen_;
  int& column = s.cursorColumn;
  int& row = s.cursorRow;
  column = std::clamp(column, 0, kScreenColumns - 1);
  row = std::clamp(row, 0, kScreenRows - 1);
  auto lineFeed = [&] {
    if (++row < kScreenRows) return;
    row = kScreenRows - 1;
    const uint8_t fill = s.At(column, row).attribute;
    std::copy(s.cells.begin() + kScreenColumns, s.cells.end(), s.cells.begin());
    for (int c = 0; c < kScreenColumns; ++c) s.At(c, row) = Cell{' ', fill};
  };
  auto put = [&](uint8_t ch) {
    s.At(column, row).character = ch;
    if (++column == kScreenColumns) {
      column = 0;
      lineFeed();
    }
  };
  for (unsigned char b : bytes) {
    switch (b) {
      case 0x07:
        WriteToTerminal(caps_.bellSound);
        break;
      case 0x08:
        if (column > 0) --column;
        break;
      case 0x09:
        do put(' ');
        while (column % 8 != 0);
        break;
      case 0x0A:
        lineFeed();
        break;
      case 0x0D:
        column = 0;
        break;
      default:
        put(b);
    }
  }
}

void TerminalConsole::ConsoleWrite(std::string_view bytes) {
  if (fullScreen_ && stdoutIsTerminal_) {
    Teletype(bytes);
    Present();
    return;
  }
  WriteToStdout(bytes);
}

void TerminalConsole::ReleaseTerminal() {
  if (fullScreen_ && !released_) GiveTerminalBack();
  released_ = true;
  breakHandler_.SetTerminalOwned(false);
}

void TerminalConsole::ReclaimTerminal() {
  breakHandler_.SetTerminalOwned(true);
  released_ = false;
  if (fullScreen_) {
    TakeTerminal();
    Present();  // everything drawn again
  } else if (breakHandler_.HasSaneModes()) {
    // A child that ended badly may have left the terminal raw.
    tcsetattr(options_.outFd, TCSANOW, &breakHandler_.SaneModes());
  }
}

KeyRecord TerminalConsole::ReadKey() {
  if (fullScreen_) return WaitForKey();
  LineModeKeyRead lineMode(options_.inFd, options_.raw);
  return WaitForKey();
}

KeyRecord TerminalConsole::WaitForKey() {
  while (true) {
    if (auto key = decoder_.Next()) return *key;
    if (fullScreen_ && !released_) {
      BackFromStop();
      if (CheckSize() || !shownValid_) Present();
    }
    pollfd p{options_.inFd, POLLIN, 0};
    const int rc = poll(&p, 1, decoder_.Pending() ? KeyDecoder::kEscapeDelayMs : kSizePollMs);
    if (rc < 0) {
      if (errno == EINTR) continue;  // a resize, most likely: looked at above
      break;
    }
    if (rc == 0) {
      if (decoder_.Pending()) {
        decoder_.TimePassed();
      } else {
        sizeUnknown_ = true;  // in case a resize went unsignalled
      }
      continue;
    }
    if (p.revents & POLLIN) {
      char buffer[256];
      ssize_t n = read(options_.inFd, buffer, sizeof buffer);
      if (n > 0) {
        decoder_.Feed(std::string_view(buffer, static_cast<size_t>(n)));
        continue;
      }
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    }
    break;  // end of input or an error: the terminal is gone
  }
  // The terminal hung up. End as on SIGHUP; should that be ignored, go on with
  // Esc, which closes whatever waits for a key.
  raise(SIGHUP);
  return PcKeyRecord(PcKey::kEsc);
}

KeyRecord NullConsole::ReadKey() {
  return PcKeyRecord(PcKey::kEsc);
}

void NullConsole::ConsoleWrite(std::string_view bytes) {
  WriteConsoleOutput(stdoutFd_, bytes);
}

}  // namespace tq
