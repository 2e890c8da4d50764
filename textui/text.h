// Text routines over fixed-capacity character arrays. A text ends at its first
// NUL byte or fills its whole array; database fields arrive blank-padded with no
// terminator and are trimmed in place.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace tq {

// Characters before the first NUL, or the capacity when there is none.
size_t TextLength(std::span<const char> text);
inline std::string_view TextView(std::span<const char> text) {
  return {text.data(), TextLength(text)};
}
// Copies `value` into `text`, cut at its capacity, NUL-terminated when shorter.
void SetText(std::span<char> text, std::string_view value);

// Trailing blanks become NUL; an all-blank text becomes empty.
void TrimRight(std::span<char> text);
// The same with the character ch instead of the blank.
void TrimRightChar(std::span<char> text, char ch);
// Leading blanks are removed, the freed end filled with NUL; the last character
// is never removed, so an all-blank text keeps one blank.
void TrimLeft(std::span<char> text);
// Appends ch until the length is n (bounded by the capacity).
void PadRight(std::span<char> text, char ch, size_t n);
// a-z become A-Z; nothing else changes.
void UpperCase(std::span<char> text);

}  // namespace tq
