// What the terminal's description (terminfo) says about it, read once: colours,
// the sequences that draw on it, clear it, enter and undo full-screen mode, and
// the byte sequences of its keys. Kept apart from the console so that
// terminfo's capability macros stay in one file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/console/keymap.h"
#include "platform/console/screen_encoder.h"

namespace tq {

struct KeySequence {
  std::string bytes;
  PcKey key;
  int modifiers;
};

struct TerminalCaps {
  int colours = 0;  // 0 or -1: none
  int colourPairs = 0;
  int defaultRows = 24, defaultColumns = 80;  // the size when the terminal does not tell
  std::string clear;                          // clear and home, padding removed
  std::string reset;  // leave the alternate screen, plain attributes, cursor on, keypad off
  // Full-screen mode: the alternate screen and keypad mode, and back.
  std::string enterScreen, leaveScreen;
  std::string keypadOn, keypadOff;
  std::string cursorHidden, cursorShown;
  std::string bellSound;
  TerminalStrings drawing;
  std::vector<KeySequence> keys;
};

// True where the terminal is GNU screen or tmux in front of another one: the
// type names one of them, or their variables (STY, TMUX) are set. Erasing
// there is not trusted to take the current background, whatever the
// description says: GNU screen erases in the default one unless told
// otherwise.
bool BehindMultiplexer(std::string_view terminalType, bool multiplexerVariables);

// nullopt when the type is unknown or the terminal cannot address its cursor
// (nothing full-screen can be drawn on it).
std::optional<TerminalCaps> ReadTerminalCaps(const std::string& terminalType, int fd);

}  // namespace tq
