// How a get shows its value when it is not being edited: the text through
// its picture (literals in place, capitals where asked, cut or padded to the
// field), numbers in their template, zero as blanks with "@Z".
#include <gtest/gtest.h>

#include <string>

#include "entry/entry.h"

namespace tq::entry {
namespace {

struct TextCase {
  std::string name;
  std::string picture;
  std::string text;  // the field's value; its length is the width
  std::string shown;
};

class TextGets : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextGets, ShowThroughThePicture) {
  const TextCase& c = GetParam();
  std::string value = c.text;
  Get get{.picture = c.picture, .text = &value};
  EXPECT_EQ(FormatGet(get), c.shown);
  EXPECT_EQ(value, c.text) << "showing leaves the value alone";
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, TextGets,
    ::testing::Values(TextCase{"NoPictureAsItIs", "", "Superior court ", "Superior court "},
                      TextCase{"NoPictureEmptyField", "", "", ""},
                      TextCase{"AllCapitals", "@!", "in the court 9;", "IN THE COURT 9;"},
                      TextCase{"AllCapitalsWithTemplate", "@! XXX", "abcdef", "ABCDEF"},
                      TextCase{"FirstCapitalThenAny", "!XXX", "lease.wp", "Lease.wp"},
                      TextCase{"LiteralsInPlace", "999-999", "1234567", "123-567"},
                      TextCase{"TemplateShorterThanField", "!", "pleading", "Pleading"},
                      TextCase{"ZeroBlankOnText", "@Z", "abc ", "abc "}),
    [](const auto& info) { return info.param.name; });

struct NumberCase {
  std::string name;
  std::string picture;
  double value;
  std::string shown;
};

class NumberGets : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberGets, ShowInTheTemplate) {
  const NumberCase& c = GetParam();
  double value = c.value;
  Get get{.picture = c.picture, .number = &value};
  EXPECT_EQ(FormatGet(get), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Pictures, NumberGets,
                         ::testing::Values(NumberCase{"FormNumber", "99.999", 5, " 5.000"},
                                           NumberCase{"FormNumberFull", "99.999", 99.999, "99.999"},
                                           NumberCase{"ZeroBlank", "@Z 9", 0, " "},
                                           NumberCase{"ZeroBlankNonZero", "@Z 9", 3, "3"},
                                           NumberCase{"RecordNumber", "@Z 9999999", 50000,
                                                      "  50000"}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tq::entry
