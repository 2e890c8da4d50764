// Terminal bytes through the platform's key map into the program's key codes:
// the codes every get and menu of tqdata acts on.
#include <gtest/gtest.h>

#include <string>

#include "entry/entry.h"
#include "platform/console/keymap.h"

namespace tq::entry {
namespace {

// The bytes come from plain literals, so a string_view built from one stops at the first NUL; a
// case that needs a zero byte must give its length. A hex escape also takes in any hex digit after
// it: "\x1bq" is two bytes, but a letter from a to f in place of the q would be swallowed.
struct TerminalKeyCase {
  const char* name;
  std::string_view bytes;
  // Signed, because the function keys after F1 count downwards: F2 is -1 and F10 is -9. Shift,
  // Ctrl and Alt follow in blocks of ten, so Ctrl-F2 is -21 and Alt-F10 is -39.
  int code;
};

class TerminalKeyTest : public testing::TestWithParam<TerminalKeyCase> {};

TEST_P(TerminalKeyTest, GivesTheInkeyCode) {
  const TerminalKeyCase& c = GetParam();
  KeyDecoder decoder;
  decoder.Feed(c.bytes);
  // A lone Esc byte is also the start of the longer sequences, so the decoder is told that time
  // has passed before it is asked for a key.
  decoder.TimePassed();
  const std::optional<KeyRecord> key = decoder.Next();
  // Has to be an ASSERT: the next line dereferences the optional.
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(InkeyCode(*key), c.code);
  // The whole sequence must make one key. Bytes left over from a longer one, such as "\x1b[21;3~",
  // would show up here as a second key.
  EXPECT_FALSE(decoder.Next().has_value());
}

// In the sequences, modifier 2 is Shift, 3 is Alt and 5 is Ctrl. Alt with a letter gives 256 plus
// the PC scan code: Q is 16, hence 272, and M is 50, hence 306. The two UTF-8 bytes of the
// accented letter become the single code page 437 byte 0x82. The keypad centre still yields a key
// record; only its code is kNone.
INSTANTIATE_TEST_SUITE_P(
    Table, TerminalKeyTest,
    testing::Values(
        TerminalKeyCase{"Home", "\x1b[H", code::kHome},
        TerminalKeyCase{"HomeTmux", "\x1b[1~", code::kHome},
        TerminalKeyCase{"End", "\x1b[F", code::kEnd}, TerminalKeyCase{"Up", "\x1b[A", code::kUp},
        TerminalKeyCase{"Down", "\x1bOB", code::kDown},
        TerminalKeyCase{"Left", "\x1b[D", code::kLeft},
        TerminalKeyCase{"Right", "\x1b[C", code::kRight},
        TerminalKeyCase{"PgUp", "\x1b[5~", code::kPgUp},
        TerminalKeyCase{"PgDn", "\x1b[6~", code::kPgDn},
        TerminalKeyCase{"Ins", "\x1b[2~", code::kIns},
        TerminalKeyCase{"Del", "\x1b[3~", code::kDel},
        TerminalKeyCase{"CtrlLeft", "\x1b[1;5D", code::kCtrlLeft},
        TerminalKeyCase{"CtrlRight", "\x1b[1;5C", code::kCtrlRight},
        TerminalKeyCase{"CtrlHome", "\x1b[1;5H", code::kCtrlHome},
        TerminalKeyCase{"CtrlEnd", "\x1b[1;5F", code::kCtrlW},
        TerminalKeyCase{"CtrlPgUp", "\x1b[5;5~", code::kCtrlPgUp},
        TerminalKeyCase{"CtrlPgDn", "\x1b[6;5~", code::kCtrlPgDn},
        TerminalKeyCase{"F1", "\x1bOP", code::kF1}, TerminalKeyCase{"F2", "\x1bOQ", -1},
        TerminalKeyCase{"F5", "\x1b[15~", -4}, TerminalKeyCase{"F10", "\x1b[21~", -9},
        TerminalKeyCase{"ShiftF1", "\x1b[1;2P", -10}, TerminalKeyCase{"CtrlF2", "\x1b[1;5Q", -21},
        TerminalKeyCase{"AltF10", "\x1b[21;3~", -39},
        TerminalKeyCase{"ShiftTab", "\x1b[Z", code::kShiftTab},
        TerminalKeyCase{"Tab", "\t", code::kTab}, TerminalKeyCase{"Enter", "\r", code::kEnter},
        TerminalKeyCase{"CtrlJ", "\n", code::kCtrlEnter},
        TerminalKeyCase{"Esc", "\x1b", code::kEsc},
        TerminalKeyCase{"Backspace", "\x7f", code::kBackspace},
        TerminalKeyCase{"CtrlBackspace", "\x08", code::kCtrlBackspace},
        // A raw terminal hands these on as bytes; they are the xBase keys.
        TerminalKeyCase{"CtrlCIsPgDn", "\x03", code::kPgDn},
        TerminalKeyCase{"CtrlSIsLeft", "\x13", code::kLeft},
        TerminalKeyCase{"CtrlZIsCtrlLeft", "\x1a", code::kCtrlLeft},
        TerminalKeyCase{"CtrlWEndsTheRead", "\x17", code::kCtrlW},
        TerminalKeyCase{"CtrlY", "\x19", code::kCtrlY},
        TerminalKeyCase{"CtrlT", "\x14", code::kCtrlT},
        TerminalKeyCase{"CtrlU", "\x15", code::kCtrlU},
        TerminalKeyCase{"CtrlV", "\x16", code::kIns},
        TerminalKeyCase{"CtrlBackslashIsF1", "\x1c", code::kF1},
        TerminalKeyCase{"Letter", "a", 'a'}, TerminalKeyCase{"Digit", "7", '7'},
        TerminalKeyCase{"Cp437Letter", "\xC3\xA9", 0x82}, TerminalKeyCase{"AltQ", "\x1bq", 272},
        TerminalKeyCase{"AltM", "\x1bm", 306},
        TerminalKeyCase{"KeypadCentreHasNoCode", "\x1b[E", code::kNone}),
    [](const auto& info) { return std::string(info.param.name); });

// Feeds InkeyCode a record built by hand, without the decoder in between.
struct RecordCase {
  const char* name;
  KeyRecord key;
  // Decides how 0xE0 in the character is read. With scan code 0x48 it is the Up key when this is
  // true and the plain character 0xE0 when false; with scan code 0 it stays a character even when
  // true.
  bool enhanced;
  int code;
};

class RecordTest : public testing::TestWithParam<RecordCase> {};

TEST_P(RecordTest, GivesTheInkeyCode) {
  const RecordCase& c = GetParam();
  EXPECT_EQ(InkeyCode(c.key, c.enhanced), c.code);
}

// What a BIOS reports for grey keys: 0 or E0h in the character, the key in the
// scan code.
INSTANTIATE_TEST_SUITE_P(
    Table, RecordTest,
    testing::Values(RecordCase{"GreyUpEnhanced", {0xE0, 0x48, 0}, true, code::kUp},
                    RecordCase{"GreyDelEnhanced", {0xE0, 0x53, 0}, true, code::kDel},
                    RecordCase{"E0IsACharacterOnAnOldKeyboard", {0xE0, 0x48, 0}, false, 0xE0},
                    RecordCase{"E0WithoutScanIsACharacter", {0xE0, 0x00, 0}, true, 0xE0},
                    RecordCase{"ZeroCharacterTakesTheScan", {0x00, 0x50, 0}, false, code::kDown},
                    RecordCase{"UnknownScan", {0x1FF, 0xFF, 0}, true, code::kNone},
                    RecordCase{"RefusedCharacter",
                               {key::kRefusedCharacter, 0xFE, 0x20},
                               true,
                               code::kRefusedCharacter}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tq::entry
