// The PC text screen and keyboard as the programs see them: an 80 x 25 grid of
// CP437 character and attribute bytes with a hardware cursor, the BIOS key
// record, and DOS standard output. A backend presents the grid on a real
// terminal or keeps it in memory for tests; OpenConsole is the one place that
// picks the backend.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

namespace tq {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;

struct Cell {
  uint8_t character = ' ';
  uint8_t attribute = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// What the programs write, exactly as they would write video memory.
struct ScreenMemory {
  std::array<Cell, kScreenColumns * kScreenRows> cells{};
  int cursorColumn = 0;
  int cursorRow = 0;

  Cell& At(int column, int row) { return cells[row * kScreenColumns + column]; }
  const Cell& At(int column, int row) const { return cells[row * kScreenColumns + column]; }
  static bool Contains(int column, int row) {
    return column >= 0 && column < kScreenColumns && row >= 0 && row < kScreenRows;
  }
};

// The result of one BIOS key read: the character code, or 0x100 + scan code for
// keys without one; the scan code; the shift-state byte at the time of the read.
struct KeyRecord {
  uint16_t code = 0;
  uint8_t scan = 0;
  uint8_t shift = 0;
  friend bool operator==(const KeyRecord&, const KeyRecord&) = default;
};

inline constexpr uint8_t kShiftNumLock = 0x20;

// Key codes that the programs act on.
namespace key {
inline constexpr uint16_t kCtrlEnter = 0x0A;
inline constexpr uint16_t kBackspace = 0x08;
inline constexpr uint16_t kEnter = 0x0D;
inline constexpr uint16_t kEsc = 0x1B;
inline constexpr uint16_t kCtrlBackspace = 0x7F;
inline constexpr uint16_t kF1 = 0x13B;
inline constexpr uint16_t kF7 = 0x141;
inline constexpr uint16_t kHome = 0x147;
inline constexpr uint16_t kUp = 0x148;
inline constexpr uint16_t kPgUp = 0x149;
inline constexpr uint16_t kLeft = 0x14B;
inline constexpr uint16_t kRight = 0x14D;
inline constexpr uint16_t kEnd = 0x14F;
inline constexpr uint16_t kDown = 0x150;
inline constexpr uint16_t kPgDn = 0x151;
inline constexpr uint16_t kDel = 0x153;
inline constexpr uint16_t kCtrlLeft = 0x173;
inline constexpr uint16_t kCtrlRight = 0x174;
inline constexpr uint16_t kCtrlEnd = 0x175;
inline constexpr uint16_t kCtrlPgDn = 0x176;
// A character typed that code page 437 has no form for: no PC key gives it,
// and it is reported rather than dropped, so that the program can say so.
inline constexpr uint16_t kRefusedCharacter = 0x1FE;
// Scan codes of the keypad minus and plus keys.
inline constexpr uint8_t kScanKeypadMinus = 0x4A;
inline constexpr uint8_t kScanKeypadPlus = 0x4E;
}  // namespace key

// A console: the screen memory, the keyboard and standard output of one program.
//
// The screen is in one of two states. In line mode (the start) the terminal is
// an ordinary scrolling terminal: ConsoleWrite goes to standard output and
// ClearTerminal clears the visible terminal, so text written last stays visible
// after the program ends. In full-screen mode the backend owns the terminal and
// Present shows the screen memory. The window layer enters full-screen mode when
// it opens its first saving window and leaves it when the last one closes.
class Console {
 public:
  virtual ~Console() = default;

  // False when there is no terminal at all (cron, scripts): nothing is drawn,
  // and no key can be read.
  virtual bool HasTerminal() const = 0;
  // False for what the programs treat as a monochrome display (video mode 7).
  virtual bool IsColourDisplay() const = 0;
  // The BIOS enhanced-keyboard flag.
  virtual bool IsEnhancedKeyboard() const = 0;

  virtual ScreenMemory& Screen() = 0;

  virtual void EnterFullScreen() = 0;
  virtual void LeaveFullScreen() = 0;
  virtual bool InFullScreen() const = 0;
  // Show the screen memory and the cursor; only changed cells are sent.
  virtual void Present() = 0;
  // Line mode: clear the visible terminal and home its cursor.
  virtual void ClearTerminal() = 0;

  // Waits for a key. Resize events and undecodable input are handled inside.
  // Only called while a terminal exists.
  virtual KeyRecord ReadKey() = 0;

  // DOS standard output (handle 1): raw bytes, translated from CP437 only when
  // they go to a terminal.
  virtual void ConsoleWrite(std::string_view bytes) = 0;
  // Whether standard output is the terminal the screen is drawn on: false when
  // it goes to a file or a pipe, where text is wanted as lines that end in LF.
  virtual bool StandardOutputIsTerminal() const = 0;

  // Around a child process: give the terminal back in a sane state, then take
  // it again (full-screen mode is restored if it was on).
  virtual void ReleaseTerminal() = 0;
  virtual void ReclaimTerminal() = 0;
};

// How a program wants its terminal.
struct ConsoleOptions {
  // Full-screen mode with the terminal raw: no signal keys, flow control,
  // literal-next or line editing, and Enter as 13, so that Ctrl-C, Ctrl-S,
  // Ctrl-Z, Ctrl-Q, Ctrl-V, Ctrl-W and Ctrl-U reach the program as keys (the
  // xBase keys PgDn, Left, Ctrl-Left ...). Without it the terminal is in
  // cbreak mode, where Ctrl-C ends the program.
  bool raw = false;
};

// The terminal console on the controlling terminal, or a console that draws
// nothing when there is none.
std::unique_ptr<Console> OpenConsole();
std::unique_ptr<Console> OpenConsole(const ConsoleOptions& options);

}  // namespace tq
