#include "platform/console/keymap.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace tq {
namespace {

// The shift byte of an ordinary key here: Num Lock counts as on. The keypad-mode rows of the table
// expect 0 instead.
constexpr uint8_t kNum = kShiftNumLock;
constexpr uint8_t kCtrlNum = kShiftNumLock | kShiftCtrl;

// Takes keys until Next returns an empty optional, which can also mean that an unfinished sequence
// is waiting. The decoder comes by reference, so those bytes are still there for a later Feed or
// TimePassed.
std::vector<KeyRecord> Decode(KeyDecoder& d) {
  std::vector<KeyRecord> keys;
  while (auto k = d.Next()) keys.push_back(*k);
  return keys;
}

// Feeds the bytes; when `quiet` the terminal then stays quiet (TimePassed).
std::vector<KeyRecord> Decode(std::string_view bytes, bool quiet = false) {
  KeyDecoder d;
  d.Feed(bytes);
  // Without this call an unfinished tail gives no key and goes away with the local decoder, so the
  // caller sees complete keys only.
  if (quiet) d.TimePassed();
  return Decode(d);
}

// Turns records into text so that a failed comparison prints readable codes. The key a, with Num
// Lock in bit 5, shows as {061 1E 20}.
std::string Show(const std::vector<KeyRecord>& keys) {
  std::string s;
  char buf[40];
  for (const KeyRecord& k : keys) {
    snprintf(buf, sizeof buf, "{%03X %02X %02X}", k.code, k.scan, k.shift);
    s += buf;
  }
  return s;
}

// The view takes its length from a C string literal, so a zero byte would end the row's input
// early. Hex escapes are greedy: ESC followed by a letter from a to f needs two adjacent literals,
// or the letter joins the number.
struct KeyCase {
  const char* name;
  std::string_view bytes;
  KeyRecord key;
};

// Every key the programs act on, as xterm, tmux and the Linux console send it.
const KeyCase kKeyCases[] = {
    {"F1 SS3", "\x1bOP", {key::kF1, 0x3B, kNum}},
    {"F1 VT220", "\x1b[11~", {key::kF1, 0x3B, kNum}},
    {"F1 Linux", "\x1b[[A", {key::kF1, 0x3B, kNum}},
    {"F7", "\x1b[18~", {key::kF7, 0x41, kNum}},
    {"Enter", "\r", {key::kEnter, 0x1C, kNum}},
    {"Ctrl+J stands for Ctrl+Enter", "\n", {key::kCtrlEnter, 0x1C, kCtrlNum}},
    {"Ctrl+Enter tmux", "\x1b[13;5u", {key::kCtrlEnter, 0x1C, kCtrlNum}},
    {"Ctrl+Enter xterm", "\x1b[27;5;13~", {key::kCtrlEnter, 0x1C, kCtrlNum}},
    {"Up", "\x1b[A", {key::kUp, 0x48, kNum}},
    {"Up keypad mode", "\x1bOA", {key::kUp, 0x48, kNum}},
    {"Down", "\x1bOB", {key::kDown, 0x50, kNum}},
    {"Right", "\x1b[C", {key::kRight, 0x4D, kNum}},
    {"Left", "\x1bOD", {key::kLeft, 0x4B, kNum}},
    {"Home xterm", "\x1b[H", {key::kHome, 0x47, kNum}},
    {"Home keypad mode", "\x1bOH", {key::kHome, 0x47, kNum}},
    {"Home tmux", "\x1b[1~", {key::kHome, 0x47, kNum}},
    {"End xterm", "\x1b[F", {key::kEnd, 0x4F, kNum}},
    {"End keypad mode", "\x1bOF", {key::kEnd, 0x4F, kNum}},
    {"End tmux", "\x1b[4~", {key::kEnd, 0x4F, kNum}},
    {"PgUp", "\x1b[5~", {key::kPgUp, 0x49, kNum}},
    {"PgDn", "\x1b[6~", {key::kPgDn, 0x51, kNum}},
    {"Del", "\x1b[3~", {key::kDel, 0x53, kNum}},
    {"Backspace", "\x7f", {key::kBackspace, 0x0E, kNum}},
    {"Ctrl+Backspace", "\x08", {key::kCtrlBackspace, 0x0E, kCtrlNum}},
    {"Ctrl+Backspace tmux", "\x1b[127;5u", {key::kCtrlBackspace, 0x0E, kCtrlNum}},
    {"Ctrl+Left", "\x1b[1;5D", {key::kCtrlLeft, 0x73, kCtrlNum}},
    {"Ctrl+Left rxvt", "\x1bOd", {key::kCtrlLeft, 0x73, kCtrlNum}},
    {"Ctrl+Right", "\x1b[1;5C", {key::kCtrlRight, 0x74, kCtrlNum}},
    {"Ctrl+End", "\x1b[1;5F", {key::kCtrlEnd, 0x75, kCtrlNum}},
    {"Ctrl+End tmux", "\x1b[4;5~", {key::kCtrlEnd, 0x75, kCtrlNum}},
    {"Ctrl+PgDn", "\x1b[6;5~", {key::kCtrlPgDn, 0x76, kCtrlNum}},
    // Keypad mode stands for Num Lock off: shift bit 5 clear.
    {"keypad plus", "\x1bOk", {'+', key::kScanKeypadPlus, 0}},
    {"keypad minus", "\x1bOm", {'-', key::kScanKeypadMinus, 0}},
    {"main-keyboard plus", "+", {'+', 0x0D, kNum | kShiftLeftShift}},
    {"main-keyboard minus", "-", {'-', 0x0C, kNum}},
    {"keypad 8, Num Lock off", "\x1bOx", {key::kUp, 0x48, 0}},
    {"Tab", "\t", {0x09, 0x0F, kNum}},
    {"Shift+Tab", "\x1b[Z", {0x10F, 0x0F, kNum | kShiftLeftShift}},
    {"letter", "a", {'a', 0x1E, kNum}},
    {"capital", "A", {'A', 0x1E, kNum | kShiftLeftShift}},
    {"digit", "7", {'7', 0x08, kNum}},
    {"blank", " ", {' ', 0x39, kNum}},
    {"backslash", "\\", {'\\', 0x2B, kNum}},
    {"tilde", "~", {'~', 0x29, kNum | kShiftLeftShift}},
    {"brace", "{", {'{', 0x1A, kNum | kShiftLeftShift}},
    {"Ctrl+A", "\x01", {0x01, 0x1E, kCtrlNum}},
    {"Shift+F1", "\x1b[1;2P", {0x154, 0x54, kNum | kShiftLeftShift}},
    {"Ctrl+F7", "\x1b[18;5~", {0x164, 0x64, kCtrlNum}},
    {"Ctrl+Up", "\x1b[1;5A", {0x18D, 0x8D, kCtrlNum}},
    {"Alt+x", "\x1bx", {0x12D, 0x2D, kNum | kShiftAlt}},
    {"Ctrl+a extended", "\x1b[97;5u", {0x01, 0x1E, kCtrlNum}},
    {"e acute", "\xC3\xA9", {0x82, 0, kNum}},
    {"box line", "\xE2\x94\x82", {0xB3, 0, kNum}},
    {"sharp s", "\xC3\x9F", {0xE1, 0, kNum}},
};

TEST(KeyDecoder, EveryKeyOfThePrograms) {
  for (const KeyCase& c : kKeyCases) {
    // The expected side is a list of one key, so a missing key fails and so does an extra one. No
    // quiet time is given: a complete sequence must yield its key at once.
    EXPECT_EQ(Show(Decode(c.bytes)), Show({c.key})) << c.name;
  }
}

TEST(KeyDecoder, PcKeyRecordsCarryTheirScanCodes) {
  EXPECT_EQ(PcKeyRecord(PcKey::kEsc), (KeyRecord{key::kEsc, 0x01, kNum}));
  EXPECT_EQ(PcKeyRecord(PcKey::kEnter), (KeyRecord{key::kEnter, 0x1C, kNum}));
  EXPECT_EQ(PcKeyRecord(PcKey::kBackspace), (KeyRecord{key::kBackspace, 0x0E, kNum}));
  // Alt+F7 has a code of its own, 100h plus its scan code: 6Eh gives 16Eh.
  EXPECT_EQ(PcKeyRecord(PcKey::kF7, kModAlt), (KeyRecord{0x16E, 0x6E, kNum | kShiftAlt}));
  // No Alt code on the PC: the plain code, with Alt in the shift byte.
  EXPECT_EQ(PcKeyRecord(PcKey::kCentre, kModAlt), (KeyRecord{0x14C, 0x4C, kNum | kShiftAlt}));
}

// ESC is both a key and the first byte of longer sequences, so by itself it stays undecided until
// more bytes or the quiet time settle it.
TEST(KeyDecoder, LoneEscWaitsForTheQuietTime) {
  KeyDecoder d;
  d.Feed("\x1b");
  EXPECT_TRUE(d.Pending());
  EXPECT_FALSE(d.Next().has_value());
  d.TimePassed();
  // Pending speaks of undecided bytes, not of keys ready to fetch: it is false here although the
  // Esc key has yet to be taken.
  EXPECT_FALSE(d.Pending());
  EXPECT_EQ(Show(Decode(d)), Show({{key::kEsc, 0x01, kNum}}));
  // Quiet time with nothing pending gives nothing.
  d.TimePassed();
  EXPECT_TRUE(Decode(d).empty());
}

TEST(KeyDecoder, EscBeforeAnotherKey) {
  const KeyRecord esc{key::kEsc, 0x01, kNum};
  EXPECT_EQ(Show(Decode("\x1b\x1b", true)), Show({esc, esc}));
  // The second ESC settles the first as a key without any quiet time, then starts the Up sequence
  // itself.
  EXPECT_EQ(Show(Decode("\x1b\x1b[A")), Show({esc, {key::kUp, 0x48, kNum}}));
  // ESC before x means Alt+x in the table above, but before Enter it stays a key of its own.
  EXPECT_EQ(Show(Decode("\x1b\r")), Show({esc, {key::kEnter, 0x1C, kNum}}));
}

TEST(KeyDecoder, SequenceSplitAcrossReads) {
  KeyDecoder d;
  d.Feed("\x1b[1;");
  // Draining in mid-sequence must not lose the first half. If it did, the next bytes would come
  // out as the keys 5 and D.
  EXPECT_TRUE(Decode(d).empty());
  d.Feed("5D");
  EXPECT_EQ(Show(Decode(d)), Show({{key::kCtrlLeft, 0x73, kCtrlNum}}));
}

// Unlike a lone ESC, a sequence already begun yields neither Esc nor its characters when time runs
// out.
TEST(KeyDecoder, CutOffSequenceIsDroppedAtTheQuietTime) {
  KeyDecoder d;
  d.Feed("\x1b[1;");
  d.TimePassed();
  EXPECT_TRUE(Decode(d).empty());
  EXPECT_FALSE(d.Pending());
}

TEST(KeyDecoder, UnknownSequencesAreSkippedWhole) {
  const char* cases[] = {
      "\x1b[200~",                // bracketed paste start
      "\x1b[?1;2c",               // device attributes report
      "\x1b[99~",                 // no such key
      "\x1b[1;5Y",                // no such final
      "\x1bOz",                   // no such keypad key
      "\x1b[<0;10;5M",            // SGR mouse report
      "\x1b[57399;1u",            // a key of the private-use plane
      "\x1b[1;2;3;4;5;6;7;8;9~",  // too many parameters
  };
  for (const char* seq : cases) {
    // The q shows where decoding resumes: a skip that ends too early leaks characters, one that
    // ends too late swallows the q. The message starts after the ESC byte, so it prints as plain
    // text.
    EXPECT_EQ(Show(Decode(std::string(seq) + "q")), Show({{'q', 0x10, kNum}})) << seq + 1;
  }
  // An overlong one is skipped too.
  std::string longSeq = "\x1b[";
  // Makes a sequence of 203 bytes. None of its digits and semicolons may come out as keys, however
  // long it runs.
  for (int i = 0; i < 100; ++i) longSeq += "1;";
  longSeq += "m";
  EXPECT_EQ(Show(Decode(longSeq + "q")), Show({{'q', 0x10, kNum}}));
}

TEST(KeyDecoder, ControlByteCutsASequence) {
  // The carriage return ends the unfinished sequence and still counts as Enter.
  EXPECT_EQ(Show(Decode("\x1b[1\r")), Show({{key::kEnter, 0x1C, kNum}}));
  // The second ESC drops the unfinished ESC O and begins a new sequence, which is read as Down.
  EXPECT_EQ(Show(Decode("\x1bO\x1b[B")), Show({{key::kDown, 0x50, kNum}}));
}

constexpr KeyRecord kRefused{key::kRefusedCharacter, 0xFE, kNum};

TEST(KeyDecoder, CharactersWithoutACp437FormAreRefusedNotDropped) {
  const std::pair<const char*, std::string_view> cases[] = {
      {"euro sign", "\xE2\x82\xAC"},
      {"emoji", "\xF0\x9F\x98\x80"},
      {"CJK ideograph", "\xE4\xB8\xAD"},
      // A glyph whose CP437 byte is a control code must not act as that control.
      {"note glyph = 0Dh, not Enter", "\xE2\x99\xAA"},
      {"house glyph = 7Fh", "\xE2\x8C\x82"},
      {"smiley = 01h, not Ctrl+A", "\xE2\x98\xBA"},
      {"with a modifier, tmux extended-keys", "\x1b[20013;5u"},
  };
  for (const auto& [name, bytes] : cases) {
    EXPECT_EQ(Show(Decode(std::string(bytes) + "q")), Show({kRefused, {'q', 0x10, kNum}})) << name;
  }
  // A C1 control is no typed character: nothing.
  EXPECT_TRUE(Decode("\xC2\x85").empty());
}

TEST(KeyDecoder, PunctuationOutsideCp437IsTypedAsItsNeighbour) {
  const KeyRecord dash{'-', 0x0C, kNum}, quote{'\'', 0x28, kNum},
      quotes{'"', 0x28, kNum | kShiftLeftShift}, dot{'.', 0x34, kNum}, blank{' ', 0x39, kNum};
  const std::pair<const char*, std::vector<KeyRecord>> cases[] = {
      {"\xE2\x80\x93", {dash}},           // en dash
      {"\xE2\x80\x94", {dash}},           // em dash
      {"\xE2\x88\x92", {dash}},           // minus sign
      {"\xE2\x80\x98", {quote}},          // left single quote
      {"\xE2\x80\x99", {quote}},          // right single quote, the apostrophe
      {"\xE2\x80\x9C", {quotes}},         // left double quote
      {"\xE2\x80\x9E", {quotes}},         // low double quote
      {"\xE2\x80\xA6", {dot, dot, dot}},  // ellipsis: three keys
      {"\xE2\x80\xAF", {blank}},          // narrow no-break space
      {"\x1b[8211;1u", {dash}},           // en dash as an extended key
  };
  for (const auto& [bytes, keys] : cases) EXPECT_EQ(Show(Decode(bytes)), Show(keys)) << bytes;
  // Characters CP437 has are its own, not a neighbour's.
  EXPECT_EQ(Show(Decode("\xC2\xAB\xC3\x89")), Show({{0xAE, 0, kNum}, {0x90, 0, kNum}}));
}

TEST(KeyDecoder, MouseReportsAndTerminalStringsAreSkippedWhole) {
  const KeyRecord q{'q', 0x10, kNum};
  const std::pair<const char*, std::string_view> cases[] = {
      {"X10 press", "\x1b[M !!"},
      {"X10 release far out", "\x1b[M#\xFF\xFF"},
      {"X10 with control bytes", "\x1b[M\x1b\r\x7f"},
      {"SGR press", "\x1b[<0;10;5M"},
      {"SGR release", "\x1b[<0;10;5m"},
      {"urxvt", "\x1b[32;10;5M"},
      {"OSC ended by BEL", "\x1b]11;rgb:0000/0000/0000\a"},
      {"OSC ended by ST", "\x1b]52;c;YWJj\x1b\\"},
      {"DCS reply", "\x1bP1$r0m\x1b\\"},
      {"APC", "\x1b_Gi=1;OK\x1b\\"},
  };
  for (const auto& [name, bytes] : cases) {
    EXPECT_EQ(Show(Decode(std::string(bytes) + "q")), Show({q})) << name;
  }
  // Split across reads, as a terminal may send it.
  KeyDecoder d;
  d.Feed("\x1b[M");
  d.Feed(" !");
  d.Feed("!q");
  EXPECT_EQ(Show(Decode(d)), Show({q}));
  // A string cut off by another sequence: the sequence counts.
  EXPECT_EQ(Show(Decode("\x1b]11;rgb\x1b[A")), Show({{key::kUp, 0x48, kNum}}));
  // Alt with the key that starts a string, then quiet: the Alt key.
  EXPECT_EQ(Show(Decode("\x1bP", true)), Show({{0x119, 0x19, kNum | kShiftLeftShift | kShiftAlt}}));
  // A terminal that names ESC [ M as a key keeps it.
  KeyDecoder named;
  named.AddSequence("\x1b[M", PcKey::kF1);
  named.Feed("\x1b[Mq");
  EXPECT_EQ(Show(Decode(named)), Show({{key::kF1, 0x3B, kNum}, q}));
}

TEST(KeyDecoder, SingleByteCharsetIsDecodedByItsTable) {
  std::array<char32_t, 128> latin1{};
  for (int b = 0xA0; b <= 0xFF; ++b) latin1[b - 0x80] = static_cast<char32_t>(b);
  KeyDecoder d;
  d.UseSingleByteCharset(latin1);
  // e acute, a C1 byte (no character), the registered sign (none in CP437), q.
  d.Feed("\xE9\x9B\xAEq");
  EXPECT_EQ(Show(Decode(d)), Show({{0x82, 0, kNum}, kRefused, {'q', 0x10, kNum}}));
  EXPECT_FALSE(d.Pending());
}

TEST(KeyDecoder, MalformedUtf8IsDropped) {
  const KeyRecord q{'q', 0x10, kNum};
  const char* cases[] = {
      "\xFF",         "\x80",         "\xC0\xAF",          // invalid, stray, overlong
      "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",  // overlong, surrogate, too big
      "\xC3",                                              // cut off by the next byte
  };
  // After the lone C3h, the q both ends the broken character and has to survive as a key.
  for (const char* bad : cases) EXPECT_EQ(Show(Decode(std::string(bad) + "q")), Show({q})) << bad;
  EXPECT_TRUE(Decode("\xE2\x94", true).empty());  // cut off by the quiet time
}

TEST(KeyDecoder, SeveralKeysInOneReadKeepTheirOrder) {
  // Letters, an escape sequence, a control byte and a two-byte character arrive together, and none
  // may overtake another.
  EXPECT_EQ(Show(Decode("ab\x1b[A\r\xC3\xA9")), Show({{'a', 0x1E, kNum},
                                                      {'b', 0x30, kNum},
                                                      {key::kUp, 0x48, kNum},
                                                      {key::kEnter, 0x1C, kNum},
                                                      {0x82, 0, kNum}}));
}

TEST(KeyDecoder, TerminfoSequencesComeFirst) {
  KeyDecoder d;
  d.AddSequence("\x1b[Y", PcKey::kF7);
  // The built-in reading of this sequence is Home, as the table above shows, so getting End proves
  // that the added one wins.
  d.AddSequence("\x1b[H", PcKey::kEnd);      // a terminal that calls this End
  d.AddSequence("\x08", PcKey::kBackspace);  // single bytes stay as the table says
  d.Feed("\x1b[Y\x1b[H\x08");
  EXPECT_EQ(Show(Decode(d)), Show({{key::kF7, 0x41, kNum},
                                   {key::kEnd, 0x4F, kNum},
                                   {key::kCtrlBackspace, 0x0E, kCtrlNum}}));
}

}  // namespace
}  // namespace tq
