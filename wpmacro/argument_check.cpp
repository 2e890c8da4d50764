/*
 * Steps through a macro's words and collects warnings about arguments of the wrong kind. Walk goes
 * from command to command, has Arguments split off what each one takes, passes the first argument
 * to CheckName or CheckAction where the command calls for it, and then walks every argument in
 * turn, so nested commands are checked too. A command's own warning therefore comes before those
 * of the commands inside it.
 */
#include "wpmacro/argument_check.h"

#include "wpmacro/condition_action.h"
#include "wpmacro/program.h"
#include "wpoutput/macro_words.h"

namespace tq::wpm {

namespace {

namespace cmd = macro::cmd;
using macro::ArgumentKind, macro::HasArgumentOfKind, macro::IsCommand, macro::NameOfWord;

struct Range {
  size_t from, to;  // an argument's words, without its closing '~'
};

// The commands that read a variable by its name, where macros are seen to
// hand them the variable's text instead.
bool TakesANameFirst(uint16_t w) {
  return w == cmd::kLen || w == cmd::kMid || w == cmd::kIfExists;
}

bool TakesAnAction(uint16_t w) {
  return HasArgumentOfKind(w, ArgumentKind::kAction);
}

bool TakesAComment(uint16_t w) {
  return HasArgumentOfKind(w, ArgumentKind::kComment);
}

class Checker {
 public:
  explicit Checker(std::span<const uint16_t> words) : words_(words.begin(), words.end()) {}

  std::vector<MacroWarning> Run() {
    Walk({0, words_.size()});
    return std::move(warnings_);
  }

 private:
  void Walk(Range range) {
    size_t i = range.from;
    while (i < range.to && words_[i] != macro::kEndWord) {
      const uint16_t w = words_[i];
      if (!IsCommand(w)) {
        ++i;
        continue;
      }
      const size_t next = SkipCommand(words_, i);
      // The argument of a comment is prose, so command words quoted in it are neither checked nor
      // walked.
      if (!TakesAComment(w)) {
        const std::vector<Range> arguments = Arguments(i, next);
        if (TakesANameFirst(w) && !arguments.empty()) CheckName(w, i, arguments[0]);
        if (TakesAnAction(w) && !arguments.empty()) CheckAction(w, i, arguments[0]);
        for (const Range& a : arguments) Walk(a);
      }
      i = next;
    }
  }

  // Splits the words between a command and `end`. For {LEN}{VAR 9}~ with the command at 0 and end
  // at 3, the argument runs from 1 to 3 and is given as 1 to 2, without its '~'.
  std::vector<Range> Arguments(size_t command, size_t end) const {
    std::vector<Range> out;
    size_t at = command + 1;
    while (at < end) {
      const size_t close = SkipArgument(words_, at);
      // Without progress the loop would never end, so it stops with the arguments found so far.
      if (close <= at) break;
      // An argument that ends without a '~' keeps all its words.
      out.push_back({at, close > at && words_[close - 1] == '~' ? close - 1 : close});
      at = close;
    }
    return out;
  }

  // A {VAR n} or {VARIABLE} standing in the argument itself (not inside
  // another command's argument) makes WordPerfect read a text as the name.
  void CheckName(uint16_t w, size_t at, Range name) {
    for (size_t j = name.from; j < name.to;) {
      const uint16_t x = words_[j];
      if (macro::IsVar(x) || x == cmd::kVariable) {
        const std::string given = "{" + NameOfWord(x) + "}";
        const std::string suggestion =
            x == cmd::kVariable ? std::string("the name alone") : std::string(1, macro::VarName(x));
        Warn(at, "{" + NameOfWord(w) + "} takes a variable's name: " + given +
                     " here hands it a text, which WordPerfect reads as the name of another "
                     "variable (write " +
                     suggestion + ")");
        // One warning per name is enough, even when several variables stand in it.
        return;
      }
      // Jumps over a nested command together with its arguments, so a variable in there is not
      // taken for part of this name. Walk checks that command separately.
      j = IsCommand(x) ? SkipCommand(words_, j) : j + 1;
    }
  }

  void CheckAction(uint16_t w, size_t at, Range action) {
    const Result<ConditionAction> read = ReadConditionAction(
        std::span<const uint16_t>(words_).subspan(action.from, action.to - action.from));
    if (!read) Warn(at, read.status().Wrapped("{" + NameOfWord(w) + "} takes an action").Message());
  }

  void Warn(size_t at, std::string message) {
    size_t line = 1;
    // The comparison adds 1 for each line word before the command. Counting from the start each
    // time costs something only when there is a warning.
    for (size_t j = 0; j < at; ++j) line += words_[j] == macro::kLineWord;
    warnings_.push_back({line, std::move(message)});
  }

  std::vector<uint16_t> words_;
  std::vector<MacroWarning> warnings_;
};

}  // namespace

std::vector<MacroWarning> CheckArgumentKinds(std::span<const uint16_t> words) {
  return Checker(words).Run();
}

}  // namespace tq::wpm
