// The console on a real terminal: in full-screen mode the screen memory is
// drawn by the ScreenEncoder in the terminal's own sequences (terminfo, read
// once), the keyboard is read as raw bytes and decoded by KeyDecoder, and DOS
// standard output stays on file descriptor 1, so that it can be redirected.
//
// Curses drives no part of it: its update spent most of a key's time building
// each cursor move and colour change anew, where these are taken once here,
// and it would have to be kept in step with output it did not write. Only the
// terminal description is read through its terminfo library.
//
// Line mode: the terminal is as the shell left it. Full-screen mode: the
// alternate screen and keypad mode, the terminal in cbreak mode (or raw when
// asked for) without echo or carriage-return translation; leaving it gives the
// terminal back as it was, and so does a Ctrl-Z until the program continues.
// The screen memory is shown as CP437 glyphs in the palettes the encoder
// describes. A terminal smaller than 80 x 25 shows the top-left cells that fit
// and a notice on its bottom line.
//
// The NullConsole is the console without a terminal.
#pragma once

#include <termios.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/console/console.h"
#include "platform/console/keymap.h"
#include "platform/console/screen_encoder.h"
#include "platform/console/terminal_caps.h"
#include "platform/signals/break_handler.h"
#include "platform/signals/terminal_suspend.h"

namespace tq {

inline constexpr const char* kSmallTerminalNotice =
    "The terminal needs at least 80 columns and 25 rows.";

struct TerminalOptions {
  int inFd = -1;                      // where keys are read
  int outFd = -1;                     // where the screen is drawn (may equal inFd)
  int stdoutFd = 1;                   // DOS standard output
  bool ownsFds = false;               // close inFd and outFd at the end
  std::string terminalType;           // as TERM names it
  bool noColour = false;              // NO_COLOR is set
  bool raw = false;                   // see ConsoleOptions::raw
  std::string charset = "UTF-8";      // the locale's: what the terminal speaks
  bool multiplexerVariables = false;  // STY or TMUX is set
};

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
  bool StandardOutputIsTerminal() const override { return stdoutIsTerminal_; }
  void ReleaseTerminal() override;
  void ReclaimTerminal() override;

  // Every byte sent to the terminal so far: drawing, clearing, and console
  // output when standard output is the terminal.
  uint64_t BytesSent() const { return bytesSent_; }

 private:
  TerminalConsole(const TerminalOptions& options, TerminalCaps caps);
  void Start();
  // Full-screen mode taken and given back: the terminal's modes and the
  // sequences that enter and leave it.
  void TakeTerminal();
  void GiveTerminalBack();
  // Nothing is known of what the terminal shows: everything is drawn anew.
  void ForgetTerminal();
  void BackFromStop();  // after a Ctrl-Z and the continue
  // True when the size changed (everything is redrawn). The size is asked of
  // the terminal only after a SIGWINCH, or always when `ask` is set.
  bool CheckSize(bool ask = false);
  void Teletype(std::string_view bytes);
  void Flush();  // what is in out_, in one write
  void WriteToTerminal(std::string_view bytes);
  void WriteToStdout(std::string_view bytes);
  KeyRecord WaitForKey();

  TerminalOptions options_;
  TerminalCaps caps_;
  BreakHandler breakHandler_;
  SuspendHandler suspendHandler_;
  KeyDecoder decoder_;
  ScreenMemory screen_;
  bool colour_;
  ScreenEncoder encoder_;
  std::string out_;          // the bytes of one update
  bool shownValid_ = false;  // false: everything is drawn anew
  bool stdoutIsTerminal_ = false;
  bool modifyOtherKeys_ = false;
  bool fullScreen_ = false;
  bool released_ = false;  // a child has the terminal
  bool started_ = false;
  bool haveModes_ = false;
  termios shellModes_{};         // as the terminal was before full-screen mode
  termios programModes_{};       // as full-screen mode has it
  int rows_ = 0, columns_ = 0;   // the size last drawn for
  unsigned resizesSeen_ = 0;     // SIGWINCHs when the size was last asked
  bool resizesCounted_ = false;  // false: another handler had SIGWINCH first
  bool sizeUnknown_ = true;      // ask at the next CheckSize whatever the signals say
  int cursorVisible_ = -1;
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
  // No terminal to draw on; a terminal as standard output alone (TERM unset
  // or "dumb") still gets its text as lines.
  bool StandardOutputIsTerminal() const override { return false; }
  void ReleaseTerminal() override {}
  void ReclaimTerminal() override {}

 private:
  int stdoutFd_;
  BreakHandler breakHandler_{-1};
  ScreenMemory screen_;
  bool fullScreen_ = false;
};

// Writes all of `bytes` to `fd` (retrying short writes); CP437 is turned into
// the terminal's charset when `fd` is a terminal (empty: the locale's).
// Returns the number of bytes written.
size_t WriteConsoleOutput(int fd, std::string_view bytes, const std::string& charset = {});

}  // namespace tq
