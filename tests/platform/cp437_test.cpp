/*
 * Checks the code page 437 conversions byte by byte, in both directions, and then the UTF-8 built
 * from them. The upper half is compared with iconv, the control positions with a list of glyphs.
 * The tests share no fixture; the column test sets the process locale before it calls wcwidth.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <clocale>
#include <cwchar>

namespace tq {
namespace {

TEST(Cp437, EveryByteRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    const char32_t cp = Cp437ToUnicode(static_cast<uint8_t>(b));
    // A full round trip also proves that no two bytes share a code point.
    auto back = UnicodeToCp437(cp);
    ASSERT_TRUE(back.has_value()) << "byte " << b;
    EXPECT_EQ(*back, b) << "byte " << b;
  }
}

TEST(Cp437, UpperHalfAgreesWithGlibc) {
  // Naming the byte order keeps iconv from writing a byte order mark, which would fill the four
  // bytes of `out`.
  iconv_t cd = iconv_open("UTF-32LE", "CP437");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  for (int b = 0x80; b < 0x100; ++b) {
    char in = static_cast<char>(b);
    char32_t out = 0;
    char* ip = &in;
    size_t inLeft = 1;
    char* op = reinterpret_cast<char*>(&out);
    size_t outLeft = sizeof out;
    ASSERT_NE(iconv(cd, &ip, &inLeft, &op, &outLeft), static_cast<size_t>(-1)) << b;
    EXPECT_EQ(Cp437ToUnicode(static_cast<uint8_t>(b)), out) << "byte " << b;
  }
  iconv_close(cd);
}

TEST(Cp437, ControlPositionsAreThePcGlyphs) {
  struct Case {
    uint8_t byte;
    char32_t glyph;
  };
  const Case cases[] = {
      {0x01, U'\u263A'}, {0x02, U'\u263B'}, {0x03, U'\u2665'}, {0x04, U'\u2666'}, {0x05, U'\u2663'},
      {0x06, U'\u2660'}, {0x07, U'\u2022'}, {0x0A, U'\u25D9'}, {0x0D, U'\u266A'}, {0x10, U'\u25BA'},
      {0x14, U'\u00B6'}, {0x15, U'\u00A7'}, {0x18, U'\u2191'}, {0x19, U'\u2193'}, {0x1A, U'\u2192'},
      {0x1B, U'\u2190'}, {0x1E, U'\u25B2'}, {0x1F, U'\u25BC'}, {0x7F, U'\u2302'}, {0x00, U'\0'},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437ToUnicode(c.byte), c.glyph) << int(c.byte);
}

TEST(Cp437, CharactersWithoutAFormAreNone) {
  // U+00FE fits in a byte, yet must not pass through as byte 0xFE.
  for (char32_t cp : {U'\u20AC', U'\u0080', U'\u009F', U'\u4E00', U'\U0001F600', U'\u00FE'})
    EXPECT_FALSE(UnicodeToCp437(cp).has_value()) << static_cast<uint32_t>(cp);
}

TEST(Cp437, EveryGlyphTakesOneColumn) {
  // A wide glyph would shift the rest of its row on the terminal.
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  // Starts at 1 because wcwidth gives 0 for the null character.
  for (int b = 1; b < 256; ++b)
    EXPECT_EQ(wcwidth(static_cast<wchar_t>(Cp437ToUnicode(static_cast<uint8_t>(b)))), 1) << b;
}

TEST(Cp437, Utf8Encoding) {
  std::string s;
  // The lone surrogate 0xD800 adds nothing: the expected bytes end with those of U+1F600.
  for (char32_t cp : {U'A', U'\u00E9', U'\u2502', U'\U0001F600', U'\xD800'}) AppendUtf8(s, cp);
  EXPECT_EQ(s, "A\xC3\xA9\xE2\x94\x82\xF0\x9F\x98\x80");
}

TEST(Cp437, LineModeTextKeepsControlMeaningsAndShowsGlyphsOtherwise) {
  // The length is explicit because of the zero byte, which comes out as a blank. Byte 0x07 stays a
  // bell here, though Cp437ToUnicode gives U+2022.
  EXPECT_EQ(Cp437TextToUtf8(std::string_view("A\r\n\t\a\b\x01\xB3\x82\0!", 11)),
            "A\r\n\t\a\b\xE2\x98\xBA\xE2\x94\x82\xC3\xA9 !");
}

}  // namespace
}  // namespace tq
