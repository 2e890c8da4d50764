// Keys for the macro interpreter from the terminal: each key read shows the
// interpreter's screen first. Enter is {Enter}, Esc and F1 are {Cancel} (F1 is
// WordPerfect's Cancel key), Backspace is {Backspace}; a character is itself
// (CP437 letters as their WordPerfect characters). Other keys are ignored, as
// a number prompt ignores them. The terminal runs raw, so Ctrl-C arrives as a
// key: it ends the run (no more keys) and is remembered, so that the program
// can say it was stopped.
#pragma once

#include "platform/console/console.h"
#include "wpmacro/interpreter.h"

namespace tq::tqmenu {

class TerminalKeys : public wpm::KeySource {
 public:
  explicit TerminalKeys(Console& console) : console_(console) {}
  std::optional<uint16_t> NextKey(const ScreenMemory& screen) override;
  bool interrupted() const { return interrupted_; }

 private:
  Console& console_;
  bool interrupted_ = false;
};

// The word for one BIOS key record, or nullopt for a key a prompt ignores.
std::optional<uint16_t> KeyWord(const KeyRecord& key);

}  // namespace tq::tqmenu
