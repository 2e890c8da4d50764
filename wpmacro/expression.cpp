/*
 * Evaluates expression text by recursive descent, working out values as it reads, without building
 * a tree. Each level of precedence has a method that calls the next tighter one for its operands,
 * from Or down to Primary, which goes back to Or inside parentheses. They share the position at_,
 * which moves forward only; a failure is an empty optional that is passed up to the caller. Two
 * wrappers narrow the result to a truth value or a number to store.
 */
#include "wpmacro/expression.h"

#include <limits>

namespace tq::wpm {

namespace {

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  std::optional<ExpressionValue> Whole() {
    std::optional<ExpressionValue> v = Or();
    Blanks();
    // Text left over is a failure: "3 4" stops after the 3 and gives nullopt.
    if (!v || at_ != text_.size()) return std::nullopt;
    return v;
  }

 private:
  using V = std::optional<ExpressionValue>;

  void Blanks() {
    while (at_ < text_.size() && text_[at_] == ' ') ++at_;
  }
  // Moves past the operator only when it matches, so callers can try one after another. Longer
  // operators must be tried first, or "<" would take the start of "<=".
  bool Take(std::string_view op) {
    Blanks();
    if (text_.substr(at_, op.size()) != op) return false;
    at_ += op.size();
    return true;
  }
  static const int64_t* Num(const V& v) { return v ? std::get_if<int64_t>(&*v) : nullptr; }

  V Or() {
    V left = And();
    while (left && Take("|")) {
      V right = And();
      if (!Num(left) || !Num(right)) return std::nullopt;
      left = int64_t{*Num(left) | *Num(right)};
    }
    return left;
  }
  V And() {
    V left = Equality();
    while (left && Take("&")) {
      V right = Equality();
      if (!Num(left) || !Num(right)) return std::nullopt;
      left = int64_t{*Num(left) & *Num(right)};
    }
    return left;
  }
  V Equality() {
    V left = Order();
    for (;;) {
      bool equal;
      if (Take("!=")) {
        equal = false;
      } else if (Take("=")) {
        equal = true;
      } else {
        return left;
      }
      V right = Order();
      // Comparing a number with a text is a failure, not "unequal".
      if (!left || !right || left->index() != right->index()) return std::nullopt;
      // One test serves both operators: 3!=4 is (false == false), so 1.
      left = int64_t{(*left == *right) == equal};
    }
  }
  V Order() {
    V left = Sum();
    for (;;) {
      int op;
      if (Take("<=")) {
        op = 0;
      } else if (Take(">=")) {
        op = 1;
      } else if (Take("<")) {
        op = 2;
      } else if (Take(">")) {
        op = 3;
      } else {
        return left;
      }
      V right = Sum();
      if (!left || !right || left->index() != right->index()) return std::nullopt;
      const bool r = op == 0   ? *left <= *right
                     : op == 1 ? *left >= *right
                     : op == 2 ? *left < *right
                               : *left > *right;
      // The result is a number that the next comparison takes as its left side: 3>2>1 becomes 1>1,
      // so 0.
      left = int64_t{r};
    }
  }
  V Sum() {
    V left = Term();
    for (;;) {
      const bool plus = Take("+");
      if (!plus && !Take("-")) return left;
      V right = Term();
      if (!Num(left) || !Num(right)) return std::nullopt;
      int64_t r;
      const bool overflow = plus ? __builtin_add_overflow(*Num(left), *Num(right), &r)
                                 : __builtin_sub_overflow(*Num(left), *Num(right), &r);
      if (overflow) return std::nullopt;
      left = r;
    }
  }
  V Term() {
    V left = Unary();
    for (;;) {
      char op;
      if (Take("*")) {
        op = '*';
      } else if (Take("/")) {
        op = '/';
      } else if (Take("%")) {
        op = '%';
      } else {
        return left;
      }
      V right = Unary();
      if (!Num(left) || !Num(right)) return std::nullopt;
      const int64_t a = *Num(left), b = *Num(right);
      // Both cases are undefined in C++, the second because the quotient does not fit in 64 bits.
      // Other divisions round toward zero: -7/2 is -3 and -7%2 is -1.
      if (op != '*' && (b == 0 || (a == std::numeric_limits<int64_t>::min() && b == -1))) {
        return std::nullopt;
      }
      int64_t r = 0;
      if (op == '*' && __builtin_mul_overflow(a, b, &r)) return std::nullopt;
      left = op == '*' ? r : op == '/' ? a / b : a % b;
    }
  }
  V Unary() {
    if (Take("-")) {
      V v = Unary();
      int64_t r;
      if (!Num(v) || __builtin_sub_overflow(int64_t{0}, *Num(v), &r)) return std::nullopt;
      return r;
    }
    if (Take("!")) {
      V v = Unary();
      if (!Num(v)) return std::nullopt;
      // Turns over the bits, so !1 is -2, which still counts as true in a condition.
      return int64_t{~*Num(v)};
    }
    return Primary();
  }
  V Primary() {
    Blanks();
    if (at_ >= text_.size()) return std::nullopt;
    if (text_[at_] == '(') {
      ++at_;
      V v = Or();
      if (!Take(")")) return std::nullopt;
      return v;
    }
    if (text_[at_] == '"') {
      // The text runs to the next quote; there is no escape, so it cannot hold a quote itself.
      const size_t close = text_.find('"', at_ + 1);
      if (close == std::string_view::npos) return std::nullopt;
      std::string s(text_.substr(at_ + 1, close - at_ - 1));
      at_ = close + 1;
      return s;
    }
    // Digits only, at most 18 of them, so that no number overflows.
    const size_t start = at_;
    int64_t n = 0;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9' && at_ - start < 18) {
      n = n * 10 + (text_[at_++] - '0');
    }
    if (at_ == start) return std::nullopt;
    if (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') return std::nullopt;
    return n;
  }

  std::string_view text_;
  size_t at_ = 0;
};

}  // namespace

std::optional<ExpressionValue> Evaluate(std::string_view text) {
  return Parser(text).Whole();
}

std::optional<bool> EvaluateCondition(std::string_view text) {
  const std::optional<ExpressionValue> v = Evaluate(text);
  const int64_t* n = v ? std::get_if<int64_t>(&*v) : nullptr;
  if (n == nullptr) return std::nullopt;
  return *n != 0;
}

std::optional<int64_t> AssignedNumber(std::string_view text) {
  // A text without an operator is left alone even if it is a number, so 007 keeps its zeros and
  // (12) its parentheses.
  if (text.find_first_of("+-*/%&|!=<>") == std::string_view::npos) return std::nullopt;
  const std::optional<ExpressionValue> v = Evaluate(text);
  if (!v || !std::holds_alternative<int64_t>(*v)) return std::nullopt;
  return std::get<int64_t>(*v);
}

}  // namespace tq::wpm
