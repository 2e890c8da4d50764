/*
 * Checks the expression evaluator on plain strings, through three functions that read the same
 * kind of text for different uses. Evaluate gives a number, a text or nothing; AssignedNumber
 * gives a number when the text is to be stored as one; EvaluateCondition gives true, false or
 * nothing.
 */
#include "wpmacro/expression.h"

#include <gtest/gtest.h>

namespace tq::wpm {
namespace {

TEST(Expression, Values) {
  struct Case {
    const char* text;
    std::optional<ExpressionValue> value;
  };
  // Division drops the remainder, so 7/2 is 3, and comparisons give 1 or 0. Quoted texts compare
  // by their characters, so "12.5" and "12.500" differ. Division by zero and overflow give no
  // value.
  const Case cases[] = {
      {"12", int64_t{12}},
      {"2+3*4", int64_t{14}},
      {"(2+3)*4", int64_t{20}},
      {"5-48", int64_t{-43}},
      {"-43<0", int64_t{1}},
      {"7/2", int64_t{3}},
      {"7%4", int64_t{3}},
      {"21000<21000", int64_t{0}},
      {"2250<21000", int64_t{1}},
      {"3>=3&1", int64_t{1}},
      {"0|0", int64_t{0}},
      // & | ! work on bits: a logical reading gives 1, 1, 0 and 1 here.
      {"2&1", int64_t{0}},
      {"4092&36", int64_t{36}},
      {"1|2", int64_t{3}},
      {"!0", int64_t{-1}},
      {"!1", int64_t{-2}},
      {"\"12.500\"=\"12.500\"", int64_t{1}},
      {"\"12.5\"=\"12.500\"", int64_t{0}},
      {"\"\"=\"\"", int64_t{1}},
      {"\"a\"!=\"b\"", int64_t{1}},
      {" 1 + 1 ", int64_t{2}},
      {"\"x\"", std::string("x")},
      {"2000+050", int64_t{2050}},  // leading zeros are decimal
      {"", std::nullopt},
      {"1/0", std::nullopt},
      {"1+", std::nullopt},
      {"\"a\"=1", std::nullopt},
      {"\"open", std::nullopt},
      {"9223372036854775807*2", std::nullopt},  // 19 digits is no number here
      {"999999999999999999*999999999999999999", std::nullopt},
      {"C:\\TQUILL\\-CRT1.PF", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Evaluate(c.text), c.value) << c.text;
  }
}

TEST(Expression, AssignStoresANumberOnlyWhenAnOperatorMakesOne) {
  struct Case {
    const char* text;
    // Empty means the text is stored as it stands: "12" has a value for Evaluate, yet none here.
    std::optional<int64_t> number;
  };
  const Case cases[] = {
      {"3+1", 4},
      {"0*10", 0},
      {"1<2", 1},
      {"12", std::nullopt},  // no operator: the text "12" is kept
      {"-CRT", std::nullopt},
      {"2.250", std::nullopt},
      {"C:\\TQUILL\\-CRT1.PF", std::nullopt},
      {"1-2", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AssignedNumber(c.text), c.number) << c.text;
  }
}

TEST(Expression, ConditionsHoldForNumbersOtherThanZeroAndAreNoneForTexts) {
  EXPECT_EQ(EvaluateCondition("1"), true);
  EXPECT_EQ(EvaluateCondition("-1"), true);
  EXPECT_EQ(EvaluateCondition("0"), false);
  // A quoted text is a value, but neither true nor false.
  EXPECT_EQ(EvaluateCondition("\"text\""), std::nullopt);
  EXPECT_EQ(EvaluateCondition("<3"), std::nullopt);  // a variable never set
}

}  // namespace
}  // namespace tq::wpm
