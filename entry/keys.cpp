// Key records from the platform's key map to the program's key codes.
#include <array>

#include "entry/entry.h"

namespace tq::entry {

namespace {

struct GreyKey {
  uint16_t bios;  // 0x100 + scan code, as the key map reports it
  int code;
};

// The keys without a character; the BIOS codes are those of platform/keymap.cpp.
constexpr std::array<GreyKey, 17> kGreyKeys = {{
    {0x147, code::kHome},
    {0x14F, code::kEnd},
    {0x148, code::kUp},
    {0x150, code::kDown},
    {0x14B, code::kLeft},
    {0x14D, code::kRight},
    {0x149, code::kPgUp},
    {0x151, code::kPgDn},
    {0x152, code::kIns},
    {0x153, code::kDel},
    {0x173, code::kCtrlLeft},
    {0x174, code::kCtrlRight},
    {0x177, code::kCtrlHome},
    {0x175, code::kCtrlW},
    {0x184, code::kCtrlPgUp},
    {0x176, code::kCtrlPgDn},
    {0x10F, code::kShiftTab},
}};

constexpr uint16_t kF1 = 0x13B, kF10 = 0x144;
constexpr uint16_t kShiftF1 = 0x154, kShiftF10 = 0x15D;
constexpr uint16_t kCtrlF1 = 0x15E, kCtrlF10 = 0x167;
constexpr uint16_t kAltF1 = 0x168, kAltF10 = 0x171;
// Alt with a letter: the BIOS code is the INKEY code (Alt-Q 272 ... Alt-M 306).
constexpr uint16_t kAltFirst = 0x110, kAltLast = 0x132;

}  // namespace

int InkeyCode(const KeyRecord& key, bool enhancedKeyboard) {
  uint16_t bios = key.code;
  // A grey key of an enhanced keyboard reports E0h with its scan code; E0h with
  // no scan code is the character (typed as Alt + 224 on the keypad).
  if (bios == 0 || (bios == 0xE0 && enhancedKeyboard && key.scan != 0)) {
    bios = static_cast<uint16_t>(0x100 + key.scan);
  }
  if (bios < 0x100) return bios;
  if (bios == key::kRefusedCharacter) return code::kRefusedCharacter;
  for (const GreyKey& g : kGreyKeys) {
    if (g.bios == bios) return g.code;
  }
  if (bios == kF1) return code::kF1;
  if (bios > kF1 && bios <= kF10) return -(bios - kF1);
  if (bios >= kShiftF1 && bios <= kShiftF10) return -10 - (bios - kShiftF1);
  if (bios >= kCtrlF1 && bios <= kCtrlF10) return -20 - (bios - kCtrlF1);
  if (bios >= kAltF1 && bios <= kAltF10) return -30 - (bios - kAltF1);
  if (bios >= kAltFirst && bios <= kAltLast) return bios;
  return code::kNone;
}

}  // namespace tq::entry
