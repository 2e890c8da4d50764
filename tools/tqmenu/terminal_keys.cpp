/*
 * Turns console key records into the words the macro interpreter reads. NextKey shows the screen,
 * reads a key and loops until KeyWord accepts one; its own nullopt ends the input, while KeyWord's
 * only skips a key.
 */
#include "tools/tqmenu/terminal_keys.h"

#include "wpoutput/safe_text.h"

namespace tq::tqmenu {

namespace {
constexpr uint16_t kCtrlC = 0x03;
}  // namespace

std::optional<uint16_t> KeyWord(const KeyRecord& key) {
  switch (key.code) {
    case key::kEnter:
      return macro::key::kEnter;
    case key::kEsc:
    case key::kF1:
      return macro::key::kCancel;
    case key::kBackspace:
      return macro::key::kBackspace;
    default:
      break;
  }
  // Codes from 100h up are keys without a character, so past this test the code fits the uint8_t
  // cast below.
  if (key.code < 0x20 || key.code > 0xFF || key.code == 0x7F) return std::nullopt;
  const uint16_t word = MacroDataWord(static_cast<uint8_t>(key.code));
  // A typed '~' is a character of the answer, not the command {~}.
  return word == macro::cmd::kTilde ? uint16_t{'~'} : word;
}

std::optional<uint16_t> TerminalKeys::NextKey(const ScreenMemory& screen) {
  if (!console_.HasTerminal() || interrupted_) return std::nullopt;
  for (;;) {
    console_.Screen() = screen;
    console_.Present();
    const KeyRecord key = console_.ReadKey();
    // Tested before KeyWord, which would drop 03h as a control code and leave the loop waiting.
    if (key.code == kCtrlC) {
      interrupted_ = true;
      return std::nullopt;
    }
    if (const std::optional<uint16_t> word = KeyWord(key)) return word;
  }
}

}  // namespace tq::tqmenu
