// The command tail as DOS hands it to a program: the words after the program
// name, joined by single blanks and cut at DOS's limit of 127 characters, and
// the front end's captured form of it (upper-cased, one blank appended), in
// which its option words are looked for.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace tq {

inline constexpr size_t kMaxCommandTail = 127;

// argv[1..] joined by single blanks, cut at 127 characters. DOS ends a tail at
// its carriage return, so a CR inside an argument ends the tail there too.
std::string DosCommandTail(std::span<const char* const> arguments);

// Leading blanks (20h only) skipped, a-z turned to A-Z (no other byte
// changes), one blank appended: at most 128 characters.
std::string CaptureCommandTail(std::string_view dosTail);

// Both steps on main's arguments (argv[0], the program name, is not part of it).
std::string CaptureCommandTail(int argc, const char* const* argv);

}  // namespace tq
