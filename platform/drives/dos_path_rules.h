// What makes a DOS path one that DOS programs can use: a drive letter, then
// components of at most eight characters, a dot and three, made of the DOS
// file-name characters, with no blank. A program whose own files refuse
// further characters checks those first.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tq {

// A character that DOS allows but the caller's own files cannot carry, and
// the words that say why ("which ... : use a name without it").
struct RefusedCharacter {
  char character;
  std::string_view why;
};

// Empty when `path` ("C:\TQUILL\") keeps the rules and holds none of
// `refused`; else the refusal, naming the path and the rule it breaks.
std::string DosPathProblem(std::string_view path, std::span<const RefusedCharacter> refused = {});

}  // namespace tq
