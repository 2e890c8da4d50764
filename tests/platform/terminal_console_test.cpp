#include "platform/console/terminal_console.h"

#include "platform/cp437.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>

namespace tq {
namespace {

using namespace std::chrono_literals;

// The terminal console on a pty: the slave is the terminal, a thread drains
// the master so that the console never blocks, and the test reads what was sent.
class PtyTerminal {
 public:
  PtyTerminal(int rows, int columns) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(columns);
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) std::abort();
    reader_ = std::thread([this] { Drain(); });
  }
  ~PtyTerminal() {
    stop_ = true;
    reader_.join();
    close(slave_);
    close(master_);
  }

  int slave() const { return slave_; }

  void Resize(int rows, int columns) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(columns);
    ioctl(master_, TIOCSWINSZ, &ws);
    // The kernel signals the terminal's foreground processes; this one is not
    // the test's controlling terminal, so the signal is sent here.
    raise(SIGWINCH);
  }
  void Type(std::string_view bytes) {
    if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      std::abort();
  }

  // Everything received since the last call, once the line has been quiet for
  // a moment (the kernel hands pty output on asynchronously).
  std::string Take() {
    std::string last;
    size_t lastSize = SIZE_MAX;
    for (int quiet = 0; quiet < 3;) {
      std::this_thread::sleep_for(20ms);
      std::lock_guard<std::mutex> lock(mutex_);
      if (received_.size() == lastSize) {
        ++quiet;
      } else {
        quiet = 0;
        lastSize = received_.size();
      }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    std::string out = std::move(received_);
    received_.clear();
    return out;
  }

 private:
  void Drain() {
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 10) <= 0) continue;
      char buf[4096];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) continue;
      std::lock_guard<std::mutex> lock(mutex_);
      received_.append(buf, static_cast<size_t>(n));
    }
  }

  int master_ = -1, slave_ = -1;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string received_;
};

std::unique_ptr<TerminalConsole> OpenOn(PtyTerminal& pty, const char* type = "xterm-256color",
                                        bool noColour = false, int stdoutFd = -1,
                                        bool raw = false) {
  TerminalOptions o;
  o.raw = raw;
  o.inFd = pty.slave();
  o.outFd = pty.slave();
  o.stdoutFd = stdoutFd >= 0 ? stdoutFd : pty.slave();
  o.terminalType = type;
  o.noColour = noColour;
  return TerminalConsole::Open(o);
}

bool Contains(const std::string& haystack, std::string_view needle) {
  return haystack.find(needle) != std::string::npos;
}

TEST(TerminalConsole, UnknownOrDumbTerminalIsRefused) {
  PtyTerminal pty(25, 80);
  EXPECT_EQ(OpenOn(pty, "no-such-terminal"), nullptr);
  EXPECT_EQ(OpenOn(pty, "dumb"), nullptr);
  EXPECT_EQ(OpenOn(pty, ""), nullptr);
}

TEST(TerminalConsole, PresentSendsOnlyWhatChanged) {
  PtyTerminal pty(25, 80);
  auto console = OpenOn(pty);
  ASSERT_NE(console, nullptr);
  console->EnterFullScreen();
  const std::string first = pty.Take();
  EXPECT_TRUE(Contains(first, "\x1b[?1049h")) << "alternate screen";

  // Nothing changed: nothing is sent.
  uint64_t sent = console->BytesSent();
  console->Present();
  EXPECT_EQ(console->BytesSent(), sent);
  EXPECT_EQ(pty.Take(), "");

  // One cell: its glyph and little else.
  console->Screen().At(10, 5) = Cell{0x01, 0x07};
  console->Present();
  const std::string one = pty.Take();
  EXPECT_TRUE(Contains(one, "\xE2\x98\xBA")) << one;
  EXPECT_LT(one.size(), 64u) << one;
  EXPECT_EQ(console->BytesSent() - sent, one.size());

  // The whole screen in another character costs far more.
  sent = console->BytesSent();
  for (Cell& c : console->Screen().cells) c = Cell{0xB3, 0x1F};
  console->Present();
  const std::string all = pty.Take();
  EXPECT_GT(all.size(), 2000u * 3);
  EXPECT_EQ(console->BytesSent() - sent, all.size());
}

// A terminal emulator (pyte) replays everything sent; what it shows must be the
// screen memory, glyph by glyph and colour by colour.
constexpr const char* kPyteCheck = R"(
import sys, pyte
screen = pyte.Screen(80, 25)
stream = pyte.ByteStream(screen)
stream.feed(open(sys.argv[1], 'rb').read())
rows = open(sys.argv[2], encoding='utf-8').read().split('\n')
bad = 0
for r in range(25):
    shown = ''.join(screen.buffer[r][c].data for c in range(80))
    if shown != rows[r]:
        print('row', r, repr(shown), '!=', repr(rows[r])); bad += 1
for line in open(sys.argv[3]):
    c, r, fg, bg = line.split()
    ch = screen.buffer[int(r)][int(c)]
    if (ch.fg, ch.bg) != (fg, bg):
        print('cell', c, r, ch.fg, ch.bg, '!=', fg, bg); bad += 1
