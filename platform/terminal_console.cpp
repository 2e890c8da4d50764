#include "platform/terminal_console.h"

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

#include "platform/cp437.h"

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

namespace tq {

namespace {

// PC colour numbers 0-7 to curses colours (PC 1 is blue, curses 1 is red).
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// How often a waiting ReadKey looks at the terminal size when no signal woke it.
constexpr int kSizePollMs = 500;

// SIGWINCHs received so far. The size is asked of the terminal only when this
// has moved, not on every update and every key.
volatile sig_atomic_t resizes = 0;
// False where another handler had SIGWINCH first: the size is asked always.
bool resizesCounted = false;

void CountResize(int) {
  resizes = resizes + 1;
}

// Taken before curses starts, so that curses leaves SIGWINCH to us.
void CountResizes() {
  static const bool installed = [] {
    struct sigaction old {};
    if (sigaction(SIGWINCH, nullptr, &old) != 0) return false;
    if (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN) return false;
    struct sigaction action {};
    action.sa_handler = CountResize;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGWINCH, &action, nullptr) == 0;
  }();
  resizesCounted = installed;
}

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
  return S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode) && sa.st_rdev == sb.st_rdev;
}

// The programs speak UTF-8 to terminals; curses needs a UTF-8 LC_CTYPE to send
// it. Only LC_CTYPE is touched, so number formatting stays as it was.
void UseUtf8Characters() {
  auto isUtf8 = [] {
    const char* codeset = nl_langinfo(CODESET);
    return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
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

size_t WriteConsoleOutput(int fd, std::string_view bytes) {
  if (isatty(fd)) return WriteAll(fd, Cp437TextToUtf8(bytes));
  return WriteAll(fd, bytes);
}

std::unique_ptr<TerminalConsole> TerminalConsole::Open(const TerminalOptions& options) {
  UseUtf8Characters();
  std::optional<TerminalCaps> caps = ReadTerminalCaps(options.terminalType, options.outFd);
  if (!caps) return nullptr;
  return std::unique_ptr<TerminalConsole>(new TerminalConsole(options, std::move(*caps)));
}

TerminalConsole::TerminalConsole(const TerminalOptions& options, TerminalCaps caps)
    : options_(options),
      caps_(std::move(caps)),
      breakHandler_(options.outFd),
      colour_(caps_.colours >= 8 && caps_.colourPairs >= 64 && !options.noColour) {
  modifyOtherKeys_ = UnderstandsModifyOtherKeys(options_.terminalType);
  breakHandler_.SetResetSequence(modifyOtherKeys_ ? caps_.reset + std::string(kModifyOtherKeysOff)
                                                  : caps_.reset);
  for (const KeySequence& k : caps_.keys) decoder_.AddSequence(k.bytes, k.key, k.modifiers);
  stdoutIsTerminal_ = SameTerminal(options_.stdoutFd, options_.outFd);
  if (options_.countCursesBytes) ioStats_ = open("/proc/thread-self/io", O_RDONLY | O_CLOEXEC);
}

TerminalConsole::~TerminalConsole() {
  if (curses_) {
    set_term(curses_);
    if (fullScreen_) {
      if (modifyOtherKeys_) WriteToTerminal(kModifyOtherKeysOff);
      endwin();
      breakHandler_.SetFullScreen(false);
    }
    delscreen(curses_);
  }
  if (cursesOut_) fclose(cursesOut_);
  if (cursesIn_) fclose(cursesIn_);
  if (ioStats_ >= 0) close(ioStats_);
  if (options_.ownsFds) {
    close(options_.inFd);
    if (options_.outFd != options_.inFd) close(options_.outFd);
  }
}

uint64_t TerminalConsole::WrittenSoFar() const {
  // Curses writes straight to its file descriptor, with no hook to count on;
  // the kernel counts every byte this thread writes, and the only writes
  // between two readings are curses' own.
  if (ioStats_ < 0) return 0;
  char text[512];
  ssize_t n = pread(ioStats_, text, sizeof text - 1, 0);
  if (n <= 0) return 0;
  text[n] = '\0';
  const char* at = std::strstr(text, "wchar:");
  return at ? std::strtoull(at + 6, nullptr, 10) : 0;
}

void TerminalConsole::StartCurses() {
  if (cursesFailed_) return;
  int out = fcntl(options_.outFd, F_DUPFD_CLOEXEC, 0);
  int in = fcntl(options_.inFd, F_DUPFD_CLOEXEC, 0);
  cursesOut_ = out >= 0 ? fdopen(out, "w") : nullptr;
  cursesIn_ = in >= 0 ? fdopen(in, "r") : nullptr;
  const uint64_t before = WrittenSoFar();
  CountResizes();
  if (cursesOut_ && cursesIn_)
    curses_ = newterm(options_.terminalType.c_str(), cursesOut_, cursesIn_);
  if (!curses_) {
    // Stays in line mode for good; the screen memory is simply not shown.
    cursesFailed_ = true;
    if (cursesOut_) fclose(cursesOut_);
    if (cursesIn_) fclose(cursesIn_);
    if (!cursesOut_ && out >= 0) close(out);
    if (!cursesIn_ && in >= 0) close(in);
    cursesOut_ = cursesIn_ = nullptr;
    return;
  }
  set_term(curses_);
  // The front end wants Ctrl-C to raise SIGINT (cbreak); the data-entry
  // program takes it as a key (raw).
  if (options_.raw) {
    raw();
  } else {
    cbreak();
  }
  noecho();
  nonl();
  if (options_.raw) {
    // Curses' raw mode leaves some of it to the terminal's defaults; set all of
    // it, then make it the mode curses goes back to after an endwin.
    termios t{};
    if (tcgetattr(options_.inFd, &t) == 0) {
      MakeRaw(t);
      tcsetattr(options_.inFd, TCSANOW, &t);
    }
    def_prog_mode();
  }
  // Curses would look for typed-ahead keys twice in every update, to cut the
  // update short; the keys are read here, and an update is always sent whole.
  typeahead(-1);
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);  // sends the keypad-mode sequence; the keys are decoded here
  set_escdelay(KeyDecoder::kEscapeDelayMs);
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  InitColours();
  // Until its first endwin, curses takes itself for a program that only
  // moves the cursor, and sends every cursor jump of an update in a write
  // of its own (six writes for one record shown, each a packet over ssh).
  // Suspended before anything is drawn, it sends each update in one write;
  // the first Present resumes it.
  endwin();
  rows_ = LINES;
  columns_ = COLS;
  bytesSent_ += WrittenSoFar() - before;
}

void TerminalConsole::InitColours() {
  palette_ = TerminalPalette::kMono;
  if (!colour_ || !has_colors() || start_color() != OK) return;
  if (COLORS >= 16 && COLOR_PAIRS >= 129) {
    palette_ = TerminalPalette::kSixteen;
    // Every PC colour has a pair of its own, so pair 0 (what curses goes back
    // to after each update, and what lies outside the 80 x 25 cells) can be
    // the terminal's own colours: the cheapest to go back to.
    use_default_colors();
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < 16; ++fg) {
        const short f = static_cast<short>(kCursesColour[fg & 7] + (fg & 8));
        init_pair(static_cast<short>(1 + fg + 16 * bg), f, kCursesColour[bg]);
      }
    }
  } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
    // 63 settable pairs for 64 combinations: grey on black is pair 0.
    palette_ = TerminalPalette::kEight;
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    for (int index = 0; index < 64; ++index) {
      const int fg = index & 7, bg = index >> 3;
      const int pair = index == 7 ? 0 : index == 0 ? 7 : index;
      if (pair != 0) init_pair(static_cast<short>(pair), kCursesColour[fg], kCursesColour[bg]);
    }
  }
}

