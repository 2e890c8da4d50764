/*
 * Reads the argument of a condition command into the one flow command it holds. Layout words
 * around the command are skipped, SkipCommand measures the command and its words are copied; text,
 * any other command or a second one gives an error status instead.
 */
#include "wpmacro/condition_action.h"

#include "wpmacro/program.h"
#include "wpoutput/macro_words.h"

namespace tq::wpm {

namespace cmd = macro::cmd;
using macro::ArgumentCount, macro::IsCommand, macro::NameOfWord;

// Interpreter::Raise ignores what RunsFlow returns, so each command accepted here needs its case
// there, or a stored action would do nothing.
bool IsConditionActionCommand(uint16_t w) {
  switch (w) {
    case cmd::kGo:
    case cmd::kCall:
    case cmd::kReturn:
    case cmd::kReturnCancel:
    case cmd::kReturnError:
    case cmd::kReturnNotFound:
    case cmd::kQuit:
    case cmd::kRestart:
    case cmd::kBreak:
      return true;
    default:
      return false;
  }
}

Result<ConditionAction> ReadConditionAction(std::span<const uint16_t> argument) {
  const std::vector<uint16_t> words(argument.begin(), argument.end());
  size_t at = 0;
  const auto skipLayout = [&] {
    while (at < words.size() && macro::IsLayout(words[at])) ++at;
  };
  skipLayout();
  if (at == words.size()) return ConditionAction{};
  const uint16_t w = words[at];
  if (!IsConditionActionCommand(w)) {
    return Status::Described(
        std::string(IsCommand(w) ? "{" + NameOfWord(w) + "} is no action"
                                 : "text is no action (write {GO}label~ for a jump)") +
        "; the action is one of {GO}label~, {CALL}label~, {RETURN}, {RETURN CANCEL}, "
        "{RETURN ERROR}, {RETURN NOT FOUND}, {QUIT}, {RESTART}, {BREAK}, or nothing");
  }
  const size_t end = SkipCommand(words, at);
  // {GO}End~ ends in a '~' and passes; {GO}End ends in d and is refused, since its label would
  // have no end.
  if (ArgumentCount(w) > 0 && (end == at + 1 || words[end - 1] != '~')) {
    return Status::Described("{" + NameOfWord(w) + "} in the action has no closing '~' of its own");
  }
  ConditionAction action;
  action.words.assign(words.begin() + static_cast<std::ptrdiff_t>(at),
                      words.begin() + static_cast<std::ptrdiff_t>(end));
  at = end;
  skipLayout();
  if (at != words.size()) return Status::Described("the action holds more than one command");
  return action;
}

}  // namespace tq::wpm