print('OK' if bad == 0 else 'BAD')
)";

// pyte names the bright colours (90-97) as the plain ones.
std::string PyteColour(int pc) {
  static const char* names[8] = {"black", "blue",    "green", "cyan",
                                 "red",   "magenta", "brown", "white"};
  return names[pc & 7];
}

// pyte's verdict on `sent`: "OK\n" when it shows exactly the characters and
// colours of `s`.
std::string EmulatorVerdict(const std::string& sent, const ScreenMemory& s) {
  std::string colours;
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      const Cell& c = s.At(column, row);
      if (column == 79 && row == 24) continue;  // the last cell may wrap in pyte
      colours += std::to_string(column) + " " + std::to_string(row) + " " +
                 PyteColour(c.attribute & 15) + " " + PyteColour((c.attribute >> 4) & 7) + "\n";
    }
  }
  std::string rows;
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      char32_t cp = Cp437ToUnicode(s.At(column, row).character);
      AppendUtf8(rows, cp == 0 ? U' ' : cp);
    }
    if (row < 24) rows += "\n";
  }
  char dir[] = "/tmp/tq-pyte-XXXXXX";
  if (mkdtemp(dir) == nullptr) return "no temporary folder";
  const std::string base = dir;
  std::ofstream(base + "/sent", std::ios::binary) << sent;
  std::ofstream(base + "/rows", std::ios::binary) << rows;
  std::ofstream(base + "/colours") << colours;
  std::ofstream(base + "/check.py") << kPyteCheck;
  const std::string command = "/usr/bin/python3 " + base + "/check.py " + base + "/sent " + base +
                              "/rows " + base + "/colours 2>&1";
  std::string result;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    while (fgets(buf, sizeof buf, p)) result += buf;
    pclose(p);
  }
  std::system(("rm -rf " + base).c_str());
  return result;
}

TEST(TerminalConsole, EmulatorShowsExactlyTheScreenMemory) {
  PtyTerminal pty(25, 80);
  auto console = OpenOn(pty);
  ASSERT_NE(console, nullptr);
  ScreenMemory& s = console->Screen();
  std::mt19937 random(7);
  std::string sent;
  auto randomCell = [&random] {
    return Cell{static_cast<uint8_t>(random() % 256), static_cast<uint8_t>(random() % 128)};
  };
  // Every cell drawn at least once: pyte does not erase in the current colour.
  for (Cell& c : s.cells) c = randomCell();
  console->EnterFullScreen();
  sent += pty.Take();
  for (int round = 0; round < 30; ++round) {
    for (int n = 0; n < 40; ++n) {
      const int column = static_cast<int>(random() % 80), row = static_cast<int>(random() % 25);
      s.At(column, row) = randomCell();
    }
    s.cursorColumn = static_cast<int>(random() % 80);
    s.cursorRow = static_cast<int>(random() % 26);  // row 25: cursor hidden
    console->Present();
    sent += pty.Take();
  }
  const std::string result = EmulatorVerdict(sent, s);
  if (result.find("No module named") != std::string::npos) GTEST_SKIP() << result;
  EXPECT_EQ(result, "OK\n");
}

// Rows that move up and down by a line or a few, as a list scrolls, and rows
// blanked: the emulator shows exactly the screen memory after each.
TEST(TerminalConsole, EmulatorShowsScrolledAndErasedRowsExactly) {
  PtyTerminal pty(25, 80);
  auto console = OpenOn(pty);
  ASSERT_NE(console, nullptr);
  ScreenMemory& s = console->Screen();
  std::mt19937 random(11);
  auto rowOf = [&random](int n) {
    std::string text;
    for (int i = 0; i < 80; ++i) text += static_cast<char>('A' + (n * 7 + i) % 26);
    return text;
  };
  int next = 0;
  for (int row = 0; row < 25; ++row) {
    const std::string text = rowOf(next++);
    for (int c = 0; c < 80; ++c) s.At(c, row) = Cell{static_cast<uint8_t>(text[c]), 0x1F};
  }
  console->EnterFullScreen();
  std::string sent = pty.Take();
  for (int round = 0; round < 12; ++round) {
    const int top = 2 + static_cast<int>(random() % 5),
              bottom = 15 + static_cast<int>(random() % 8);
    const int shift = 1 + static_cast<int>(random() % 3);
    const bool up = round % 2 == 0;
    if (up) {
      for (int r = top; r + shift <= bottom; ++r)
        for (int c = 0; c < 80; ++c) s.At(c, r) = s.At(c, r + shift);
    } else {
      for (int r = bottom; r - shift >= top; --r)
        for (int c = 0; c < 80; ++c) s.At(c, r) = s.At(c, r - shift);
    }
    for (int i = 0; i < shift; ++i) {
      const int r = up ? bottom - i : top + i;
      const std::string text = rowOf(next++);
      const uint8_t attribute = i == 0 ? 0x70 : 0x1F;
      for (int c = 0; c < 80; ++c) s.At(c, r) = Cell{static_cast<uint8_t>(text[c]), attribute};
    }
    // A row's end blanked, and a run of blanks inside another row.
    const int blankRow = static_cast<int>(random() % 25);
    for (int c = 40; c < 80; ++c) s.At(c, blankRow) = Cell{' ', 0x1F};
    for (int c = 10; c < 30; ++c) s.At(c, (blankRow + 5) % 25) = Cell{' ', 0x4E};
    s.cursorColumn = static_cast<int>(random() % 80);
    s.cursorRow = static_cast<int>(random() % 25);
    console->Present();
    sent += pty.Take();
  }
  // Scrolled both ways and erased, not drawn cell by cell.
  EXPECT_TRUE(Contains(sent, "\x1bM")) << "reverse index";
  EXPECT_TRUE(Contains(sent, "\x1b[1;25r")) << "scroll region reset";
  EXPECT_TRUE(Contains(sent, "\x1b[K")) << "clear to the line's end";
  EXPECT_TRUE(Contains(sent, "\x1b[20X")) << "erase characters";
  const std::string result = EmulatorVerdict(sent, s);
  if (result.find("No module named") != std::string::npos) GTEST_SKIP() << result;
  EXPECT_EQ(result, "OK\n");
}

