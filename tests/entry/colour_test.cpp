/*
 * Runs ParseColour over a table of texts and compares what it returns with an optional attribute
 * byte, so a refused text and a wrong colour fail through the same expectation.
 */
#include <gtest/gtest.h>

#include <string>

#include "entry/entry.h"

namespace tq::entry {
namespace {

struct ColourCase {
  // Becomes part of the gtest test name, so it has to be unique in its table and made of letters
  // and digits.
  const char* name;
  std::string_view text;
  // nullopt means the text is refused; black on black is the real value 0x00, so zero cannot stand
  // for failure.
  std::optional<uint8_t> attribute;
};

class ColourTest : public testing::TestWithParam<ColourCase> {};

TEST_P(ColourTest, Parses) {
  const ColourCase& c = GetParam();
  EXPECT_EQ(ParseColour(c.text), c.attribute) << c.text;
}

// R is 4, G is 2 and B is 1, with the background in the high digit: "RB/GR" is 0x65. "+" adds 0x08
// and "*" adds 0x80.
INSTANTIATE_TEST_SUITE_P(
    Table, ColourTest,
    testing::Values(
        // The program's own pairs.
        ColourCase{"GreyOnBlack", "W/N", colour::kWN}, ColourCase{"Fields", "N/W", colour::kNW},
        ColourCase{"Yellow", "GR+/N", colour::kGRplusN}, ColourCase{"Red", "R/N", colour::kRN},
        ColourCase{"BrightWhiteOnBlue", "W+/B", 0x1F},
        // Letters add up in any order; a blank side is black.
        ColourCase{"LetterOrder", "RG/N", 0x06}, ColourCase{"Cyan", "BG/N", 0x03},
        ColourCase{"Magenta", "RB/GR", 0x65}, ColourCase{"LowerCase", "w+/b", 0x1F},
        ColourCase{"NoBackground", "W", 0x07}, ColourCase{"EmptyForeground", "/W", 0x70},
        ColourCase{"Blanks", " W / B ", 0x17},
        // "+" and "*" count wherever they are written.
        ColourCase{"BrightOnTheBackground", "W/N+", 0x0F}, ColourCase{"Blink", "W*/B", 0x97},
        ColourCase{"BlinkOnTheBackground", "N/W*", 0xF0}, ColourCase{"Inverse", "I", 0x70},
        ColourCase{"Blank", "X/W", 0x00}, ColourCase{"Underline", "U", 0x01},
        // Not a pair.
        ColourCase{"Empty", "", std::nullopt}, ColourCase{"UnknownLetter", "Q/N", std::nullopt},
        ColourCase{"TwoSlashes", "W/N/B", std::nullopt},
        ColourCase{"AWholeSet", "W/N,N/W", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tq::entry
