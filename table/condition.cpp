/*
 * Turns the text of a filter into a tree of comparisons bound to the fields of one table, and
 * tests raw records against that tree. Parser descends from OR through AND and NOT to single
 * comparisons, always looking at one token that Advance has already read. Field names, types and
 * literals are settled while parsing, so Matches gives a plain yes or no and has no error to
 * report. Text is compared without regard to ASCII case or trailing spaces, because literals and
 * field bytes go through the same folding. BuildPhrase works the other way: it writes a single
 * comparison in the syntax that ParseCondition reads.
 */
#include "table/condition.h"

#include <cmath>
#include <cstdio>

namespace tq::table {

namespace {

// Bounds the recursion of the parser: each parenthesis or .NOT. adds one level, so 64 levels pass
// and the 65th is refused.
constexpr int kMaxNesting = 64;

// Folds ASCII letters only, whatever the locale; accented CP437 letters keep their byte and so
// stay case-sensitive.
char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Drops trailing spaces, the padding of fixed-width fields, but keeps leading ones: "Smith   "
// becomes "SMITH" and " Smith" becomes " SMITH".
std::string UpperTrimmed(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  std::string out(text);
  for (char& c : out) c = Upper(c);
  return out;
}

// Logical values as one letter: T, F or ? for anything else.
std::string Truth(std::string_view text) {
  const std::string t = UpperTrimmed(text);
  if (t == "T" || t == "Y" || t == ".T." || t == ".Y.") return "T";
  if (t == "F" || t == "N" || t == ".F." || t == ".N.") return "F";
  return "?";
}

enum class Token { kEnd, kName, kText, kNumber, kOperator, kAnd, kOr, kNot, kOpen, kClose };

// A parser for one text, used once. Each Parse method expects token_ to be the first token of its
// part and on success leaves it on the first token after that part.
class Parser {
 public:
  Parser(std::string_view text, const Structure& structure) : text_(text), structure_(structure) {}

  bool Parse(Condition::Node& root) {
    Advance();
    if (!ParseOr(root, 0)) return false;
    // A complete condition may be followed by more text, as in "A = 1 )"; without this test the
    // rest would be silently ignored.
    if (token_ != Token::kEnd) return Fail("unexpected \"" + std::string(lexeme_) + "\"");
    return true;
  }
  const std::string& error() const { return error_; }

 private:
  // Keeps the first error, since later ones are usually consequences of it. The column is where
  // the current token starts, counted from 1. It returns false so that callers can fail and return
  // in one statement.
  bool Fail(const std::string& why) {
    if (error_.empty()) error_ = why + " at column " + std::to_string(start_ + 1);
    return false;
  }

  // Reads the next token into token_ and lexeme_, and for quoted text also into value_. At the end
  // of the text it gives kEnd however often it is called.
  void Advance() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
    start_ = pos_;
    value_.clear();
    if (pos_ >= text_.size()) {
      token_ = Token::kEnd;
      lexeme_ = {};
      return;
    }
    const char c = text_[pos_];
    auto take = [&](size_t n, Token t) {
      lexeme_ = text_.substr(pos_, n);
      pos_ += n;
      token_ = t;
    };
    // The dotted words are tried before numbers because both may start with a point; ".5" matches
    // none of them and falls through to the number case.
    if (c == '.') {
      for (auto [word, t] : {std::pair{".AND.", Token::kAnd}, std::pair{".OR.", Token::kOr},
                             std::pair{".NOT.", Token::kNot}}) {
        const std::string_view w(word);
        if (text_.size() - pos_ >= w.size() && UpperTrimmed(text_.substr(pos_, w.size())) == w)
          return take(w.size(), t);
      }
    }
    // Text ends at the first matching closing mark and has no escape for it, so text holding one
    // kind of mark has to be quoted with another. lexeme_ includes the marks, value_ does not.
    if (c == '"' || c == '\'' || c == '[') {
      const char close = c == '[' ? ']' : c;
      const size_t end = text_.find(close, pos_ + 1);
      if (end == std::string_view::npos) {
        token_ = Token::kEnd;
        error_ = "unterminated text at column " + std::to_string(pos_ + 1);
        pos_ = text_.size();
        return;
      }
      value_ = std::string(text_.substr(pos_ + 1, end - pos_ - 1));
      return take(end - pos_ + 1, Token::kText);
    }
    // A sign belongs to the number only as its first character. The scan accepts any run of digits
    // and points; ParseOperand leaves it to ParseNumber to decide whether that is a number.
    if ((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+') {
      size_t end = pos_ + 1;
      while (end < text_.size() && ((text_[end] >= '0' && text_[end] <= '9') || text_[end] == '.'))
        ++end;
      return take(end - pos_, Token::kNumber);
    }
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') {
      size_t end = pos_ + 1;
      while (end < text_.size() && ((text_[end] >= 'A' && text_[end] <= 'Z') ||
                                    (text_[end] >= 'a' && text_[end] <= 'z') ||
                                    (text_[end] >= '0' && text_[end] <= '9') || text_[end] == '_'))
        ++end;
      return take(end - pos_, Token::kName);
    }
    if (c == '(') return take(1, Token::kOpen);
    if (c == ')') return take(1, Token::kClose);
    // The two-character operators must come first: otherwise ">=" would be read as ">" followed by
    // a stray "=".
    for (std::string_view op : {"==", "<>", "!=", ">=", "<=", "=", "#", ">", "<", "$"})
      if (text_.substr(pos_, op.size()) == op) return take(op.size(), Token::kOperator);
    token_ = Token::kOperator;
    lexeme_ = text_.substr(pos_, 1);
    pos_ = text_.size() + 1;  // an unknown character: stop here
    error_ = "unknown character \"" + std::string(lexeme_) + "\" at column " +
             std::to_string(start_ + 1);
  }