TEST(TerminalConsole, ColoursOnA256ColourTerminal) {
  PtyTerminal pty(25, 80);
  auto console = OpenOn(pty);
  ASSERT_NE(console, nullptr);
  EXPECT_TRUE(console->IsColourDisplay());
  console->EnterFullScreen();
  pty.Take();
  console->Screen().At(0, 0) = Cell{'X', 0x1F};  // bright white on blue
  console->Present();
  const std::string out = pty.Take();
  EXPECT_TRUE(Contains(out, "97m")) << out;      // colour 15
  EXPECT_TRUE(Contains(out, "44m")) << out;      // blue, not red (41)
  console->Screen().At(1, 0) = Cell{'Y', 0x84};  // blinking red on black
  console->Present();
  const std::string blink = pty.Take();
  EXPECT_TRUE(Contains(blink, "[5m") || Contains(blink, ";5m")) << blink;
  EXPECT_TRUE(Contains(blink, "31m")) << blink;
}

TEST(TerminalConsole, BoldForBrightOnAnEightColourTerminal) {
  PtyTerminal pty(25, 80);
  auto console = OpenOn(pty, "xterm");
  ASSERT_NE(console, nullptr);
  EXPECT_TRUE(console->IsColourDisplay());
  console->EnterFullScreen();
  pty.Take();
  console->Screen().At(0, 0) = Cell{'X', 0x1E};  // yellow on blue
  console->Present();
  const std::string out = pty.Take();
  EXPECT_TRUE(Contains(out, "[1m") || Contains(out, ";1m") || Contains(out, "[1;")) << out;
  EXPECT_TRUE(Contains(out, "33m")) << out;
  EXPECT_TRUE(Contains(out, "44m")) << out;
}

TEST(TerminalConsole, NoColorGivesTheMonochromeDisplay) {
  PtyTerminal pty(25, 80);
  auto console = OpenOn(pty, "xterm-256color", true);
  ASSERT_NE(console, nullptr);
  EXPECT_FALSE(console->IsColourDisplay());
  console->EnterFullScreen();
  pty.Take();
  console->Screen().At(0, 0) = Cell{'R', 0x70};
  console->Present();
  const std::string reverse = pty.Take();
  EXPECT_TRUE(Contains(reverse, "[7m") || Contains(reverse, ";7m")) << reverse;
  EXPECT_FALSE(Contains(reverse, "44m") || Contains(reverse, "38;5")) << reverse;
  console->Screen().At(1, 0) = Cell{'U', 0x09};
  console->Present();
  const std::string underline = pty.Take();
  EXPECT_TRUE(Contains(underline, "[4m") || Contains(underline, ";4m")) << underline;
}

// A monochrome display as the monochrome adapter shows attributes: 70h
// reverse, foreground 1 underlined, bit 3 bold, 00h and 08h nothing visible;
// no cell ever in a colour. pyte replays the output and reports each cell.
constexpr const char* kPyteMonochromeCheck = R"(
import sys, pyte
screen = pyte.Screen(80, 25)
stream = pyte.ByteStream(screen)
stream.feed(open(sys.argv[1], 'rb').read())
bad = 0
for line in open(sys.argv[2]):
    c, r, ch, bold, under, rev = line.split()
    cell = screen.buffer[int(r)][int(c)]
    got = (ord(cell.data), int(cell.bold), int(cell.underscore), int(cell.reverse), cell.fg, cell.bg)
    want = (int(ch), int(bold), int(under), int(rev), 'default', 'default')
    if got != want:
        print('cell', c, r, got, '!=', want); bad += 1
        if bad > 10: break
print('OK' if bad == 0 else 'BAD')
)";

