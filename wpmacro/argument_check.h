// The assembler's checks of what WordPerfect's command list makes checkable
// in a macro: arguments where WordPerfect reads a variable's name but the
// source hands it a text ({LEN}{VAR 9}~ measures the variable whose name var
// 9 holds, not var 9), and {ON CANCEL}, {ON ERROR}, {ON NOT FOUND} arguments
// that are no action ({ON CANCEL}End~ jumps nowhere). Each warning names the
// source line.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tq::wpm {

struct MacroWarning {
  size_t line = 0;  // from 1: one more than the line words 000Ah before it
  std::string message;
};

std::vector<MacroWarning> CheckArgumentKinds(std::span<const uint16_t> words);

}  // namespace tq::wpm
