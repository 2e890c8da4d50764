#include "wpoutput/safe_text.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "tests/wpoutput/wpd_text.h"

namespace tq {
namespace {

TEST(MacroDataWord, EachKindOfCharacter) {
  struct Case {
    uint8_t cp437;
    uint16_t word;
  };
  const Case cases[] = {
      {'A', 0x0041},  {' ', 0x0020},
      {'}', 0x007D},  {'~', 0xFC3A},   // {~}: shows a tilde, closes nothing
      {0x82, 0x0129}, {0x90, 0x0128},  // é, É
      {0x15, 0x0406}, {0x14, 0x0405},  // §, ¶ below 20h
      {0x7F, 0x050C}, {0xE1, 0x0117},  // the house, ß
      {0xC4, 0x0308}, {0xF8, 0x010E},  // a box line, the degree sign
      {0x0E, '?'},    {0xFF, '?'},     // no WordPerfect character of the same code point
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MacroDataWord(c.cp437), c.word) << std::hex << int(c.cp437);
  }
}

TEST(DocumentText, AsciiStaysOtherCharactersBecomeExtendedCodes) {
  EXPECT_EQ(DocumentText("A~b"), "A~b");
  EXPECT_EQ(DocumentText("QU\x90"
                         "BEC"),
            std::string("QU\xC0\x28\x01\xC0"
                        "BEC",
                        9));
  EXPECT_EQ(DocumentText(std::string_view("\xFF\x00", 2)), "??");
}

class CharacterTableTest : public test::TempDirTest {
 protected:
  // What wpd2text prints for a document of one "[...]" line per text.
  std::optional<std::vector<std::string>> PrintedLines(const std::vector<std::string>& texts) {
    std::string body;
    for (const std::string& t : texts) body += "[" + t + "]\n";
    test::WriteAll(
        "chars.wp",
        std::string(reinterpret_cast<const char*>(kDocumentPrefix), kDocumentPrefixSize) + body);
    const std::optional<std::string> printed = test::WpdText("chars.wp");
    if (!printed) return std::nullopt;
    std::vector<std::string> lines;
    std::istringstream in(*printed);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  static std::string Bracketed(char32_t codePoint) {
    std::string s = "[";
    AppendUtf8(s, codePoint);
    return s + "]";
  }
};

// The table is only as good as its agreement with an outside reader: every
// WordPerfect character it holds must print as its code point.
TEST_F(CharacterTableTest, EveryEntryPrintsItsCodePoint) {
  std::vector<std::string> texts;
  for (const WpCharacterEntry& e : WpCharacterTable()) {
    texts.push_back({static_cast<char>(kExtendedCharacterCode), static_cast<char>(e.index),
                     static_cast<char>(e.set), static_cast<char>(kExtendedCharacterCode)});
  }
  const auto lines = PrintedLines(texts);
  if (!lines) GTEST_SKIP() << "wpd2text is not installed";
  ASSERT_EQ(lines->size(), texts.size());
  size_t i = 0;
  for (const WpCharacterEntry& e : WpCharacterTable()) {
    EXPECT_EQ((*lines)[i++], Bracketed(e.codePoint)) << int(e.set) << "," << int(e.index);
  }
}

// Every CP437 byte written as document text reads back as the character the
// PC shows for it, or as "?" when WordPerfect has none.
TEST_F(CharacterTableTest, EveryCp437ByteReadsBackAsItsCharacter) {
  std::vector<std::string> texts;
  for (int b = 1; b < 256; ++b) texts.push_back(DocumentText(std::string(1, static_cast<char>(b))));
  const auto lines = PrintedLines(texts);
  if (!lines) GTEST_SKIP() << "wpd2text is not installed";
  ASSERT_EQ(lines->size(), texts.size());
  int unmapped = 0;
  for (int b = 1; b < 256; ++b) {
    const uint8_t byte = static_cast<uint8_t>(b);
    const bool mapped = WpCharacterOf(byte).has_value();
    unmapped += !mapped;
    EXPECT_EQ((*lines)[b - 1], mapped ? Bracketed(Cp437ToUnicode(byte)) : "[?]") << std::hex << b;
    // The screen of the macro interpreter shows the byte it was given.
    if (mapped) {
      EXPECT_EQ(Cp437Of(*WpCharacterOf(byte)), byte) << std::hex << b;
    }
  }
  // The note pair, four triangles, the right angle and the no-break space.
  EXPECT_EQ(unmapped, 7);
}

}  // namespace
}  // namespace tq