std::string RunPython(const char* script, const std::string& sent, const std::string& table) {
  char dir[] = "/tmp/tq-pyte-XXXXXX";
  if (mkdtemp(dir) == nullptr) return "no temporary folder";
  const std::string base = dir;
  std::ofstream(base + "/sent", std::ios::binary) << sent;
  std::ofstream(base + "/table") << table;
  std::ofstream(base + "/check.py") << script;
  const std::string command =
      "/usr/bin/python3 " + base + "/check.py " + base + "/sent " + base + "/table 2>&1";
  std::string result;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    while (fgets(buf, sizeof buf, p)) result += buf;
    pclose(p);
  }
  std::system(("rm -rf " + base).c_str());
  return result;
}

TEST(TerminalConsole, MonochromeDisplayShowsAttributesAsTheMonochromeAdapter) {
  // NO_COLOR on a colour terminal, and a terminal without colours.
  for (auto [type, noColour] : {std::pair{"xterm-256color", true}, {"vt100", false}}) {
    PtyTerminal pty(25, 80);
    auto console = OpenOn(pty, type, noColour);
    ASSERT_NE(console, nullptr) << type;
    ASSERT_FALSE(console->IsColourDisplay()) << type;
    ScreenMemory& s = console->Screen();
    // Every attribute once, on the letter A; then the program's own pairs in
    // the order a screen puts them side by side.
    for (int a = 0; a < 256; ++a) s.At(a % 80, a / 80) = Cell{'A', static_cast<uint8_t>(a)};
    const uint8_t kPairs[] = {0x07, 0x70, 0x09, 0x0F, 0x70, 0x01, 0x07, 0x78, 0x1F, 0x70, 0x0E};
    for (int i = 0; i < static_cast<int>(std::size(kPairs)); ++i) {
      s.At(i, 10) = Cell{'B', kPairs[i]};
    }
    console->EnterFullScreen();
    std::string sent = pty.Take();
    // Changed cells drawn again over the old ones.
    for (int i = 0; i < static_cast<int>(std::size(kPairs)); ++i) {
      s.At(20 + i, 10) = Cell{'C', kPairs[std::size(kPairs) - 1 - i]};
    }
    console->Present();
    sent += pty.Take();

    std::string table;
    for (int row = 0; row < 24; ++row) {
      for (int column = 0; column < 80; ++column) {
        const Cell& c = s.At(column, row);
        const int a = c.attribute;
        const bool reverse = (a & 0x77) == 0x70;
        const bool hidden = (a & 0x77) == 0x00;
        const bool underline = !reverse && (a & 0x07) == 0x01;
        const char shown = hidden ? ' ' : static_cast<char>(c.character);
        table += std::to_string(column) + " " + std::to_string(row) + " " +
                 std::to_string(static_cast<int>(shown)) + " " + ((a & 0x08) ? "1" : "0") + " " +
                 (underline ? "1" : "0") + " " + (reverse ? "1" : "0") + "\n";
      }
    }
    const std::string result = RunPython(kPyteMonochromeCheck, sent, table);
    if (result.find("No module named") != std::string::npos) GTEST_SKIP() << result;
    EXPECT_EQ(result, "OK\n") << type;
  }
}

TEST(TerminalConsole, SmallTerminalShowsTheNoticeAndSurvivesResizes) {
  PtyTerminal pty(20, 60);
  auto console = OpenOn(pty);
  ASSERT_NE(console, nullptr);
  for (Cell& c : console->Screen().cells) c = Cell{'#', 0x07};
  console->Screen().cursorColumn = 79;
  console->Screen().cursorRow = 24;
  console->EnterFullScreen();
  const std::string small = pty.Take();
  EXPECT_TRUE(Contains(small, kSmallTerminalNotice)) << small;

  for (auto [rows, columns] : {std::pair{1, 1}, {3, 10}, {25, 79}, {24, 80}, {200, 300}}) {
    pty.Resize(rows, columns);
    console->Present();
  }
  pty.Take();
  pty.Resize(25, 80);
  console->Present();
  const std::string big = pty.Take();
  EXPECT_FALSE(Contains(big, "The terminal needs")) << big;
  EXPECT_GT(big.size(), 2000u);  // everything drawn again
}

TEST(TerminalConsole, KeysAreDecodedFromTheTerminal) {
  PtyTerminal pty(25, 80);
  auto console = OpenOn(pty);
  ASSERT_NE(console, nullptr);
  console->EnterFullScreen();
  pty.Type("\x1b[1;5D\x1bOk\xC3\xA9");
  EXPECT_EQ(console->ReadKey(), (KeyRecord{key::kCtrlLeft, 0x73, kShiftNumLock | kShiftCtrl}));
  EXPECT_EQ(console->ReadKey(), (KeyRecord{'+', key::kScanKeypadPlus, 0}));
  EXPECT_EQ(console->ReadKey(), (KeyRecord{0x82, 0, kShiftNumLock}));

  // A lone Esc comes once the terminal has been quiet.
  pty.Type("\x1b");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(console->ReadKey(), (KeyRecord{key::kEsc, 0x01, kShiftNumLock}));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 40ms);

  // A resize is no key.
  pty.Resize(30, 100);
  pty.Type("\r");
  EXPECT_EQ(console->ReadKey(), (KeyRecord{key::kEnter, 0x1C, kShiftNumLock}));
}

