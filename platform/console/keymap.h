// Terminal input -> BIOS key records. A terminal sends bytes: plain characters
// (UTF-8), control bytes, and escape sequences for the keys that have no
// character. KeyDecoder turns them into the KeyRecords a PC keyboard would
// have given (character code or 0x100 + scan code, the real scan code, the
// shift-state byte), through the tables in keymap.cpp.
//
// The decoder is a pure function of the bytes it is fed and of explicit
// "time passed" calls: a lone Esc cannot be told from the start of a sequence
// until the terminal has stayed quiet for a while, and the caller, which owns
// the clock, says when that happened. So every case is testable without one.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console.h"

namespace tq {

// Bits of the BIOS shift-state byte that the decoder sets.
inline constexpr uint8_t kShiftLeftShift = 0x02;
inline constexpr uint8_t kShiftCtrl = 0x04;
inline constexpr uint8_t kShiftAlt = 0x08;

// The keys without a character that a terminal can name, each with its BIOS
// codes plain and with Shift, Ctrl and Alt.
enum class PcKey : uint8_t {
  kEsc,
  kEnter,
  kBackspace,
  kTab,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kHome,
  kUp,
  kPgUp,
  kLeft,
  kCentre,
  kRight,
  kEnd,
  kDown,
  kPgDn,
  kIns,
  kDel,
  // The numeric keypad as it sends with Num Lock off (keypad mode).
  kPadPlus,
  kPadMinus,
  kPadStar,
  kPadSlash,
  kPadEnter,
  kPadHome,
  kPadUp,
  kPadPgUp,
  kPadLeft,
  kPadCentre,
  kPadRight,
  kPadEnd,
  kPadDown,
  kPadPgDn,
  kPadIns,
  kPadDel,
};

// Modifiers as xterm counts them in its sequences (parameter - 1).
inline constexpr int kModShift = 1;
inline constexpr int kModAlt = 2;
inline constexpr int kModCtrl = 4;
inline constexpr int kModMeta = 8;  // treated as Alt

// The key record of a PC key with the given modifiers.
KeyRecord PcKeyRecord(PcKey key, int modifiers = 0);

// The key record of a typed Unicode character with modifiers, or nullopt when
// it has no CP437 form or only a control-code one (a typed smiley must not act
// as Ctrl+A).
std::optional<KeyRecord> CharacterKeyRecord(char32_t codePoint, int modifiers = 0);

// What a typed character outside CP437 is typed as where CP437 has a close
// neighbour (dashes as '-', curly quotes as straight ones, the ellipsis as
// "..."); empty for every other character.
std::string_view TypedStandIn(char32_t codePoint);

// The key records of a typed character: its own, its stand-in's, or one
// kRefusedCharacter record when it has neither. Control characters (C0, DEL,
// C1) that arrive as characters give none.
std::vector<KeyRecord> TypedCharacterKeys(char32_t codePoint, int modifiers = 0);

class KeyDecoder {
 public:
  // How long the caller waits after a lone Esc (or a cut-off sequence) before
  // it calls TimePassed.
  static constexpr int kEscapeDelayMs = 50;

  // A sequence the terminal's description names (from terminfo); looked up
  // before the built-in table. Only sequences that start with Esc are taken.
  void AddSequence(std::string_view bytes, PcKey key, int modifiers = 0);
  // A terminal whose characters are single bytes of another charset than
  // UTF-8: bytes 80h-FFh are these code points (0: no character).
  void UseSingleByteCharset(const std::array<char32_t, 128>& highHalf);

  void Feed(std::string_view bytes);
  // The terminal stayed quiet for kEscapeDelayMs: a lone Esc is the Esc key,
  // and what is left of a cut-off sequence or character is dropped.
  void TimePassed();
  // True while an incomplete sequence waits for more bytes or TimePassed.
  bool Pending() const { return state_ != State::kGround; }

  // The next decoded key, oldest first.
  std::optional<KeyRecord> Next();

 private:
  // kMouse: the three bytes of an X10 mouse report; kString: an OSC, DCS,
  // APC or PM string up to its terminator.
  enum class State { kGround, kEscape, kCsi, kCsiBracket, kSs3, kUtf8, kMouse, kString };

  void Byte(uint8_t b);
  void Ground(uint8_t b);
  void Complete();  // a whole escape sequence is in pending_
  void Emit(const KeyRecord& key) { ready_.push_back(key); }
  void Typed(char32_t codePoint, int modifiers = 0);
  void StringByte(uint8_t b);
  bool Known(std::string_view sequence) const;
  void Reset() {
    state_ = State::kGround;
    pending_.clear();
    overflow_ = false;
    mouseLeft_ = 0;
    stringBody_ = false;
    stringEscape_ = false;
  }

  struct Extra {
    std::string bytes;
    PcKey key;
    int modifiers;
  };

  State state_ = State::kGround;
  std::string pending_;
  bool overflow_ = false;  // an over-long sequence: skip it whole
  char32_t utf8Value_ = 0;
  int utf8Left_ = 0;
  char32_t utf8Min_ = 0;
  int mouseLeft_ = 0;
  bool stringBody_ = false;    // the string holds more than its introducer
  bool stringEscape_ = false;  // an Esc inside it: the terminator's first byte?
  std::optional<std::array<char32_t, 128>> highHalf_;
  std::vector<Extra> extra_;
  std::deque<KeyRecord> ready_;
};

}  // namespace tq
