/*
 * Checks that macro source, 16-bit macro words and macro file bytes turn into one another without
 * loss, and that input which cannot be converted is refused with a message saying where or why.
 * Assemble ends its words with 0x0000, and Disassemble takes words back to source up to that word.
 * MacroFileBytes puts a prefix before the words and MacroBody finds them again, so the file tests
 * build a good file and then alter single bytes of it.
 */
#include "wpmacro/assembler.h"

#include <gtest/gtest.h>

#include <vector>

#include "wpmacro/disassembler.h"
#include "wpmacro/macro_file.h"

namespace tq::wpm {
namespace {

using Words = std::vector<uint16_t>;

TEST(Assembler, SourceToWords) {
  struct Case {
    const char* source;
    Words words;  // without the end word
  };
  // A key name and a {#hex} form can stand for the same word: {^V} and {#8016} both give 0x8016.
  // The accented text is split into two literals because a hex escape takes every hex digit after
  // it and would swallow the b, e and c.
  const Case cases[] = {
      {"ab", {'a', 'b'}},
      {"{ASSIGN}5~-CRT~", {0xFC01, '5', '~', '-', 'C', 'R', 'T', '~'}},
      {"{assign}{Assign}", {0xFC01, 0xFC01}},  // names in any case
      {"{END IF}{ELSE}{END WHILE}", {0xFC10, 0xFC0E, 0xFC11}},
      {"{VAR 0}{VAR 9}", {0xFF00, 0xFF09}},
      {"{VARIABLE}TqPath~", {0xFC34, 'T', 'q', 'P', 'a', 't', 'h', '~'}},
      {"{Enter}{Home}{Del to EOP}{Merge/Sort}", {0x800A, 0x8008, 0x800C, 0x804C}},
      {"{^P}{^A}{^V}", {0x8010, 0x8001, 0x8016}},
      {"{Cancel}{Page Down}{-}", {0x8020, 0x805A, 0x8061}},
      {"{~}", {0xFC3A}},
      {"{{}}", {'{', '}'}},
      {"a}b", {'a', '}', 'b'}},
      {"{;}note~", {0xFC0B, 'n', 'o', 't', 'e', '~'}},
      {"\t{RETURN}\n", {0x0009, 0xFC22, 0x000A}},
      {"{ALT c}{KEY MACRO 12}", {0xFE43, 0xFD0C}},
      {"{#8016}{#0d0A}", {0x8016, 0x0D0A}},
      {"Qu\xC3\xA9"
       "bec \xC2\xA7",
       {'Q', 'u', 0x0129, 'b', 'e', 'c', ' ', 0x0406}},
  };
  for (const Case& c : cases) {
    const Result<Words> a = Assemble(c.source);
    ASSERT_TRUE(a) << c.source << ": " << a.error();
    Words expected = c.words;
    expected.push_back(0x0000);
    EXPECT_EQ(*a, expected) << c.source;
  }
}

TEST(Assembler, RefusesWhatItCannotWriteAndNamesTheLine) {
  struct Case {
    const char* source;
    const char* line;  // how the message begins
    const char* message;
  };
  const Case cases[] = {
      {"{ASSIGN}x~1~\n{ASIGN}", "2: ", "{ASIGN} names no"},
      {"{ASSIGN", "1: ", "without its '}'"},
      {"{VAR\n5}", "1: ", "without its '}'"},
      {"{}", "1: ", "without its '}'"},
      {"{VAR 10}", "1: ", "names no"},
      {"a\n\nb\xE2\x82\xAC", "3: ", "no WordPerfect character for U+20AC"},
      {"\xC3", "1: ", "not UTF-8"},
      {"\r\n", "1: ", "no WordPerfect character for U+000D"},
  };
  for (const Case& c : cases) {
    const Result<Words> a = Assemble(c.source);
    ASSERT_FALSE(a) << c.source;
    // A search with rfind from position 0 can match only at the very start.
    EXPECT_EQ(a.error().rfind(c.line, 0), 0u) << c.source << ": " << a.error();
    EXPECT_NE(a.error().find(c.message), std::string::npos) << a.error();
  }
}

// Every word but the end word has a source form that assembles back to it.
TEST(Disassembler, EveryWordRoundTrips) {
  // The counter is wider than a word: a uint16_t would wrap from 0xFFFF to 0 and the loop would
  // not end.
  for (uint32_t w = 1; w <= 0xFFFF; ++w) {
    const Words one = {static_cast<uint16_t>(w)};
    const std::string source = Disassemble(one);
    const Result<Words> a = Assemble(source);
    ASSERT_TRUE(a) << std::hex << w << " as " << source;
    ASSERT_EQ(*a, (Words{static_cast<uint16_t>(w), 0})) << std::hex << w << " as " << source;
  }
}

TEST(Disassembler, StopsAtTheEndWord) {
  EXPECT_EQ(Disassemble(Words{0xFC22, 0x0000, 'x'}), "{RETURN}");
}

TEST(MacroFile, PrefixThenWordsLowByteFirst) {
  const std::string bytes = MacroFileBytes({0xFC22, 0x0000});
  ASSERT_EQ(bytes.size(), 61u);
  EXPECT_EQ(bytes.substr(0, 4), "\xFFWPC");
  // The length is given because the zero bytes of the end word would cut a plain C string short.
  EXPECT_EQ(bytes.substr(57), std::string("\x22\xFC\x00\x00", 4));
  const Result<Words> body = MacroBody(bytes);
  ASSERT_TRUE(body) << body.error();
  EXPECT_EQ(*body, (Words{0xFC22, 0x0000}));
}

TEST(MacroFile, ABodyAfterADescriptionIsFoundByItsOffset) {
  std::string bytes = MacroFileBytes({});
  bytes[4] = 60;  // three bytes of description before the body
  bytes += std::string("ab\0", 3) + std::string("\x0A\x80\x00\x00", 4);
  const Result<Words> body = MacroBody(bytes);
  ASSERT_TRUE(body) << body.error();
  EXPECT_EQ(*body, (Words{0x800A, 0x0000}));
}

TEST(MacroFile, SaysWhatIsWrong) {
  std::string document = MacroFileBytes({0});
  // The signature stays as it was, so the refusal must come from byte 9.
  document[9] = 0x0A;
  std::string outside = MacroFileBytes({0});
  // The file has 57 + 2 = 59 bytes, so a body at 100 lies past its end.
  outside[4] = 100;
  const std::pair<std::string, const char*> cases[] = {
      {"hello", "no FF 'WPC' signature"},
      {document, "not a macro"},
      {outside, "outside the file"},
  };
  for (const auto& [bytes, message] : cases) {
    const Result<Words> body = MacroBody(bytes);
    ASSERT_FALSE(body) << message;
    EXPECT_NE(body.error().find(message), std::string::npos) << body.error();
  }
}

}  // namespace
}  // namespace tq::wpm