// GNU screen in front of xterm keeps TERM=xterm-256color, whose description
// erases in the background colour, but erases in the default one itself: a
// field's white background would show black. Behind screen or tmux blanks
// are written.
TEST(TerminalConsole, ErasingInTheBackgroundIsNotTrustedBehindScreenOrTmux) {
  struct Case {
    const char* type;
    bool multiplexerVariables;
    bool erases;
  } const kCases[] = {
      {"xterm-256color", false, true},
      {"xterm-256color", true, false},  // STY or TMUX set
      {"screen.xterm-256color", false, false},
      {"tmux-256color", false, false},
  };
  for (const Case& c : kCases) {
    PtyTerminal pty(25, 80);
    TerminalOptions o;
    o.inFd = o.outFd = o.stdoutFd = pty.slave();
    o.terminalType = c.type;
    o.multiplexerVariables = c.multiplexerVariables;
    auto console = TerminalConsole::Open(o);
    ASSERT_NE(console, nullptr) << c.type;
    for (Cell& cell : console->Screen().cells) cell = Cell{' ', 0x70};
    console->EnterFullScreen();
    const std::string out = pty.Take();
    // Cleared in the white background, or every blank written.
    if (c.erases) {
      EXPECT_LT(out.size(), 200u) << c.type;
    } else {
      EXPECT_NE(out.find(std::string(kScreenColumns, ' ')), std::string::npos) << c.type;
      EXPECT_GT(out.size(), 1900u) << c.type;
    }
  }
}

// A Latin-1 terminal: its keys decoded as Latin-1, the screen written in it,
// boxes in its line-drawing set, no byte that an 8-bit terminal acts on.
TEST(TerminalConsole, Latin1TerminalKeysAndScreen) {
  PtyTerminal pty(25, 80);
  TerminalOptions o;
  o.inFd = o.outFd = o.stdoutFd = pty.slave();
  o.terminalType = "xterm-256color";
  o.charset = "ISO-8859-1";
  auto console = TerminalConsole::Open(o);
  ASSERT_NE(console, nullptr);
  console->EnterFullScreen();
  pty.Take();
  pty.Type("\xE9q");
  EXPECT_EQ(console->ReadKey(), (KeyRecord{0x82, 0, kShiftNumLock}));
  EXPECT_EQ(console->ReadKey(), (KeyRecord{'q', 0x10, kShiftNumLock}));
  const std::string text = "\xC9\xCD\xBB \x90T\x90";
  for (size_t i = 0; i < text.size(); ++i)
    console->Screen().At(static_cast<int>(i), 2) = Cell{static_cast<uint8_t>(text[i]), 0x1F};
  console->Present();
  const std::string out = pty.Take();
  for (unsigned char b : out) EXPECT_FALSE(b >= 0x80 && b < 0xA0) << int(b);
  EXPECT_TRUE(Contains(out, "\x1b(0lqk\x1b(B")) << out;
  EXPECT_TRUE(Contains(out, "\xC9T\xC9")) << out;
  // Line mode too.
  console->LeaveFullScreen();
  pty.Take();
  console->ConsoleWrite("\x90T\x90 \xC4");
  EXPECT_EQ(pty.Take(), "\xC9T\xC9 -");
}