  // OR binds weakest: "A=1 .OR. B=2 .AND. C=3" becomes an OR of A=1 and an AND node. A chain of
  // the same operator gives one node with many children, and a single operand is passed up without
  // a wrapping node.
  bool ParseOr(Condition::Node& out, int depth) {
    Condition::Node first;
    if (!ParseAnd(first, depth)) return false;
    if (token_ != Token::kOr) {
      out = std::move(first);
      return true;
    }
    out = Condition::Node{};
    out.kind = Condition::Node::kOr;
    out.children.push_back(std::move(first));
    while (token_ == Token::kOr) {
      Advance();
      Condition::Node next;
      if (!ParseAnd(next, depth)) return false;
      out.children.push_back(std::move(next));
    }
    return true;
  }

  bool ParseAnd(Condition::Node& out, int depth) {
    Condition::Node first;
    if (!ParseFactor(first, depth)) return false;
    if (token_ != Token::kAnd) {
      out = std::move(first);
      return true;
    }
    out = Condition::Node{};
    out.kind = Condition::Node::kAnd;
    out.children.push_back(std::move(first));
    while (token_ == Token::kAnd) {
      Advance();
      Condition::Node next;
      if (!ParseFactor(next, depth)) return false;
      out.children.push_back(std::move(next));
    }
    return true;
  }

  // .NOT. applies to the next factor alone, so ".NOT. A=1 .AND. B=2" negates only A=1; parentheses
  // are needed to negate more.
  bool ParseFactor(Condition::Node& out, int depth) {
    // Advance cannot return a failure, so an error it has recorded is picked up here and in
    // ParseOperand before its token is used.
    if (!error_.empty()) return false;
    if (depth > kMaxNesting) return Fail("the condition is nested too deeply");
    if (token_ == Token::kNot) {
      Advance();
      out = Condition::Node{};
      out.kind = Condition::Node::kNot;
      out.children.emplace_back();
      return ParseFactor(out.children.back(), depth + 1);
    }
    if (token_ == Token::kOpen) {
      Advance();
      // Parentheses leave no node of their own; the inner condition is built straight into out.
      if (!ParseOr(out, depth + 1)) return false;
      if (token_ != Token::kClose) return Fail("missing \")\"");
      Advance();
      return true;
    }
    return ParseComparison(out);
  }

  bool ParseOperand(Condition::Operand& out) {
    if (!error_.empty()) return false;
    switch (token_) {
      case Token::kName: {
        std::optional<size_t> field = structure_.FindField(lexeme_);
        if (!field) return Fail("unknown field " + UpperTrimmed(lexeme_));
        const Field& f = structure_.fields[*field];
        if (f.type == 'M') return Fail("the memo field " + f.name + " cannot be compared");
        // Only the index of the field is kept; its bytes are fetched for each record in Evaluate.
        out.isField = true;
        out.field = *field;
        out.type = f.type;
        break;
      }
      case Token::kText:
        out.type = 'C';
        // Folded once here, in the same way as Evaluate folds field bytes, so both sides can be
        // compared byte by byte.
        out.text = UpperTrimmed(value_);
        break;
      case Token::kNumber: {
        std::optional<double> number = ParseNumber(lexeme_);
        if (!number || lexeme_.empty())
          return Fail(std::string(1, '"').append(lexeme_).append("\" is not a number"));
        out.type = 'N';
        out.number = *number;
        break;
      }
      default:
        return Fail(token_ == Token::kEnd ? "a value is missing" : "a value is expected");
    }
    Advance();
    return true;
  }

