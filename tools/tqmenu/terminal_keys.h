// Keys for the macro interpreter from the terminal: each key read shows the
// interpreter's screen first. Enter is {Enter}, Esc and F1 are {Cancel} (F1 is
// WordPerfect's Cancel key), Backspace is {Backspace}; a character is itself
// (CP437 letters as their WordPerfect characters). Other keys are ignored, as
// a number prompt ignores them.
#pragma once

#include "platform/console.h"
#include "wpmacro/interpreter.h"

namespace tq::tqmenu {

class TerminalKeys : public wpm::KeySource {
 public:
  explicit TerminalKeys(Console& console) : console_(console) {}
  std::optional<uint16_t> NextKey(const ScreenMemory& screen) override;

 private:
  Console& console_;
};

// The word for one BIOS key record, or nullopt for a key a prompt ignores.
std::optional<uint16_t> KeyWord(const KeyRecord& key);

}  // namespace tq::tqmenu
