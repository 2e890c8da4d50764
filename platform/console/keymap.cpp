#include "platform/console/keymap.h"

#include <array>

#include "platform/cp437.h"

// How terminal input becomes PC keys, and where a terminal cannot say what a PC
// keyboard would have said.
//
//   byte(s) on the wire                    PC key (BIOS code, scan)
//   printable ASCII 20h-7Eh                the character, its US-layout scan code
//   UTF-8 character                        its CP437 byte, scan 0 (as Alt+keypad
//                                          entry gives it); dashes, curly quotes
//                                          and the ellipsis as their ASCII
//                                          neighbours; any other character
//                                          without a CP437 form (or with only a
//                                          control glyph) as kRefusedCharacter
//   80h-FFh under a single-byte charset    that charset's character, as above
//   0Dh                                    Enter 0Dh, scan 1Ch
//   0Ah                                    Ctrl+Enter 0Ah, scan 1Ch (see below)
//   7Fh                                    Backspace 08h, scan 0Eh
//   08h                                    Ctrl+Backspace 7Fh, scan 0Eh (see below)
//   09h                                    Tab 09h, scan 0Fh
//   01h-1Ah, 1Ch-1Fh                       Ctrl+letter (or Ctrl+\ ] ^ _)
//   1Bh, then quiet for kEscapeDelayMs     Esc 1Bh, scan 01h
//   1Bh + printable                        Alt+key (xterm's "meta sends escape")
//   CSI / SS3 sequences                    the table kSequences below; an xterm
//                                          modifier parameter (;2 Shift, ;3 Alt,
//                                          ;5 Ctrl ...) is folded in by one rule
//   ESC [ code ; mod u, ESC [ 27;mod;code ~ a character with modifiers (tmux
//                                          extended-keys, xterm modifyOtherKeys)
//   ESC [ M b x y (X10 mouse report)       skipped whole, its three bytes too
//   ESC ] / P / _ / ^ ... BEL or ESC \     a terminal's string (OSC, DCS, APC,
//                                          PM): skipped whole; the introducer
//                                          alone, then quiet, is Alt+key
//   any other CSI or SS3 sequence          skipped whole, never seen as characters
//
// Limits, honestly:
//  - Num Lock is invisible to a terminal. Every key reports Num Lock on (shift
//    bit 5) except the keypad's own application-mode sequences (ESC O k for
//    keypad +, ESC O m for keypad -, ESC O p..y for the digits), which stand for
//    "Num Lock off". A '+' typed on the main keyboard therefore never looks like
//    keypad plus, and a terminal not in keypad mode sends a plain '+' for keypad
//    plus too.
//  - Ctrl+Enter sends 0Dh like Enter unless the terminal is asked for more
//    (xterm's modifyOtherKeys, tmux's extended-keys). Ctrl+J (0Ah) is the key that
//    always works for it.
//  - Ctrl+Backspace arrives as 08h on most terminals, the same byte as Ctrl+H, so
//    Ctrl+H acts as Ctrl+Backspace. Terminals whose Backspace sends 08h are not
//    supported for Backspace; xterm, tmux and the Linux console send 7Fh.
//  - A lone Esc is only known as such after the quiet time; an Esc typed
//    followed at once by '[' or 'O' starts a sequence instead.
//  - Shift with a grey key gives the unshifted code, as the BIOS does; Alt with
//    a key that has no Alt code on the PC gives the plain code.

