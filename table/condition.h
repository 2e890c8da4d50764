// Conditions evaluated record by record: comparisons of a field with a value
// (or of two fields), joined with .AND. and .OR., in the dBASE-style text the
// isolate query builds ("Form_num > 10.000", "\"deposition\" $ FULL_DESC").
//
// Choices made for the isolate query's comparisons:
//  - Character values are compared without regard to case (a-z against A-Z)
//    and without their trailing blanks, so that "deposition" finds a
//    description that starts "Deposition". "=" tests the whole field, not a
//    prefix; "<>" is its negation; "<", ">", "<=", ">=" compare byte by byte
//    after upper-casing. "$" is true when the left text occurs in the right
//    one (an empty text occurs in every field).
//  - Numeric values are compared by value, rounded to the field's decimals,
//    so "Form_num > 10" does not take 10.000.
//  - Date fields compare as their stored YYYYMMDD text; logical fields by
//    truth (T and Y against F and N).
//  - .AND. binds more tightly than .OR., as in dBASE: "a .OR. b .AND. c" is
//    "a .OR. (b .AND. c)". Parentheses and .NOT. are understood too.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "table/dbf_format.h"
#include "table/result.h"

namespace tq::table {

// The operators of the isolate query, by their number on its screen.
enum class Operator {
  kEqual = 1,
  kNotEqual,
  kGreater,
  kGreaterOrEqual,
  kLess,
  kLessOrEqual,
  kContains,
};

inline constexpr std::string_view kAndConnector = " .AND. ";
inline constexpr std::string_view kOrConnector = " .OR. ";

class Condition {
 public:
  bool Matches(std::string_view record) const;

  // Internal form: a tree of n-ary AND/OR/NOT nodes over comparisons.
  struct Operand {
    bool isField = false;
    size_t field = 0;
    char type = 'C';   // C (text), N (number), D, L
    std::string text;  // literal text, upper-cased, trailing blanks removed
    double number = 0;
  };
  struct Node {
    enum Kind { kCompare, kAnd, kOr, kNot } kind = kCompare;
    std::vector<Node> children;
    Operand left;
    Operand right;
    Operator op = Operator::kEqual;
    int decimals = 0;  // numeric comparisons round to this
  };

 private:
  friend Result<Condition> ParseCondition(std::string_view text, const Structure& structure);
  bool Evaluate(const Node& node, std::string_view record) const;
  Node root_;
  std::vector<Field> fields_;
};

// Parses the text form; the message says what and where ("unknown field
// FORM_NO at column 1").
Result<Condition> ParseCondition(std::string_view text, const Structure& structure);

// The text of one comparison of the isolate query: the field, operator 1 to 7
// and the value as typed (trailing blanks do not count). Operator 7 on a
// numeric field is refused, as the query offers it only for text.
Result<std::string> BuildPhrase(const Structure& structure, std::string_view fieldName,
                                int operatorNumber, std::string_view value);

}  // namespace tq::table
