// Windows written into the text screen, console output, colour sets, key
// reading and the modal error box. One Session holds what the programs share
// on the screen: the console, the colour sets, ErrorText and LastKey.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console.h"
#include "platform/files/file_system.h"

namespace tq {

struct ColourSet {
  uint8_t screenText;
  uint8_t frameText;
  uint8_t valueText;
  uint8_t editText;
};

struct Window {
  int left = 0, top = 0, right = 0, bottom = 0;  // absolute, inclusive
  int cursorColumn = 0, cursorRow = 0;           // absolute
  uint8_t attribute = 0x07;
  bool framed = false;
  bool saved = false;
  bool open = false;             // closing a released window does nothing
  std::vector<Cell> savedCells;  // the on-screen part of the rectangle, row by row
};

inline constexpr size_t kErrorTextSize = 401;

class Session {
 public:
  // Detects the display and the keyboard and chooses the colour sets (the
  // monochrome ones on a monochrome display or when `noColour` is set).
  // `files` is the file system the session's files go through; the error
  // box ends its kept listings, since the user may change files meanwhile.
  Session(Console& console, bool noColour, FileSystem& files);

  Console& console() { return console_; }
  FileSystem& files() { return files_; }
  bool IsColourDisplay() const { return colourDisplay_; }
  const ColourSet& ScreenColours() const { return screenColours_; }
  const ColourSet& ErrorColours() const { return errorColours_; }

  // The message buffer of the error box; a longer message is cut.
  std::array<char, kErrorTextSize + 1> ErrorText{};
  void SetErrorText(std::string_view message);
  // Shows ErrorText in the framed box and returns when the user closes it with
  // F7, Esc or F1. Without a terminal the message goes to standard error.
  void ShowErrorBox();

  // The key with which the field editor last ended.
  KeyRecord LastKey{};

  // Windows.
  Window OpenWindow(int left, int top, int width, int height, uint8_t attribute, bool save);
  void DrawBorder(Window& window, uint8_t attribute);
  void GotoXY(Window& window, int column, int row);
  void WriteText(Window& window, std::span<const char> text, uint8_t attribute);
  void WriteText(Window& window, std::string_view text, uint8_t attribute) {
    WriteText(window, std::span<const char>(text.data(), text.size()), attribute);
  }
  // Literals, character arrays and strings would match both forms above. An
  // array is taken whole, so a full one without NUL is never read past.
  template <size_t N>
  void WriteText(Window& window, const char (&text)[N], uint8_t attribute) {
    WriteText(window, std::span<const char>(text, N), attribute);
  }
  void WriteText(Window& window, const std::string& text, uint8_t attribute) {
    WriteText(window, std::string_view(text), attribute);
  }
  void ClearToLineEnd(Window& window, uint8_t attribute);
  void PaintAttributes(Window& window, int row, int firstColumn, int lastColumn, uint8_t attribute);
  void PlaceCursor(Window& window);
  void CloseWindow(Window& window);
  void ClearScreen();

  // Console (DOS standard output).
  void ConsoleWrite(std::string_view text);  // up to the first NUL
  template <size_t N>
  void ConsoleWrite(const char (&text)[N]) {  // a full array is taken whole
    ConsoleWrite(std::string_view(text, N));
  }
  void ConsoleNewLine();

  // Keyboard.
  KeyRecord ReadKey();

 private:
  Console& console_;
  FileSystem& files_;
  bool colourDisplay_;
  bool enhancedKeyboard_;
  ColourSet screenColours_;
  ColourSet errorColours_;
  int savingWindows_ = 0;  // full-screen mode lasts while saving windows are open
};

// The key code from what the keyboard reported: 100h + scan for a key without
// a character, and on an enhanced keyboard also for the grey keys (character
// E0h); otherwise the character.
KeyRecord FormKeyCode(KeyRecord reported, bool enhancedKeyboard);

// True for the keypad minus or plus key while Num Lock is off.
bool IsKeypadPlusMinus(const KeyRecord& key);

}  // namespace tq
