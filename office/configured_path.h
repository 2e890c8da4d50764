// The rules of a path the office configures (the product path, the form
// paths): a DOS path, without the characters that WordPerfect's macros and
// merge codes cannot carry in a name.
#pragma once

#include <string>
#include <string_view>

namespace tq::office {

// Empty when `path` ("C:\FORMS\") keeps the rules; else the refusal,
// naming the path and the rule it breaks.
std::string ConfiguredPathProblem(std::string_view path);

}  // namespace tq::office
