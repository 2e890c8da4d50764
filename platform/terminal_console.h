// The console on a real terminal: ncursesw drives the terminal in full-screen
// mode, the keyboard is read as raw bytes and decoded by KeyDecoder, and DOS
// standard output stays on file descriptor 1, so that it can be redirected.
//
// Line mode is curses not active: the terminal is as the shell left it.
// Full-screen mode is curses active (cbreak, or raw when asked for; no echo,
// nonl, keypad mode);
// leaving it (endwin) gives the terminal back as it was. The screen memory is
// shown as CP437 glyphs; PC attributes become colour pairs (16 or more
// colours: one pair per foreground and background; 8 colours: bold for the
// bright foregrounds), or underline/bold/reverse on a monochrome display (a
// terminal without colours, or NO_COLOR set). A terminal smaller than 80 x 25
// shows the top-left cells that fit and a notice on its bottom line.
//
// The NullConsole is the console without a terminal.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/break_handler.h"
#include "platform/console.h"
#include "platform/keymap.h"
#include "platform/terminal_caps.h"

struct screen;
typedef struct screen SCREEN;

namespace tq {

inline constexpr const char* kSmallTerminalNotice =
    "The terminal needs at least 80 columns and 25 rows.";

struct TerminalOptions {
  int inFd = -1;             // where keys are read
  int outFd = -1;            // where the screen is drawn (may equal inFd)
  int stdoutFd = 1;          // DOS standard output
  bool ownsFds = false;      // close inFd and outFd at the end
  std::string terminalType;  // as TERM names it
  bool noColour = false;     // NO_COLOR is set
  bool raw = false;          // see ConsoleOptions::raw
  // BytesSent counts what curses sends too. That costs two reads of a kernel
  // counter on every update, so only tests and benchmarks ask for it.
  bool countCursesBytes = false;
};

// How PC attributes are shown: see above.
enum class TerminalPalette { kMono, kEight, kSixteen };

class TerminalConsole final : public Console {
 public:
  // nullptr when the terminal type is unknown or cannot draw a full screen.
  static std::unique_ptr<TerminalConsole> Open(const TerminalOptions& options);
  ~TerminalConsole() override;

  bool HasTerminal() const override { return true; }
  bool IsColourDisplay() const override { return colour_; }
  bool IsEnhancedKeyboard() const override { return true; }
  ScreenMemory& Screen() override { return screen_; }
  void EnterFullScreen() override;
  void LeaveFullScreen() override;
  bool InFullScreen() const override { return fullScreen_; }
  void Present() override;
  void ClearTerminal() override;
  KeyRecord ReadKey() override;
  void ConsoleWrite(std::string_view bytes) override;
  void ReleaseTerminal() override;
  void ReclaimTerminal() override;

  // Every byte sent to the terminal so far: drawing, clearing, and console
  // output when standard output is the terminal. What curses sends counts only
  // with TerminalOptions::countCursesBytes (through /proc/thread-self/io).
  uint64_t BytesSent() const { return bytesSent_; }

 private:
  TerminalConsole(const TerminalOptions& options, TerminalCaps caps);
  void StartCurses();
  void InitColours();
  // True when the size changed (everything is redrawn). The size is asked of
  // the terminal only after a SIGWINCH, or always when `ask` is set.
  bool CheckSize(bool ask = false);
  void DrawCells(int row, int first, int count);  // from the screen memory
  void DrawNotice();
  void Teletype(std::string_view bytes);
  void WriteToTerminal(std::string_view bytes);
  void WriteToStdout(std::string_view bytes);
  uint64_t WrittenSoFar() const;
  KeyRecord WaitForKey();

  TerminalOptions options_;
  TerminalCaps caps_;
  BreakHandler breakHandler_;
  KeyDecoder decoder_;
  ScreenMemory screen_;
  ScreenMemory shown_;  // what the terminal shows, valid when shownValid_
  bool shownValid_ = false;
  bool colour_;
  TerminalPalette palette_ = TerminalPalette::kMono;
  bool stdoutIsTerminal_ = false;
  bool modifyOtherKeys_ = false;
  bool fullScreen_ = false;
  SCREEN* curses_ = nullptr;
  bool cursesFailed_ = false;
  FILE* cursesOut_ = nullptr;
  FILE* cursesIn_ = nullptr;
  int rows_ = 0, columns_ = 0;  // the size last drawn for
  unsigned resizesSeen_ = 0;    // SIGWINCHs when the size was last asked
  bool sizeUnknown_ = true;     // ask at the next CheckSize whatever the signals say
  int cursorVisible_ = -1;
  int ioStats_ = -1;  // /proc/thread-self/io, to count what curses writes
  uint64_t bytesSent_ = 0;
};

// No terminal at all (no /dev/tty: cron, scripts). Nothing is drawn; console
// output goes to standard output; ReadKey does not block but returns Esc at
// once, so that an error box closes by itself.
class NullConsole final : public Console {
 public:
  explicit NullConsole(int stdoutFd = 1) : stdoutFd_(stdoutFd) {}

  bool HasTerminal() const override { return false; }
  bool IsColourDisplay() const override { return false; }
  bool IsEnhancedKeyboard() const override { return true; }
  ScreenMemory& Screen() override { return screen_; }
  void EnterFullScreen() override { fullScreen_ = true; }
  void LeaveFullScreen() override { fullScreen_ = false; }
  bool InFullScreen() const override { return fullScreen_; }
  void Present() override {}
  void ClearTerminal() override {}
  KeyRecord ReadKey() override;
  void ConsoleWrite(std::string_view bytes) override;
  void ReleaseTerminal() override {}
  void ReclaimTerminal() override {}

 private:
  int stdoutFd_;
  BreakHandler breakHandler_{-1};
  ScreenMemory screen_;
  bool fullScreen_ = false;
};

// Writes all of `bytes` to `fd` (retrying short writes); CP437 is turned into
// UTF-8 when `fd` is a terminal. Returns the number of bytes written.
size_t WriteConsoleOutput(int fd, std::string_view bytes);

}  // namespace tq
