#include "tools/tqmenu/terminal_keys.h"

#include "wpoutput/safe_text.h"

namespace tq::tqmenu {

std::optional<uint16_t> KeyWord(const KeyRecord& key) {
  switch (key.code) {
    case key::kEnter:
      return wpm::kEnterKey;
    case key::kEsc:
    case key::kF1:
      return wpm::kCancelKey;
    case key::kBackspace:
      return wpm::kBackspaceKey;
    default:
      break;
  }
  if (key.code < 0x20 || key.code > 0xFF || key.code == 0x7F) return std::nullopt;
  const uint16_t word = MacroDataWord(static_cast<uint8_t>(key.code));
  // A typed '~' is a character of the answer, not the command {~}.
  return word == kLiteralTildeWord ? uint16_t{'~'} : word;
}

std::optional<uint16_t> TerminalKeys::NextKey(const ScreenMemory& screen) {
  if (!console_.HasTerminal()) return std::nullopt;
  for (;;) {
    console_.Screen() = screen;
    console_.Present();
    if (const std::optional<uint16_t> word = KeyWord(console_.ReadKey())) return word;
  }
}

}  // namespace tq::tqmenu
