// Expressions of macro conditions and {ASSIGN} values, read as WordPerfect
// 5.1 macros are commonly read (the working notes' reading, not checked in
// WordPerfect itself):
//   - whole numbers only, 64 bits wide (the width WordPerfect uses is not
//     known; a menu's ChoiceLong needs more than 16);
//   - operators  + - * / %  & | !  = != < > <= >=, with the usual precedence
//     (unary, then * / %, + -, comparisons, =, !=, &, |), and parentheses;
//     & | ! work on the bits of whole numbers, as real macros use them on
//     state words ({STATE}&4092), so !0 is -1 and 2&1 is 0;
//   - "quoted" texts compare as texts with = and != (and < > in code order);
//   - blanks outside quotes are skipped.
// A condition holds when it evaluates to a number other than 0.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tq::wpm {

using ExpressionValue = std::variant<int64_t, std::string>;

// The value of the whole text, or nullopt when it is no expression (or
// divides by zero).
std::optional<ExpressionValue> Evaluate(std::string_view text);

// Whether an {IF} or {WHILE} holds: nullopt when the text is no expression or
// its value is a text, for which WordPerfect's syntax gives no reading.
std::optional<bool> EvaluateCondition(std::string_view text);

// What {ASSIGN} stores: the number, when the text holds an operator and
// evaluates to a number; otherwise nullopt, and the text itself is stored.
// So "C:\TQUILL\-CRT1.PF", "-CRT" and "2.250" stay text, and "3+1" is 4.
std::optional<int64_t> AssignedNumber(std::string_view text);

}  // namespace tq::wpm