TEST(TerminalConsole, KeysInLineMode) {
  PtyTerminal pty(25, 80);
  auto console = OpenOn(pty);
  ASSERT_NE(console, nullptr);
  termios before{};
  tcgetattr(pty.slave(), &before);
  // Typed once the read has switched the terminal out of line editing (in
  // which 7Fh would be taken as the erase character): not echoed, not held
  // back for a whole line.
  std::thread typist([&pty] {
    termios t{};
    for (int i = 0; i < 500; ++i) {
      tcgetattr(pty.slave(), &t);
      if (!(t.c_lflag & ICANON)) break;
      std::this_thread::sleep_for(2ms);
    }
    pty.Type("\x7f");
  });
  const KeyRecord key = console->ReadKey();
  typist.join();
  EXPECT_EQ(key, (KeyRecord{key::kBackspace, 0x0E, kShiftNumLock}));
  termios after{};
  tcgetattr(pty.slave(), &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(pty.Take(), "");
}

TEST(TerminalConsole, LeavingFullScreenGivesTheTerminalBackAsItWas) {
  PtyTerminal pty(25, 80);
  auto console = OpenOn(pty);
  ASSERT_NE(console, nullptr);
  termios before{};
  tcgetattr(pty.slave(), &before);
  console->EnterFullScreen();
  termios during{};
  tcgetattr(pty.slave(), &during);
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_NE(during.c_lflag & ISIG, 0u);  // cbreak, not raw: Ctrl-C still interrupts
  pty.Take();
  console->LeaveFullScreen();
  EXPECT_TRUE(Contains(pty.Take(), "\x1b[?1049l"));
  termios after{};
  tcgetattr(pty.slave(), &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);

  // And back: everything is drawn again.
  console->Screen().At(0, 0) = Cell{'Q', 0x07};
  console->EnterFullScreen();
  const std::string again = pty.Take();
  EXPECT_TRUE(Contains(again, "\x1b[?1049h"));
  EXPECT_TRUE(Contains(again, "Q"));
}

// --- Raw mode (the data-entry program) ---------------------------------------

constexpr tcflag_t kRawOffLocal = ISIG | ICANON | IEXTEN | ECHO;
constexpr tcflag_t kRawOffInput = IXON | ICRNL;

TEST(TerminalConsole, RawModeHandsTheDriversKeysToTheProgram) {
  PtyTerminal pty(25, 80);
  termios before{};
  tcgetattr(pty.slave(), &before);
  ASSERT_NE(before.c_lflag & ISIG, 0u);
  ASSERT_NE(before.c_iflag & ICRNL, 0u);
  {
    auto console = OpenOn(pty, "xterm-256color", false, -1, true);
    ASSERT_NE(console, nullptr);
    console->EnterFullScreen();
    // And again after a spell in line mode: back to raw, not cbreak.
    console->LeaveFullScreen();
    console->EnterFullScreen();
    termios during{};
    tcgetattr(pty.slave(), &during);
    // Asserted: with the driver still in charge the reads below would wait.
    ASSERT_EQ(during.c_lflag & kRawOffLocal, 0u);
    ASSERT_EQ(during.c_iflag & kRawOffInput, 0u);
    // Interrupt, stop, suspend, start, literal next, word and line erase, CR:
    // with the driver's hands off, each arrives as its byte.
    pty.Type("\x03\x13\x1a\x11\x16\x17\x15\r");
    for (uint16_t code : {3, 19, 26, 17, 22, 23, 21, 13}) {
      EXPECT_EQ(console->ReadKey().code, code);
    }
    console->LeaveFullScreen();
    // A key read in line mode is raw too. Typed once the read has switched the
    // driver off: before that, the driver would take the byte for itself.
    std::thread typist([&pty] {
      termios t{};
      for (int i = 0; i < 500; ++i) {
        tcgetattr(pty.slave(), &t);
        if (!(t.c_lflag & ISIG)) break;
        std::this_thread::sleep_for(2ms);
      }
      pty.Type("\x03");
    });
    const KeyRecord lineModeKey = console->ReadKey();
    typist.join();
    EXPECT_EQ(lineModeKey.code, 3);
  }
  termios after{};
  tcgetattr(pty.slave(), &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

// A child opens the raw console on a fresh pty, enters full-screen mode and
// ends by `signal`; returns how it ended, with the pty's modes afterwards.
struct Ending {
  int status = 0;
  termios before{}, after{};
};

Ending RawChildEndsBy(int signal) {
  Ending e;
  int master = -1, slave = -1;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return e;
  tcgetattr(slave, &e.before);
  pid_t pid = fork();
  if (pid == 0) {
    TerminalOptions o;
    o.inFd = o.outFd = o.stdoutFd = slave;
    o.terminalType = "xterm-256color";
    o.raw = true;
    auto console = TerminalConsole::Open(o);
    if (!console) _exit(100);
    console->EnterFullScreen();
    raise(signal);
    _exit(99);
  }
  // Drained while the child runs, so that its drawing never blocks.
  while (waitpid(pid, &e.status, WNOHANG) == 0) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 10) > 0) {
      char buf[4096];
      if (read(master, buf, sizeof buf) <= 0) break;
    }
  }
  tcgetattr(slave, &e.after);
  close(slave);
  close(master);
  return e;
}

TEST(TerminalConsole, RawTerminalIsGivenBackWhenTheProgramIsKilledOrCrashes) {
  for (int signal : {SIGTERM, SIGHUP, SIGSEGV, SIGABRT}) {
    const Ending e = RawChildEndsBy(signal);
    ASSERT_TRUE(WIFSIGNALED(e.status)) << signal << " status " << e.status;
    EXPECT_EQ(WTERMSIG(e.status), signal);
    EXPECT_EQ(e.after.c_lflag, e.before.c_lflag) << signal;
    EXPECT_EQ(e.after.c_iflag, e.before.c_iflag) << signal;
  }
}

