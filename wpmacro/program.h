// A macro body made ready to run: its words, where each {IF}, {IF EXISTS},
// {ELSE} and {WHILE} jumps to, the blocks that {BREAK} leaves, and where each
// {LABEL} stands. Found once, when the macro
// is loaded, by one walk that steps over every command's arguments (a command
// inside an argument closes its own '~'), so that running never searches.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/status.h"

namespace tq::wpm {

struct Program {
  std::vector<uint16_t> words;
  // For an {IF} or {IF EXISTS}: the word after its {ELSE}, or after its
  // {END IF}. For an {ELSE}: the word after its {END IF}. For a {WHILE}: the
  // word after its {END WHILE}. For an {END WHILE}: its {WHILE}. Every other
  // word: unused.
  std::vector<uint32_t> jump;
  // Each {IF} ... {END IF} and {WHILE} ... {END WHILE}: where its opening
  // word stands and the word after its closing command, in order of start.
  struct Block {
    uint32_t start;
    uint32_t end;
  };
  std::vector<Block> blocks;
  // Label names in capitals -> the word after the label's argument.
  std::map<std::string, uint32_t> labels;
};

// The program, or why the words make none ("{IF} at word 12 is never
// closed").
Result<Program> BuildProgram(std::vector<uint16_t> words);

// The innermost block around the word at `at`, or nullptr.
const Program::Block* InnermostBlock(const Program& program, size_t at);

// The position after the argument that starts at `at` (after its '~'), or the
// end of the words when it is not closed.
size_t SkipArgument(const std::vector<uint16_t>& words, size_t at);
// The position after all arguments of the command word at `at`.
size_t SkipCommand(const std::vector<uint16_t>& words, size_t at);

// Label and variable names are compared without regard to case.
std::string NameKey(const std::vector<uint16_t>& name);

}  // namespace tq::wpm
