// What makes a DOS path one that DOS programs (WordPerfect 5.1 among them)
// can use: a drive letter, then components of at most eight characters, a
// dot and three, made of the DOS file-name characters, with no blank. '~' is
// a DOS character, but WordPerfect's macros end a name at it, so it is
// refused too.
#pragma once

#include <string>
#include <string_view>

namespace tq {

// Empty when `path` ("C:\TQUILL\") keeps the rules; else the refusal, naming
// the path and the rule it breaks.
std::string DosPathProblem(std::string_view path);

}  // namespace tq
