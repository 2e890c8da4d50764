// What {ON CANCEL}, {ON ERROR} and {ON NOT FOUND} take: WordPerfect's command
// list writes them {ON CANCEL}action~, where the action is one flow command
// with its own argument ({ON CANCEL}{GO}End~~), run when the condition
// arises; an empty action ignores the condition. Anything else (a bare label
// name, text, two commands) has no reading in WordPerfect's syntax, so it is
// refused rather than guessed at. Shared by the interpreter, which stores the
// action, and the assembler's checks, which warn about a macro that would be
// refused.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/status.h"

namespace tq::wpm {

// The actions: {GO} and {CALL} with their label argument, {RETURN},
// {RETURN CANCEL}, {RETURN ERROR}, {RETURN NOT FOUND}, {QUIT}, {RESTART},
// {BREAK}.
bool IsConditionActionCommand(uint16_t word);

struct ConditionAction {
  // The command word with its argument and that argument's '~' (run as macro
  // words when the condition arises); empty: the condition is ignored.
  std::vector<uint16_t> words;
};

// The action of an argument's words (without the argument's own closing
// '~'), or the reason it is none.
Result<ConditionAction> ReadConditionAction(std::span<const uint16_t> argument);

}  // namespace tq::wpm