void TerminalConsole::EnterFullScreen() {
  if (fullScreen_) return;
  if (!curses_) {
    StartCurses();
    if (!curses_) return;
  }
  set_term(curses_);
  fullScreen_ = true;
  breakHandler_.SetFullScreen(true);
  shownValid_ = false;
  sizeUnknown_ = true;
  cursorVisible_ = -1;
  Present();  // resumes curses after an endwin and draws everything
  if (modifyOtherKeys_) WriteToTerminal(kModifyOtherKeysOn);
}

void TerminalConsole::LeaveFullScreen() {
  if (!fullScreen_) return;
  if (modifyOtherKeys_) WriteToTerminal(kModifyOtherKeysOff);
  const uint64_t before = WrittenSoFar();
  set_term(curses_);
  endwin();
  bytesSent_ += WrittenSoFar() - before;
  fullScreen_ = false;
  breakHandler_.SetFullScreen(false);
}

bool TerminalConsole::CheckSize(bool ask) {
  const unsigned signalled = static_cast<unsigned>(resizes);
  if (!ask && !sizeUnknown_ && resizesCounted && signalled == resizesSeen_) return false;
  resizesSeen_ = signalled;
  sizeUnknown_ = false;
  int rows = LINES, columns = COLS;
  winsize ws{};
  if (ioctl(options_.outFd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    rows = ws.ws_row;
    columns = ws.ws_col;
  }
  if (rows == rows_ && columns == columns_ && rows == LINES && columns == COLS) return false;
  resize_term(rows, columns);
  rows_ = LINES;
  columns_ = COLS;
  werase(stdscr);
  clearok(curscr, TRUE);
  shownValid_ = false;
  return true;
}

namespace {

cchar_t Glyph(const Cell& cell, TerminalPalette palette) {
  const uint8_t a = cell.attribute;
  attr_t attrs = A_NORMAL;
  short pair = 0;
  char32_t cp = Cp437ToUnicode(cell.character);
  switch (palette) {
    case TerminalPalette::kSixteen:
      pair = static_cast<short>(1 + (a & 0x0F) + 16 * ((a >> 4) & 7));
      break;
    case TerminalPalette::kEight: {
      const int index = (a & 7) + 8 * ((a >> 4) & 7);
      pair = static_cast<short>(index == 7 ? 0 : index == 0 ? 7 : index);
      if (a & 0x08) attrs |= A_BOLD;
      break;
    }
    case TerminalPalette::kMono:
      // The monochrome adapter: 70h reverse, 00h and 08h invisible, foreground
      // 1 underlined, bit 3 bright.
      if ((a & 0x77) == 0x70) {
        attrs |= A_REVERSE;
      } else if ((a & 0x77) == 0x00) {
        cp = ' ';
      } else if ((a & 0x07) == 0x01) {
        attrs |= A_UNDERLINE;
      }
      if (a & 0x08) attrs |= A_BOLD;
      break;
  }
  if (a & 0x80) attrs |= A_BLINK;
  if (cp == 0) cp = ' ';
  wchar_t text[2] = {static_cast<wchar_t>(cp), L'\0'};
  if (wcwidth(text[0]) != 1) text[0] = L'?';
  cchar_t cc;
  setcchar(&cc, text, attrs, pair, nullptr);
  return cc;
}

}  // namespace

void TerminalConsole::DrawCells(int row, int first, int count) {
  cchar_t run[kScreenColumns];
  for (int i = 0; i < count; ++i) run[i] = Glyph(screen_.At(first + i, row), palette_);
  // Copied into the window as they are: no cursor movement, no wrap, and no
  // scrolling at the bottom-right cell.
  mvadd_wchnstr(row, first, run, count);
}

void TerminalConsole::DrawNotice() {
  const int row = rows_ - 1;
  std::string_view text = kSmallTerminalNotice;
  move(row, 0);
  clrtoeol();
  attr_set(A_REVERSE, 0, nullptr);
  const int n = std::min<int>(static_cast<int>(text.size()), columns_);
  for (int i = 0; i < n; ++i) {
    // Writing the last cell of the terminal reports ERR although it is drawn.
    mvaddch(row, i, static_cast<chtype>(static_cast<unsigned char>(text[i])));
  }
  attr_set(A_NORMAL, 0, nullptr);
}

void TerminalConsole::Present() {
  if (!fullScreen_ || !curses_) return;
  const uint64_t before = WrittenSoFar();
  set_term(curses_);
  CheckSize();
  const bool small = rows_ < kScreenRows || columns_ < kScreenColumns;
  int drawRows = std::min(rows_, kScreenRows);
  if (small && rows_ - 1 < drawRows) drawRows = rows_ - 1;
  const int drawColumns = std::min(columns_, kScreenColumns);
  static_assert(std::has_unique_object_representations_v<Cell>, "rows are compared bytewise");
  for (int row = 0; row < drawRows; ++row) {
    // Most keys change a few rows: the others are passed over whole.
    if (shownValid_ && std::memcmp(&screen_.At(0, row), &shown_.At(0, row),
                                   sizeof(Cell) * static_cast<size_t>(drawColumns)) == 0)
      continue;
    int first = 0, last = drawColumns - 1;
    if (shownValid_) {
      while (screen_.At(first, row) == shown_.At(first, row)) ++first;
      while (screen_.At(last, row) == shown_.At(last, row)) --last;
    }
    DrawCells(row, first, last - first + 1);
    std::copy(&screen_.At(first, row), &screen_.At(last, row) + 1, &shown_.At(first, row));
  }
  if (small && !shownValid_) DrawNotice();
  shownValid_ = true;

  const bool cursorShown = screen_.cursorRow >= 0 && screen_.cursorRow < drawRows &&
                           screen_.cursorColumn >= 0 && screen_.cursorColumn < drawColumns;
  if (cursorShown) move(screen_.cursorRow, screen_.cursorColumn);
  if (cursorVisible_ != static_cast<int>(cursorShown)) {
    curs_set(cursorShown ? 1 : 0);
    cursorVisible_ = cursorShown;
  }
  leaveok(stdscr, cursorShown ? FALSE : TRUE);
  refresh();
  bytesSent_ += WrittenSoFar() - before;
}

void TerminalConsole::ClearTerminal() {
  if (fullScreen_) return;  // the screen memory is what shows then
  WriteToTerminal(caps_.clear);
}

void TerminalConsole::WriteToTerminal(std::string_view bytes) {
  bytesSent_ += WriteAll(options_.outFd, bytes);
}

void TerminalConsole::WriteToStdout(std::string_view bytes) {
  const size_t n = WriteConsoleOutput(options_.stdoutFd, bytes);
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
      case 0x07: {
        const uint64_t before = WrittenSoFar();
        beep();
        bytesSent_ += WrittenSoFar() - before;
        break;
      }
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
  if (fullScreen_ && curses_) {
    if (modifyOtherKeys_) WriteToTerminal(kModifyOtherKeysOff);
    const uint64_t before = WrittenSoFar();
    set_term(curses_);
    endwin();
    bytesSent_ += WrittenSoFar() - before;
    breakHandler_.SetFullScreen(false);
  }
  breakHandler_.SetTerminalOwned(false);
}

void TerminalConsole::ReclaimTerminal() {
  breakHandler_.SetTerminalOwned(true);
  if (fullScreen_ && curses_) {
    breakHandler_.SetFullScreen(true);
    shownValid_ = false;
    sizeUnknown_ = true;
    cursorVisible_ = -1;
    Present();  // curses resumes and repaints the whole screen
    if (modifyOtherKeys_) WriteToTerminal(kModifyOtherKeysOn);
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
    if (fullScreen_ && curses_) {
      set_term(curses_);
      if (CheckSize()) Present();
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