  // Besides building the node, this checks that the two types fit together, which Evaluate relies
  // on when it looks only at the left type to choose between numbers and text.
  bool ParseComparison(Condition::Node& out) {
    out = Condition::Node{};
    out.kind = Condition::Node::kCompare;
    if (!ParseOperand(out.left)) return false;
    if (token_ != Token::kOperator) return Fail("an operator is expected");
    const std::string_view op = lexeme_;
    if (op == "=" || op == "==") {
      out.op = Operator::kEqual;
    } else if (op == "<>" || op == "#" || op == "!=") {
      out.op = Operator::kNotEqual;
    } else if (op == ">") {
      out.op = Operator::kGreater;
    } else if (op == ">=") {
      out.op = Operator::kGreaterOrEqual;
    } else if (op == "<") {
      out.op = Operator::kLess;
    } else if (op == "<=") {
      out.op = Operator::kLessOrEqual;
    } else if (op == "$") {
      out.op = Operator::kContains;
    } else {
      return Fail("unknown operator \"" + std::string(op) + "\"");
    }
    Advance();
    if (!ParseOperand(out.right)) return false;
    // All types but N count as text here, so a date field may be compared with a quoted string of
    // its digits.
    const bool leftNumber = out.left.type == 'N';
    const bool rightNumber = out.right.type == 'N';
    if (leftNumber != rightNumber) return Fail("a number is compared with text");
    if (leftNumber && out.op == Operator::kContains) return Fail("\"$\" needs text on both sides");
    if (out.left.type == 'L' || out.right.type == 'L') {
      if (out.op != Operator::kEqual && out.op != Operator::kNotEqual)
        return Fail("a logical field is only compared for equality");
      // Marking both sides L makes Evaluate pass field bytes through Truth as well; literals are
      // converted now. PAID = "y" thus compares "T" with "T", and PAID = "?" finds records whose
      // value is blank.
      out.left.type = out.right.type = 'L';
      if (!out.left.isField) out.left.text = Truth(out.left.text);
      if (!out.right.isField) out.right.text = Truth(out.right.text);
    }
    // Numbers are compared at the precision of the field involved; six decimals serve when both
    // sides are literals.
    int decimals = 6;
    for (const Condition::Operand* o : {&out.left, &out.right})
      if (o->isField && o->type == 'N') decimals = structure_.fields[o->field].decimals;
    out.decimals = decimals;
    return true;
  }

  std::string_view text_;
  // Held by reference, like the text behind text_ and lexeme_: both must outlive the parser.
  const Structure& structure_;
  size_t pos_ = 0;
  // Start of the current token, kept because pos_ has already moved past it when an error is
  // reported.
  size_t start_ = 0;
  Token token_ = Token::kEnd;
  std::string_view lexeme_;
  std::string value_;
  std::string error_;
};

}  // namespace

// A blank text is an error ("a value is missing"), not a condition that matches everything.
Result<Condition> ParseCondition(std::string_view text, const Structure& structure) {
  Parser parser(text, structure);
  Condition condition;
  if (!parser.Parse(condition.root_))
    return Result<Condition>::Failure("condition: " + parser.error());
  // The operands hold indexes into this list, so the condition must carry it in the same order to
  // find their bytes in a record.
  condition.fields_ = structure.fields;
  return condition;
}

bool Condition::Matches(std::string_view record) const {
  return Evaluate(root_, record);
}

