// Bytes from a terminal through the key decoder into a field of a read on the
// in-memory console: what is stored, and what row 0 says about a character
// that cannot be stored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entry/entry.h"
#include "platform/console/keymap.h"
#include "platform/console/memory_console.h"

namespace tq::entry {
namespace {

constexpr int kRow = 5, kColumn = 10, kWidth = 20;

struct TypedCase {
  const char* name;
  std::string bytes;   // as the terminal sends them, then Enter
  std::string stored;  // the field afterwards (CP437)
  bool refused;        // row 0 said a character was refused
};

// The field after the terminal sent `bytes`, then Enter, into a read of one
// blank field; `said` tells whether row 0 showed the refusal at any key.
std::string TypedIntoField(std::string_view bytes, bool& said, bool& saidAtTheEnd) {
  KeyDecoder decoder;
  decoder.Feed(bytes);
  decoder.TimePassed();
  std::vector<KeyRecord> keys;
  while (auto k = decoder.Next()) keys.push_back(*k);
  // Enough Enters to end the read wherever the bytes left it.
  for (int i = 0; i < 3; ++i) keys.push_back(PcKeyRecord(PcKey::kEnter));
  MemoryConsole console(keys);
  said = false;
  console.OnKeyRead([&](const MemoryConsole& m) {
    said |= m.RowText(0).find(kRefusedCharacterMessage) != std::string::npos;
  });
  EntryScreen screen(console);
  std::string text(kWidth, ' ');
  std::vector<Get> gets{{kRow, kColumn, "", &text, nullptr, std::nullopt}};
  screen.Read(gets);
  saidAtTheEnd = console.RowText(0).find(kRefusedCharacterMessage) != std::string::npos;
  return text;
}

bool OnlyPrintable(const std::string& text) {
  for (unsigned char ch : text) {
    if (ch < 0x20 || ch == 0x7F) return false;
  }
  return true;
}

class TypedCharactersTest : public testing::TestWithParam<TypedCase> {};

TEST_P(TypedCharactersTest, StoredAndSaid) {
  const TypedCase& c = GetParam();
  bool said = false, saidAtTheEnd = false;
  const std::string text = TypedIntoField(c.bytes, said, saidAtTheEnd);
  std::string expected = c.stored;
  expected.resize(kWidth, ' ');
  EXPECT_EQ(text, expected);
  EXPECT_EQ(said, c.refused);
  EXPECT_FALSE(saidAtTheEnd) << "the word goes with the next key";
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, TypedCharactersTest,
    testing::Values(
        TypedCase{"EnDashBetweenAccentedWords",
                  "MONTR\xC3\x89"
                  "AL \xE2\x80\x93 \xC3\x89T\xC3\x89",
                  "MONTR\x90"
                  "AL - \x90T\x90",
                  false},
        TypedCase{"EmDash",
                  "A\xE2\x80\x94"
                  "B",
                  "A-B", false},
        TypedCase{"Ellipsis", "etc\xE2\x80\xA6", "etc...", false},
        TypedCase{"CurlyQuotes", "\xE2\x80\x9CO\xE2\x80\x99Neil\xE2\x80\x9D", "\"O'Neil\"", false},
        TypedCase{"CjkRefusedTheRestKept",
                  "a\xE4\xB8\xAD"
                  "b",
                  "ab", true},
        TypedCase{"EuroRefused",
                  "\xE2\x82\xAC"
                  "5",
                  "5", true},
        TypedCase{"SmileyIsNoCtrlA",
                  "ab\xE2\x98\xBA"
                  "c",
                  "abc", true},
        TypedCase{"X10MouseReportIgnored", "a\x1b[M !!b", "ab", false},
        TypedCase{"SgrMouseReportsIgnored", "a\x1b[<0;10;5M\x1b[<0;10;5mb", "ab", false},
        TypedCase{"UnknownSequenceIgnored",
                  "a\x1b[99~\x1b]11;?\x07"
                  "b",
                  "ab", false},
        TypedCase{"ControlBytesEditButNeverEnter",
                  std::string("ab\x00\x0b\x0e\x0f\x1c\x1f"
                              "c",
                              9),
                  "abc", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Every control byte a terminal can send, typed between letters or alone and
// followed by a Backspace: it may move or edit, but never stands in the field.
TEST(TypedControlBytes, NeverReachAField) {
  for (int b = 0; b < 0x20; ++b) {
    if (b == 0x1B) continue;  // Esc ends the read
    for (const std::string& bytes :
         {std::string("ab") + char(b) + "c\x7f", std::string(1, char(b)) + "\x7f"}) {
      bool said = false, saidAtTheEnd = false;
      EXPECT_TRUE(OnlyPrintable(TypedIntoField(bytes, said, saidAtTheEnd))) << "byte " << b;
    }
  }
}

}  // namespace
}  // namespace tq::entry
