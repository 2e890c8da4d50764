// What every program says of itself on its command line, in one form: its
// version (the build's, one for all six programs) and the refusal of a word
// that is no option, which ends the program with the usage status before it
// reads or writes anything.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tq {

// The status of a command line the program does not take.
inline constexpr int kExitWrongUsage = 2;

// The build's version: "0.1.0".
std::string_view BuildVersion();

// The one line that --version prints: "tqdata 0.1.0\n".
std::string VersionLine(std::string_view program);

// The refusal of `word`, with the words the program takes:
// "tqdata: --frob is no option; its options are -h, --help, --version\n".
std::string RefusedWord(std::string_view program, std::string_view word,
                        std::span<const std::string_view> options);

}  // namespace tq