// Ctrl-Z in full-screen mode (cbreak: the driver turns it into SIGTSTP): the
// terminal is given back before the program stops, and taken again and drawn
// anew when it continues.
TEST(TerminalConsole, SuspendGivesTheTerminalBackAndContinuingRedraws) {
  int master = -1, slave = -1;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
  termios before{};
  tcgetattr(slave, &before);
  pid_t pid = fork();
  if (pid == 0) {
    // A process group of its own whose parent is outside it: a stop is not
    // discarded as in an orphaned group.
    setpgid(0, 0);
    TerminalOptions o;
    o.inFd = o.outFd = o.stdoutFd = slave;
    o.terminalType = "xterm-256color";
    auto console = TerminalConsole::Open(o);
    if (!console) _exit(100);
    console->Screen().At(0, 0) = Cell{'Q', 0x07};
    console->EnterFullScreen();
    raise(SIGTSTP);
    // Continued: full-screen modes again, and everything drawn anew.
    termios t{};
    tcgetattr(slave, &t);
    console->Present();
    _exit((t.c_lflag & ICANON) ? 1 : 0);
  }
  std::string output, afterStop;
  bool stopped = false;
  termios during{};
  int status = 0;
  auto drain = [&](std::string& into) {
    pollfd p{master, POLLIN, 0};
    while (poll(&p, 1, 20) > 0) {
      char buf[4096];
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      into.append(buf, static_cast<size_t>(n));
    }
  };
  for (int i = 0; i < 500; ++i) {
    drain(stopped ? afterStop : output);
    const pid_t r = waitpid(pid, &status, WNOHANG | WUNTRACED);
    if (r == pid && WIFSTOPPED(status)) {
      stopped = true;
      drain(output);
      tcgetattr(slave, &during);
      kill(pid, SIGCONT);
      continue;
    }
    if (r == pid) break;
  }
  drain(afterStop);
  close(slave);
  close(master);
  ASSERT_TRUE(stopped);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "full-screen modes after the continue";
  // While stopped: the shell's modes, the alternate screen left.
  EXPECT_EQ(during.c_lflag, before.c_lflag);
  EXPECT_EQ(during.c_iflag, before.c_iflag);
  EXPECT_EQ(during.c_oflag, before.c_oflag);
  EXPECT_TRUE(Contains(output, "\x1b[?1049l")) << output;
  // Continued: back in it, cleared and drawn again.
  EXPECT_TRUE(Contains(afterStop, "\x1b[?1049h")) << afterStop;
  EXPECT_TRUE(Contains(afterStop, "\x1b[H\x1b[2J")) << afterStop;
  EXPECT_TRUE(Contains(afterStop, "Q")) << afterStop;
}

TEST(TerminalConsole, CtrlEnterIsAskedForWhereTheTerminalKnowsHow) {
  PtyTerminal pty(25, 80);
  for (auto [type, asks] : {std::pair{"xterm-256color", true},
                            {"tmux-256color", true},
                            {"screen", false},
                            {"linux", false}}) {
    auto console = OpenOn(pty, type);
    ASSERT_NE(console, nullptr) << type;
    console->EnterFullScreen();
    EXPECT_EQ(Contains(pty.Take(), "\x1b[>4;1m"), asks) << type;
    console->LeaveFullScreen();
    EXPECT_EQ(Contains(pty.Take(), "\x1b[>4m"), asks) << type;
  }
}

TEST(TerminalConsole, ReleaseAndReclaimAroundAChild) {
  PtyTerminal pty(25, 80);
  auto console = OpenOn(pty);
  ASSERT_NE(console, nullptr);
  termios before{};
  tcgetattr(pty.slave(), &before);
  console->Screen().At(5, 5) = Cell{'Z', 0x07};
  console->EnterFullScreen();
  pty.Take();
  console->ReleaseTerminal();
  EXPECT_TRUE(Contains(pty.Take(), "\x1b[?1049l"));
  termios lent{};
  tcgetattr(pty.slave(), &lent);
  EXPECT_EQ(lent.c_lflag, before.c_lflag);
  console->ReclaimTerminal();
  EXPECT_TRUE(console->InFullScreen());
  const std::string back = pty.Take();
  EXPECT_TRUE(Contains(back, "\x1b[?1049h"));
  EXPECT_TRUE(Contains(back, "Z"));

  // Full-screen mode left and entered again while the child has the
  // terminal: nothing is sent to the child's screen, and the terminal is
  // taken and drawn once the child is done.
  console->ReleaseTerminal();
  pty.Take();
  console->LeaveFullScreen();
  console->Screen().At(6, 6) = Cell{'W', 0x07};
  console->EnterFullScreen();
  console->Present();
  EXPECT_EQ(pty.Take(), "");
  console->ReclaimTerminal();
  const std::string after = pty.Take();
  EXPECT_TRUE(Contains(after, "\x1b[?1049h")) << after;
  EXPECT_TRUE(Contains(after, "W")) << after;
}

TEST(TerminalConsole, ConsoleWriteInFullScreenIsTeletypeOutput) {
  PtyTerminal pty(25, 80);
  auto console = OpenOn(pty);
  ASSERT_NE(console, nullptr);
  console->EnterFullScreen();
  ScreenMemory& s = console->Screen();
  s.cursorColumn = 0;
  s.cursorRow = 24;
  s.At(0, 24).attribute = 0x1F;
  console->ConsoleWrite("Loading\r\nnext\tx\by");
  // The line feed on the bottom row scrolled the screen up by one.
  EXPECT_EQ(s.At(0, 23).character, 'L');
  EXPECT_EQ(s.At(6, 23).character, 'g');
  EXPECT_EQ(s.At(0, 24).character, 'n');
  EXPECT_EQ(s.At(0, 24).attribute, 0x1F);  // the new row takes the attribute at the cursor
  EXPECT_EQ(s.At(8, 24).character, 'y');   // tab to column 8, x, back over it
  EXPECT_EQ(s.cursorColumn, 9);
  EXPECT_EQ(s.cursorRow, 24);
  const std::string shown = pty.Take();
  EXPECT_TRUE(Contains(shown, "oading")) << shown;
  EXPECT_TRUE(Contains(shown, "next    y")) << shown;

  // Wrapping at column 80.
  s.cursorColumn = 78;
  s.cursorRow = 0;
  console->ConsoleWrite("abc");
  EXPECT_EQ(s.At(79, 0).character, 'b');
  EXPECT_EQ(s.At(0, 1).character, 'c');
}