// AND and OR stop at the first child that decides the result. A comparison is first reduced to an
// order of -1, 0 or 1, which the operator then interprets.
bool Condition::Evaluate(const Node& node, std::string_view record) const {
  switch (node.kind) {
    case Node::kAnd:
      for (const Node& c : node.children)
        if (!Evaluate(c, record)) return false;
      return true;
    case Node::kOr:
      for (const Node& c : node.children)
        if (Evaluate(c, record)) return true;
      return false;
    case Node::kNot:
      return !Evaluate(node.children.front(), record);
    case Node::kCompare:
      break;
  }
  int order = 0;
  if (node.left.type == 'N') {
    auto value = [&](const Operand& o) {
      if (!o.isField) return o.number;
      // A numeric field whose bytes do not parse as a number counts as 0.
      return ParseNumber(FieldBytes(record, fields_[o.field])).value_or(0.0);
    };
    // Scaling and rounding to whole units hides binary fractions: with two decimals, 19.99 becomes
    // 1999 on both sides even if the product falls slightly short of it. A literal is rounded too,
    // so 10.004 equals 10.00 there.
    const double scale = std::pow(10.0, node.decimals);
    const double a = std::round(value(node.left) * scale);
    const double b = std::round(value(node.right) * scale);
    order = a < b ? -1 : (a > b ? 1 : 0);
  } else {
    auto text = [&](const Operand& o) {
      if (!o.isField) return o.text;
      const std::string_view bytes = FieldBytes(record, fields_[o.field]);
      return o.type == 'L' ? Truth(bytes) : UpperTrimmed(bytes);
    };
    const std::string a = text(node.left);
    const std::string b = text(node.right);
    // The left text is sought inside the right one, as in "SMI" $ NAME; an empty left text is
    // found in every record.
    if (node.op == Operator::kContains) return b.find(a) != std::string::npos;
    // Whole strings are compared: "SMI" does not equal "SMITH" but sorts before it.
    const int c = a.compare(b);
    order = c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  switch (node.op) {
    case Operator::kEqual:
      return order == 0;
    case Operator::kNotEqual:
      return order != 0;
    case Operator::kGreater:
      return order > 0;
    case Operator::kGreaterOrEqual:
      return order >= 0;
    case Operator::kLess:
      return order < 0;
    case Operator::kLessOrEqual:
      return order <= 0;
    case Operator::kContains:
      break;
  }
  return false;
}

// operatorNumber counts from 1 in the order of kOperators. The result is text for ParseCondition,
// or a failure that names the unsuitable field, operator or value.
Result<std::string> BuildPhrase(const Structure& structure, std::string_view fieldName,
                                int operatorNumber, std::string_view value) {
  using R = Result<std::string>;
  std::optional<size_t> index = structure.FindField(fieldName);
  if (!index) return R::Failure("unknown field " + UpperTrimmed(fieldName));
  const Field& field = structure.fields[*index];
  static constexpr std::string_view kOperators[] = {"=", "<>", ">", ">=", "<", "<=", "$"};
  // The limits work because of the order of kOperators: "$" comes last and is left to character
  // fields, and logical fields get only "=", the first.
  const int allowed = field.type == 'C' ? 7 : (field.type == 'L' ? 1 : 6);
  if (operatorNumber < 1 || operatorNumber > allowed || field.type == 'M')
    return R::Failure("operator " + std::to_string(operatorNumber) + " is not offered for " +
                      field.name);
  const std::string_view op = kOperators[operatorNumber - 1];
  while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  std::string literal;
  if (field.type == 'N') {
    std::optional<double> number = ParseNumber(value);
    if (!number) return R::Failure("\"" + std::string(value) + "\" is not a number");
    char buffer[64];
    // Written with the decimals of the field: "5" becomes 5.00 for a field with two.
    std::snprintf(buffer, sizeof buffer, "%.*f", field.decimals, *number);
    literal = buffer;
  } else {
    std::string text(value);
    // 03/15/87 becomes 19870315, the order in which dates sort correctly as text. Anything of
    // another shape is passed on as typed.
    if (field.type == 'D' && text.size() == 8 && text[2] == '/' && text[5] == '/') {
      // mm/dd/yy as typed; a two-digit year is 19yy, as dBASE III reads it.
      text = "19" + text.substr(6, 2) + text.substr(0, 2) + text.substr(3, 2);
    }
    // Picks a mark that the value does not contain, since the parser ends text at the first
    // closing mark: O'Brien is put in double quotes. Only "]" matters for the brackets, because
    // "[" inside them is ordinary text.
    if (text.find('"') == std::string::npos) {
      literal = "\"" + text + "\"";
    } else if (text.find('\'') == std::string::npos) {
      literal = "'" + text + "'";
    } else if (text.find(']') == std::string::npos) {
      literal = "[" + text + "]";
    } else {
      return R::Failure("the value holds every kind of quotation mark");
    }
  }
  // "$" looks for its left side in its right side, so here the literal goes first and the field
  // last.
  if (operatorNumber == 7) return literal + " $ " + field.name;
  return field.name + " " + std::string(op) + " " + literal;
}

}  // namespace tq::table
