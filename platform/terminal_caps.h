// What the terminal's description (terminfo) says about it, read once before
// curses starts: colours, the sequences that clear it and undo full-screen
// mode, and the byte sequences of its keys. Kept apart from the console so
// that terminfo's capability macros stay in one file.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/keymap.h"

namespace tq {

struct KeySequence {
  std::string bytes;
  PcKey key;
  int modifiers;
};

struct TerminalCaps {
  int colours = 0;  // 0 or -1: none
  int colourPairs = 0;
  std::string clear;  // clear and home, padding removed
  std::string reset;  // leave the alternate screen, plain attributes, cursor on, keypad off
  std::vector<KeySequence> keys;
};

// nullopt when the type is unknown or the terminal cannot address its cursor
// (nothing full-screen can be drawn on it).
std::optional<TerminalCaps> ReadTerminalCaps(const std::string& terminalType, int fd);

}  // namespace tq
