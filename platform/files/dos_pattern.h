// DOS names and wildcard patterns in their padded 8 + 3 form, and the DOS
// time and date words: what every implementation of directory search shares.
//
// '?' matches any character or the padding, '*' the rest of its field, so
// "*.*" matches every name and "*" only names without an extension.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tq {

using PaddedName = std::array<char, 11>;

// The padded form of a name (false for what cannot be a valid 8.3 DOS name)
// or of a pattern ('*' fills the rest of its field with '?'; an over-long
// field is cut, as DOS does).
bool PaddedForm(std::string_view name, bool isPattern, PaddedName& out);
// Whether a padded name matches a padded pattern.
bool PaddedMatch(const PaddedName& name, const PaddedName& pattern);
// Whether a DOS name matches a DOS pattern (both without directory).
bool MatchesDosPattern(std::string_view name, std::string_view pattern);

// A pattern split into its directory part (with its trailing separator or
// drive) and its last component.
struct SplitPattern {
  std::string_view directory;
  std::string_view name;
};
SplitPattern Split(std::string_view pattern);
bool HasWildcard(std::string_view s);

// DOS time and date words of a host time (local time; odd seconds are lost).
uint16_t DosTimeWord(int64_t unixSeconds);
uint16_t DosDateWord(int64_t unixSeconds);

}  // namespace tq