TEST(TerminalConsole, ConsoleWriteInLineMode) {
  PtyTerminal pty(25, 80);
  auto console = OpenOn(pty);
  ASSERT_NE(console, nullptr);
  const uint64_t sent = console->BytesSent();
  console->ConsoleWrite("Do not disturb.\xB3");
  const std::string out = pty.Take();
  EXPECT_TRUE(Contains(out, "Do not disturb.\xE2\x94\x82")) << out;
  EXPECT_EQ(console->BytesSent() - sent, std::string_view("Do not disturb.\xE2\x94\x82").size());

  console->ClearTerminal();
  EXPECT_TRUE(Contains(pty.Take(), "\x1b[H\x1b[2J"));
}

TEST(TerminalConsole, RedirectedStandardOutputGetsTheRawBytes) {
  PtyTerminal pty(25, 80);
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  auto console = OpenOn(pty, "xterm-256color", false, pipeFds[1]);
  ASSERT_NE(console, nullptr);
  console->EnterFullScreen();
  console->ConsoleWrite("A\xB3\r\n");
  char buf[16];
  ssize_t n = read(pipeFds[0], buf, sizeof buf);
  EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), "A\xB3\r\n");
  EXPECT_EQ(console->Screen().At(0, 0).character, ' ');  // not on the screen
  close(pipeFds[0]);
  close(pipeFds[1]);
}

// OpenConsole in a new session: with `terminalType` null, no controlling
// terminal at all; otherwise a pty made the controlling terminal, TERM and
// NO_COLOR set as given. Returns 1 for a terminal, plus 2 for colours, plus 4
// when `raw` asked for a raw terminal and full-screen mode has one.
int OpenConsoleInNewSession(const char* terminalType, const char* noColour, bool raw = false) {
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    if (terminalType) {
      int master = -1, slave = -1;
      if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) _exit(100);
      if (ioctl(slave, TIOCSCTTY, 0) != 0) _exit(101);
      setenv("TERM", terminalType, 1);
    }
    if (noColour) {
      setenv("NO_COLOR", noColour, 1);
    } else {
      unsetenv("NO_COLOR");
    }
    auto console = raw ? OpenConsole(ConsoleOptions{.raw = true}) : OpenConsole();
    int result = (console->HasTerminal() ? 1 : 0) | (console->IsColourDisplay() ? 2 : 0);
    if (raw && console->HasTerminal()) {
      // Full-screen mode in the mode asked for: 4 when the driver's keys are off.
      console->EnterFullScreen();
      termios t{};
      const int tty = open("/dev/tty", O_RDWR | O_NOCTTY);
      if (tty >= 0 && tcgetattr(tty, &t) == 0 && !(t.c_lflag & ISIG)) result |= 4;
    }
    _exit(result);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(OpenConsole, PicksTheBackend) {
  EXPECT_EQ(OpenConsoleInNewSession(nullptr, nullptr), 0);  // no /dev/tty
  EXPECT_EQ(OpenConsoleInNewSession("xterm-256color", nullptr), 3);
  EXPECT_EQ(OpenConsoleInNewSession("xterm-256color", "1"), 1);
  EXPECT_EQ(OpenConsoleInNewSession("xterm-256color", ""), 3);  // empty NO_COLOR does not count
  EXPECT_EQ(OpenConsoleInNewSession("vt100", nullptr), 1);      // no colours: monochrome
  EXPECT_EQ(OpenConsoleInNewSession("dumb", nullptr), 0);       // cannot draw a screen
  EXPECT_EQ(OpenConsoleInNewSession("xterm-256color", nullptr, true), 7);  // raw asked for
}

TEST(NullConsole, DrawsNothingAndNeverBlocks) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  NullConsole console(pipeFds[1]);
  EXPECT_FALSE(console.HasTerminal());
  EXPECT_FALSE(console.IsColourDisplay());
  console.EnterFullScreen();
  console.Present();
  EXPECT_EQ(console.ReadKey(), (KeyRecord{key::kEsc, 0x01, kShiftNumLock}));
  console.ConsoleWrite("x\xB3");
  char buf[8];
  ssize_t n = read(pipeFds[0], buf, sizeof buf);
  EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), "x\xB3");
  close(pipeFds[0]);
  close(pipeFds[1]);
}

}  // namespace
}  // namespace tq
