/*
 * Measures, sets, trims, pads and capitalises text in place, without allocating. The routines that
 * change existing text take its end from TextLength, which never looks beyond the span, and write
 * a NUL only where there is room.
 */
#include "textui/text.h"

#include <algorithm>
#include <cstring>

namespace tq {

size_t TextLength(std::span<const char> text) {
  const void* nul = std::memchr(text.data(), 0, text.size());
  return nul ? static_cast<size_t>(static_cast<const char*>(nul) - text.data()) : text.size();
}

void SetText(std::span<char> text, std::string_view value) {
  const size_t n = std::min(value.size(), text.size());
  std::copy_n(value.data(), n, text.data());
  // Only one NUL is written; older bytes after it remain, which is why SetErrorText clears its
  // buffer first.
  if (n < text.size()) text[n] = '\0';
}

void TrimRightChar(std::span<char> text, char ch) {
  size_t length = TextLength(text);
  while (length > 0 && text[length - 1] == ch) text[--length] = '\0';
}

void TrimRight(std::span<char> text) {
  TrimRightChar(text, ' ');
}

void TrimLeft(std::span<char> text) {
  const size_t length = TextLength(text);
  // With length 0, length - 1 below would wrap round to a huge value.
  if (length == 0) return;
  size_t blanks = 0;
  // The last character always stays, so an all-blank text keeps one blank.
  while (blanks < length - 1 && text[blanks] == ' ') ++blanks;
  if (blanks == 0) return;
  // The ranges may overlap, hence memmove. For two blanks and AB, two characters move to the front
  // and positions 2 and 3 become NUL.
  std::memmove(text.data(), text.data() + blanks, length - blanks);
  std::fill(text.begin() + static_cast<std::ptrdiff_t>(length - blanks),
            text.begin() + static_cast<std::ptrdiff_t>(length), '\0');
}

void PadRight(std::span<char> text, char ch, size_t n) {
  size_t length = TextLength(text);
  // With n 8 and a capacity of 5, padding stops at 5 and no NUL follows.
  const size_t target = std::min(n, text.size());
  if (length >= target) return;
  while (length < target) text[length++] = ch;
  if (length < text.size()) text[length] = '\0';
}

void UpperCase(std::span<char> text) {
  const size_t length = TextLength(text);
  for (size_t i = 0; i < length; ++i) {
    if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
  }
}

}  // namespace tq