namespace tq {

namespace {

struct PcKeyCodes {
  uint16_t plain, shift, ctrl, alt;
  uint8_t scan;     // scan code of the keys that have a character code
  bool numLockOff;  // a keypad key in keypad (application) mode
};

// Indexed by PcKey. Codes of 100h and above are 100h + the BIOS scan code.
constexpr PcKeyCodes kPcKeys[] = {
    {0x01B, 0x01B, 0x01B, 0x101, 0x01, false},  // Esc
    {0x00D, 0x00D, 0x00A, 0x11C, 0x1C, false},  // Enter
    {0x008, 0x008, 0x07F, 0x10E, 0x0E, false},  // Backspace
    {0x009, 0x10F, 0x194, 0x1A5, 0x0F, false},  // Tab
    {0x13B, 0x154, 0x15E, 0x168, 0, false},     // F1
    {0x13C, 0x155, 0x15F, 0x169, 0, false},     // F2
    {0x13D, 0x156, 0x160, 0x16A, 0, false},     // F3
    {0x13E, 0x157, 0x161, 0x16B, 0, false},     // F4
    {0x13F, 0x158, 0x162, 0x16C, 0, false},     // F5
    {0x140, 0x159, 0x163, 0x16D, 0, false},     // F6
    {0x141, 0x15A, 0x164, 0x16E, 0, false},     // F7
    {0x142, 0x15B, 0x165, 0x16F, 0, false},     // F8
    {0x143, 0x15C, 0x166, 0x170, 0, false},     // F9
    {0x144, 0x15D, 0x167, 0x171, 0, false},     // F10
    {0x185, 0x187, 0x189, 0x18B, 0, false},     // F11
    {0x186, 0x188, 0x18A, 0x18C, 0, false},     // F12
    {0x147, 0x147, 0x177, 0x197, 0, false},     // Home
    {0x148, 0x148, 0x18D, 0x198, 0, false},     // Up
    {0x149, 0x149, 0x184, 0x199, 0, false},     // PgUp
    {0x14B, 0x14B, 0x173, 0x19B, 0, false},     // Left
    {0x14C, 0x14C, 0x18F, 0x000, 0, false},     // keypad 5 (centre)
    {0x14D, 0x14D, 0x174, 0x19D, 0, false},     // Right
    {0x14F, 0x14F, 0x175, 0x19F, 0, false},     // End
    {0x150, 0x150, 0x191, 0x1A0, 0, false},     // Down
    {0x151, 0x151, 0x176, 0x1A1, 0, false},     // PgDn
    {0x152, 0x152, 0x192, 0x1A2, 0, false},     // Ins
    {0x153, 0x153, 0x193, 0x1A3, 0, false},     // Del
    {0x02B, 0x02B, 0x190, 0x14E, 0x4E, true},   // keypad +
    {0x02D, 0x02D, 0x18E, 0x14A, 0x4A, true},   // keypad -
    {0x02A, 0x02A, 0x196, 0x137, 0x37, true},   // keypad *
    {0x02F, 0x02F, 0x195, 0x1A4, 0xE0, true},   // keypad /
    {0x00D, 0x00D, 0x00A, 0x1A6, 0xE0, true},   // keypad Enter
    {0x147, 0x147, 0x177, 0x000, 0, true},      // keypad 7
    {0x148, 0x148, 0x18D, 0x000, 0, true},      // keypad 8
    {0x149, 0x149, 0x184, 0x000, 0, true},      // keypad 9
    {0x14B, 0x14B, 0x173, 0x000, 0, true},      // keypad 4
    {0x14C, 0x14C, 0x18F, 0x000, 0, true},      // keypad 5
    {0x14D, 0x14D, 0x174, 0x000, 0, true},      // keypad 6
    {0x14F, 0x14F, 0x175, 0x000, 0, true},      // keypad 1
    {0x150, 0x150, 0x191, 0x000, 0, true},      // keypad 2
    {0x151, 0x151, 0x176, 0x000, 0, true},      // keypad 3
    {0x152, 0x152, 0x192, 0x000, 0, true},      // keypad 0
    {0x153, 0x153, 0x193, 0x000, 0, true},      // keypad .
};
static_assert(std::size(kPcKeys) == static_cast<size_t>(PcKey::kPadDel) + 1);

struct Sequence {
  std::string_view bytes;
  PcKey key;
  int modifiers;
};

using K = PcKey;

// Sequences of xterm, tmux, the Linux console and rxvt, unmodified. A
// sequence with an xterm modifier parameter (ESC [ 1 ; 5 D, ESC [ 6 ; 5 ~)
// is looked up here without it, and the modifier folded in.
constexpr Sequence kSequences[] = {
    // Cursor keys: normal mode (CSI) and keypad/application mode (SS3).
    {"\x1b[A", K::kUp, 0},
    {"\x1b[B", K::kDown, 0},
    {"\x1b[C", K::kRight, 0},
    {"\x1b[D", K::kLeft, 0},
    {"\x1b[H", K::kHome, 0},
    {"\x1b[F", K::kEnd, 0},
    {"\x1b[E", K::kCentre, 0},
    {"\x1bOA", K::kUp, 0},
    {"\x1bOB", K::kDown, 0},
    {"\x1bOC", K::kRight, 0},
    {"\x1bOD", K::kLeft, 0},
    {"\x1bOH", K::kHome, 0},
    {"\x1bOF", K::kEnd, 0},
    {"\x1bOE", K::kCentre, 0},
    // VT220 editing keys; tmux and the Linux console send Home and End so.
    {"\x1b[1~", K::kHome, 0},
    {"\x1b[2~", K::kIns, 0},
    {"\x1b[3~", K::kDel, 0},
    {"\x1b[4~", K::kEnd, 0},
    {"\x1b[5~", K::kPgUp, 0},
    {"\x1b[6~", K::kPgDn, 0},
    {"\x1b[7~", K::kHome, 0},  // rxvt
    {"\x1b[8~", K::kEnd, 0},   // rxvt
    // Function keys.
    {"\x1bOP", K::kF1, 0},
    {"\x1bOQ", K::kF2, 0},
    {"\x1bOR", K::kF3, 0},
    {"\x1bOS", K::kF4, 0},
    {"\x1b[P", K::kF1, 0},  // what a modified F1 (ESC [ 1 ; 2 P) is without its modifier
    {"\x1b[Q", K::kF2, 0},
    {"\x1b[R", K::kF3, 0},
    {"\x1b[S", K::kF4, 0},
    {"\x1b[11~", K::kF1, 0},
    {"\x1b[12~", K::kF2, 0},
    {"\x1b[13~", K::kF3, 0},
    {"\x1b[14~", K::kF4, 0},
    {"\x1b[15~", K::kF5, 0},
    {"\x1b[17~", K::kF6, 0},
    {"\x1b[18~", K::kF7, 0},
    {"\x1b[19~", K::kF8, 0},
    {"\x1b[20~", K::kF9, 0},
    {"\x1b[21~", K::kF10, 0},
    {"\x1b[23~", K::kF11, 0},
    {"\x1b[24~", K::kF12, 0},
    {"\x1b[[A", K::kF1, 0},  // Linux console
    {"\x1b[[B", K::kF2, 0},
    {"\x1b[[C", K::kF3, 0},
    {"\x1b[[D", K::kF4, 0},
    {"\x1b[[E", K::kF5, 0},
    {"\x1b[Z", K::kTab, kModShift},
    // The keypad in application mode: what stands for Num Lock off.
    {"\x1bOk", K::kPadPlus, 0},
    {"\x1bOm", K::kPadMinus, 0},
    {"\x1bOj", K::kPadStar, 0},
    {"\x1bOo", K::kPadSlash, 0},
    {"\x1bOM", K::kPadEnter, 0},
    {"\x1bOw", K::kPadHome, 0},
    {"\x1bOx", K::kPadUp, 0},
    {"\x1bOy", K::kPadPgUp, 0},
    {"\x1bOt", K::kPadLeft, 0},
    {"\x1bOu", K::kPadCentre, 0},
    {"\x1bOv", K::kPadRight, 0},
    {"\x1bOq", K::kPadEnd, 0},
    {"\x1bOr", K::kPadDown, 0},
    {"\x1bOs", K::kPadPgDn, 0},
    {"\x1bOp", K::kPadIns, 0},
    {"\x1bOn", K::kPadDel, 0},
    // Modified keys the programs act on. The general rule reaches them too;
    // they are listed so that the table names every key in use.
    {"\x1b[1;5D", K::kLeft, kModCtrl},
    {"\x1b[1;5C", K::kRight, kModCtrl},
    {"\x1b[1;5F", K::kEnd, kModCtrl},
    {"\x1b[6;5~", K::kPgDn, kModCtrl},
    {"\x1b[13;5u", K::kEnter, kModCtrl},       // tmux extended-keys
    {"\x1b[27;5;13~", K::kEnter, kModCtrl},    // xterm modifyOtherKeys
    {"\x1b[127;5u", K::kBackspace, kModCtrl},  // tmux extended-keys
    // rxvt's own modified keys.
    {"\x1bOa", K::kUp, kModCtrl},
    {"\x1bOb", K::kDown, kModCtrl},
    {"\x1bOc", K::kRight, kModCtrl},
    {"\x1bOd", K::kLeft, kModCtrl},
    {"\x1b[a", K::kUp, kModShift},
    {"\x1b[b", K::kDown, kModShift},
    {"\x1b[c", K::kRight, kModShift},
    {"\x1b[d", K::kLeft, kModShift},
    {"\x1b[2^", K::kIns, kModCtrl},
    {"\x1b[3^", K::kDel, kModCtrl},
    {"\x1b[5^", K::kPgUp, kModCtrl},
    {"\x1b[6^", K::kPgDn, kModCtrl},
    {"\x1b[7^", K::kHome, kModCtrl},
    {"\x1b[8^", K::kEnd, kModCtrl},
    {"\x1b[2$", K::kIns, kModShift},
    {"\x1b[3$", K::kDel, kModShift},
    {"\x1b[5$", K::kPgUp, kModShift},
    {"\x1b[6$", K::kPgDn, kModShift},
    {"\x1b[7$", K::kHome, kModShift},
    {"\x1b[8$", K::kEnd, kModShift},
};

// US-layout scan codes of ASCII 20h-7Eh, and whether the character needs Shift.
struct AsciiKey {
  uint8_t scan;
  bool shifted;
};
constexpr std::array<AsciiKey, 95> kAscii = {{
    {0x39, false}, {0x02, true},  {0x28, true},  {0x04, true},  {0x05, true},   // space ! " # $
    {0x06, true},  {0x08, true},  {0x28, false}, {0x0A, true},  {0x0B, true},   // % & ' ( )
    {0x09, true},  {0x0D, true},  {0x33, false}, {0x0C, false}, {0x34, false},  // * + , - .
    {0x35, false}, {0x0B, false}, {0x02, false}, {0x03, false}, {0x04, false},  // / 0 1 2 3
    {0x05, false}, {0x06, false}, {0x07, false}, {0x08, false}, {0x09, false},  // 4 5 6 7 8
    {0x0A, false}, {0x27, true},  {0x27, false}, {0x33, true},  {0x0D, false},  // 9 : ; < =
    {0x34, true},  {0x35, true},  {0x03, true},                                 // > ? @
    {0x1E, true},  {0x30, true},  {0x2E, true},  {0x20, true},  {0x12, true},   // A-E
    {0x21, true},  {0x22, true},  {0x23, true},  {0x17, true},  {0x24, true},   // F-J
    {0x25, true},  {0x26, true},  {0x32, true},  {0x31, true},  {0x18, true},   // K-O
    {0x19, true},  {0x10, true},  {0x13, true},  {0x1F, true},  {0x14, true},   // P-T
    {0x16, true},  {0x2F, true},  {0x11, true},  {0x2D, true},  {0x15, true},   // U-Y
    {0x2C, true},                                                               // Z
    {0x1A, false}, {0x2B, false}, {0x1B, false}, {0x07, true},  {0x0C, true},   // [ \ ] ^ _
    {0x29, false},                                                              // `
    {0x1E, false}, {0x30, false}, {0x2E, false}, {0x20, false}, {0x12, false},  // a-e
    {0x21, false}, {0x22, false}, {0x23, false}, {0x17, false}, {0x24, false},  // f-j
    {0x25, false}, {0x26, false}, {0x32, false}, {0x31, false}, {0x18, false},  // k-o
    {0x19, false}, {0x10, false}, {0x13, false}, {0x1F, false}, {0x14, false},  // p-t
    {0x16, false}, {0x2F, false}, {0x11, false}, {0x2D, false}, {0x15, false},  // u-y
    {0x2C, false},                                                              // z
    {0x1A, true},  {0x2B, true},  {0x1B, true},  {0x29, true},                  // { | } ~
}};

const AsciiKey& Ascii(char32_t c) {
  return kAscii[c - 0x20];
}

uint8_t ShiftByte(bool numLockOff, int modifiers) {
  uint8_t shift = numLockOff ? 0 : kShiftNumLock;
  if (modifiers & kModShift) shift |= kShiftLeftShift;
  if (modifiers & kModCtrl) shift |= kShiftCtrl;
  if (modifiers & (kModAlt | kModMeta)) shift |= kShiftAlt;
  return shift;
}

KeyRecord Record(uint16_t code, uint8_t scan, uint8_t shift) {
  KeyRecord k;
  k.code = code;
  k.scan = code >= 0x100 ? static_cast<uint8_t>(code & 0xFF) : scan;
  k.shift = shift;
  return k;
}

// A control byte as typed on its own (Ground state).
KeyRecord ControlByteRecord(uint8_t b) {
  switch (b) {
    case 0x00:  // Ctrl+2 / Ctrl+Space
      return Record(0x103, 0, ShiftByte(false, kModCtrl));
    case 0x08:
      return PcKeyRecord(PcKey::kBackspace, kModCtrl);
    case 0x09:
      return PcKeyRecord(PcKey::kTab);
    case 0x0A:
      return PcKeyRecord(PcKey::kEnter, kModCtrl);
    case 0x0D:
      return PcKeyRecord(PcKey::kEnter);
    case 0x7F:
      return PcKeyRecord(PcKey::kBackspace);
    default:  // Ctrl+A .. Ctrl+Z, Ctrl+\ ] ^ _
      return Record(b, Ascii(b + 0x40u).scan, ShiftByte(false, kModCtrl));
  }
}

// Parses "n;m;k" parameters; an empty field counts 0 and sub-parameters after
// ':' are ignored. False when the text holds anything else (private markers,
// intermediates) or too many fields.
bool ParseParameters(std::string_view text, std::array<int, 4>& values, int& count) {
  values = {0, 0, 0, 0};
  count = 0;
  if (text.empty()) return true;
  count = 1;
  bool sub = false;
  for (char c : text) {
    if (c == ';') {
      if (count == static_cast<int>(values.size())) return false;
      ++count;
      sub = false;
    } else if (c == ':') {
      sub = true;
    } else if (c >= '0' && c <= '9') {
      int& v = values[count - 1];
      if (!sub && v < 1000000) v = v * 10 + (c - '0');
    } else {
      return false;
    }
  }
  return true;
}

int ModifierOf(int parameter) {
  return parameter > 1 ? (parameter - 1) & 0x0F : 0;
}

}  // namespace

KeyRecord PcKeyRecord(PcKey key, int modifiers) {
  const PcKeyCodes& c = kPcKeys[static_cast<size_t>(key)];
  uint16_t code = c.plain;
  if ((modifiers & (kModAlt | kModMeta)) && c.alt) {
    code = c.alt;
  } else if ((modifiers & kModCtrl) && c.ctrl) {
    code = c.ctrl;
  } else if (modifiers & kModShift) {
    code = c.shift;
  }
  return Record(code, c.scan, ShiftByte(c.numLockOff, modifiers));
}

std::optional<KeyRecord> CharacterKeyRecord(char32_t cp, int modifiers) {
  const bool alt = modifiers & (kModAlt | kModMeta);
  const bool ctrl = modifiers & kModCtrl;
  switch (cp) {
    case 0x0D:
      return PcKeyRecord(PcKey::kEnter, modifiers);
    case 0x0A:
      return PcKeyRecord(PcKey::kEnter, modifiers | kModCtrl);
    case 0x09:
      return PcKeyRecord(PcKey::kTab, modifiers);
    case 0x1B:
      return PcKeyRecord(PcKey::kEsc, modifiers);
    case 0x08:
    case 0x7F:
      return PcKeyRecord(PcKey::kBackspace, modifiers);
    default:
      break;
  }
  if (cp < 0x20) return ControlByteRecord(static_cast<uint8_t>(cp));
  if (cp >= 0x7F) {
    auto byte = UnicodeToCp437(cp);
    if (!byte || *byte < 0x20 || *byte == 0x7F) return std::nullopt;
    return Record(*byte, 0, ShiftByte(false, modifiers));
  }
  if ((modifiers & kModShift) && cp >= 'a' && cp <= 'z') cp -= 0x20;
  const AsciiKey& a = Ascii(cp);
  int mods = modifiers | (a.shifted ? kModShift : 0);
  uint8_t shift = ShiftByte(false, mods);
  if (alt) {
    if (cp >= '1' && cp <= '9') return Record(static_cast<uint16_t>(0x178 + (cp - '1')), 0, shift);
    if (cp == '0') return Record(0x181, 0, shift);
    if (cp == '-') return Record(0x182, 0, shift);
    if (cp == '=') return Record(0x183, 0, shift);
    if (cp == ' ') return Record(0x20, a.scan, shift);
    return Record(static_cast<uint16_t>(0x100 + a.scan), 0, shift);
  }
  if (ctrl) {
    if ((cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z'))
      return Record(static_cast<uint16_t>(cp & 0x1F), a.scan, shift);
    switch (cp) {
      case '[':
        return Record(0x1B, a.scan, shift);
      case '\\':
        return Record(0x1C, a.scan, shift);
      case ']':
        return Record(0x1D, a.scan, shift);
      case '2':
      case '@':
        return Record(0x103, 0, shift);
      case '6':
      case '^':
        return Record(0x1E, a.scan, shift);
      case '-':
      case '_':
        return Record(0x1F, a.scan, shift);
      default:
        break;
    }
  }
  return Record(static_cast<uint16_t>(cp), a.scan, shift);
}

std::string_view TypedStandIn(char32_t cp) {
  switch (cp) {
    case U'\u2010':  // hyphen
    case U'\u2011':  // non-breaking hyphen
    case U'\u2012':  // figure dash
    case U'\u2013':  // en dash
    case U'\u2014':  // em dash
    case U'\u2015':  // horizontal bar
    case U'\u2212':  // minus sign
    case U'\u00AD':  // soft hyphen
      return "-";
    case U'\u2018':
    case U'\u2019':
    case U'\u201A':
    case U'\u201B':
    case U'\u2032':  // prime
      return "'";
    case U'\u201C':
    case U'\u201D':
    case U'\u201E':
    case U'\u201F':
    case U'\u2033':  // double prime
      return "\"";
    case U'\u2039':
      return "<";
    case U'\u203A':
      return ">";
    case U'\u2026':
      return "...";
    case U'\u2002':  // en space ... hair space
    case U'\u2003':
    case U'\u2004':
    case U'\u2005':
    case U'\u2006':
    case U'\u2007':
    case U'\u2008':
    case U'\u2009':
    case U'\u200A':
    case U'\u202F':  // narrow no-break space
      return " ";
    default:
      return {};
  }
}

std::vector<KeyRecord> TypedCharacterKeys(char32_t cp, int modifiers) {
  if (const std::string_view standIn = TypedStandIn(cp); !standIn.empty()) {
    std::vector<KeyRecord> keys;
    for (char c : standIn) keys.push_back(*CharacterKeyRecord(static_cast<unsigned char>(c)));
    return keys;
  }
  if (auto key = CharacterKeyRecord(cp, modifiers)) return {*key};
  // A C1 control is no character a user typed.
  if (cp >= 0x80 && cp < 0xA0) return {};
  return {Record(key::kRefusedCharacter, 0, ShiftByte(false, 0))};
}

void KeyDecoder::AddSequence(std::string_view bytes, PcKey key, int modifiers) {
  if (bytes.size() < 2 || bytes[0] != '\x1b') return;
  extra_.push_back({std::string(bytes), key, modifiers});
}

void KeyDecoder::UseSingleByteCharset(const std::array<char32_t, 128>& highHalf) {
  highHalf_ = highHalf;
}

void KeyDecoder::Typed(char32_t cp, int modifiers) {
  for (const KeyRecord& k : TypedCharacterKeys(cp, modifiers)) Emit(k);
}

bool KeyDecoder::Known(std::string_view sequence) const {
  for (const Extra& e : extra_) {
    if (e.bytes == sequence) return true;
  }
  return false;
}

void KeyDecoder::Feed(std::string_view bytes) {
  for (unsigned char b : bytes) Byte(b);
}

void KeyDecoder::TimePassed() {
  if (state_ == State::kEscape) Emit(PcKeyRecord(PcKey::kEsc));
  // Alt with the key that would have started a string, and nothing after it.
  if (state_ == State::kString && !stringBody_) {
    if (auto k = CharacterKeyRecord(static_cast<unsigned char>(pending_[1]), kModAlt)) Emit(*k);
  }
  Reset();
}

std::optional<KeyRecord> KeyDecoder::Next() {
  if (ready_.empty()) return std::nullopt;
  KeyRecord k = ready_.front();
  ready_.pop_front();
  return k;
}

namespace {
// Longer sequences are not kept (they are still skipped whole).
constexpr size_t kMaxSequence = 32;
bool IsFinal(uint8_t b) {
  return (b >= 0x40 && b <= 0x7E) || b == '$';
}
bool IsParameterOrIntermediate(uint8_t b) {
  return b >= 0x20 && b <= 0x3F && b != '$';
}
}  // namespace

void KeyDecoder::Byte(uint8_t b) {
  switch (state_) {
    case State::kGround:
      Ground(b);
      return;
    case State::kEscape:
      if (b == '[') {
        state_ = State::kCsi;
        pending_.push_back('[');
      } else if (b == 'O') {
        state_ = State::kSs3;
        pending_.push_back('O');
      } else if (b == 0x1B) {
        Emit(PcKeyRecord(PcKey::kEsc));  // Esc Esc: the first one was a key
      } else if (b == ']' || b == 'P' || b == '_' || b == '^') {
        state_ = State::kString;
        pending_.push_back(static_cast<char>(b));
      } else if (b >= 0x20 && b <= 0x7E) {
        Reset();
        if (auto k = CharacterKeyRecord(b, kModAlt)) Emit(*k);
      } else if (b == 0x7F) {
        Reset();
        Emit(PcKeyRecord(PcKey::kBackspace, kModAlt));
      } else {
        Reset();
        Emit(PcKeyRecord(PcKey::kEsc));
        Ground(b);
      }
      return;
    case State::kCsi:
      if (pending_.size() == 2 && b == '[') {
        state_ = State::kCsiBracket;
        pending_.push_back('[');
        return;
      }
      [[fallthrough]];
    case State::kSs3:
      if (IsParameterOrIntermediate(b)) {
        if (pending_.size() < kMaxSequence) {
          pending_.push_back(static_cast<char>(b));
        } else {
          overflow_ = true;
        }
      } else if (b == 'M' && pending_ == "\x1b[" && !Known("\x1b[M")) {
        // An X10 mouse report: button, column and row follow as raw bytes.
        state_ = State::kMouse;
        mouseLeft_ = 3;
      } else if (IsFinal(b)) {
        pending_.push_back(static_cast<char>(b));
        Complete();
      } else {
        // A control byte or a non-ASCII byte cannot be part of a sequence: the
        // sequence is cut off. Drop it and take the byte on its own.
        Reset();
        Ground(b);
      }
      return;
    case State::kCsiBracket:
      if (b >= 0x20 && b <= 0x7E) {
        pending_.push_back(static_cast<char>(b));
        Complete();
      } else {
        Reset();
        Ground(b);
      }
      return;
    case State::kUtf8:
      if ((b & 0xC0) != 0x80) {
        Reset();  // a cut-off character is dropped
        Ground(b);
        return;
      }
      utf8Value_ = (utf8Value_ << 6) | (b & 0x3F);
      if (--utf8Left_ > 0) return;
      Reset();
      if (utf8Value_ >= utf8Min_ && utf8Value_ <= 0x10FFFF &&
          !(utf8Value_ >= 0xD800 && utf8Value_ <= 0xDFFF)) {
        Typed(utf8Value_);
      }
      return;
    case State::kMouse:
      if (--mouseLeft_ == 0) Reset();
      return;
    case State::kString:
      StringByte(b);
      return;
  }
}

void KeyDecoder::StringByte(uint8_t b) {
  if (stringEscape_) {
    Reset();
    if (b == '\\') return;  // ESC \ ends the string
    // Another sequence began: the string was cut off.
    Ground(0x1B);
    Byte(b);
    return;
  }
  if (b == 0x07) {
    Reset();
  } else if (b == 0x1B) {
    stringEscape_ = true;
  } else if (b == 0x18 || b == 0x1A) {
    Reset();  // CAN and SUB cancel it
  } else {
    stringBody_ = true;
  }
}

void KeyDecoder::Ground(uint8_t b) {
  if (b == 0x1B) {
    state_ = State::kEscape;
    pending_.assign(1, '\x1b');
  } else if (b < 0x20 || b == 0x7F) {
    Emit(ControlByteRecord(b));
  } else if (b < 0x7F) {
    if (auto k = CharacterKeyRecord(b)) Emit(*k);
  } else if (highHalf_) {
    if (const char32_t cp = (*highHalf_)[b - 0x80]) Typed(cp);
  } else if (b >= 0xC2 && b <= 0xF4) {
    state_ = State::kUtf8;
    utf8Left_ = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
    utf8Min_ = b >= 0xF0 ? 0x10000 : b >= 0xE0 ? 0x800 : 0x80;
    utf8Value_ = b & (b >= 0xF0 ? 0x07 : b >= 0xE0 ? 0x0F : 0x1F);
  }
  // Other bytes (stray continuation bytes, C0, C1, F5h-FFh) are not UTF-8: dropped.
}

void KeyDecoder::Complete() {
  const std::string seq = std::move(pending_);
  const bool overflow = overflow_;
  Reset();
  if (overflow) return;

  auto lookup = [this](std::string_view s, int extraModifiers) -> bool {
    for (const Extra& e : extra_) {
      if (e.bytes == s) {
        Emit(PcKeyRecord(e.key, e.modifiers | extraModifiers));
        return true;
      }
    }
    for (const Sequence& e : kSequences) {
      if (e.bytes == s) {
        Emit(PcKeyRecord(e.key, e.modifiers | extraModifiers));
        return true;
      }
    }
    return false;
  };
  if (lookup(seq, 0)) return;

  const char final = seq.back();
  const std::string_view body = std::string_view(seq).substr(2, seq.size() - 3);
  std::array<int, 4> p{};
  int n = 0;
  if (seq[1] == '[' && seq.size() >= 3 && seq[2] != '[') {
    if (!ParseParameters(body, p, n)) return;
    if (final == '~' && n >= 1) {
      if (p[0] == 27 && n >= 3) {
        Typed(static_cast<char32_t>(p[2]), ModifierOf(p[1]));
        return;
      }
      lookup("\x1b[" + std::to_string(p[0]) + "~", n >= 2 ? ModifierOf(p[1]) : 0);
    } else if (final == 'u' && n >= 1) {
      // Keys of the private-use plane (the kitty protocol's) are no characters.
      if (p[0] < 0xE000 || p[0] > 0xF8FF)
        Typed(static_cast<char32_t>(p[0]), n >= 2 ? ModifierOf(p[1]) : 0);
    } else if (n >= 1 && n <= 2 && p[0] <= 1) {
      lookup(std::string("\x1b[") + final, n == 2 ? ModifierOf(p[1]) : 0);
    }
  } else if (seq[1] == 'O' && !body.empty()) {
    // Old xterm and some others put the modifier into SS3: ESC O 5 D.
    if (!ParseParameters(body, p, n) || n == 0) return;
    lookup(std::string("\x1bO") + final, ModifierOf(p[n - 1]));
  }
  // Anything else is a sequence we do not know: skipped whole.
}

}  // namespace tq
