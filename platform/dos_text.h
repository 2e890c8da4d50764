// DOS text as the programs keep it: CP437 bytes, where DOS folds names to
// capitals by a-z alone (other bytes, accented letters too, stay as they
// are), and where 1Ah marks the end of a text or table file.
#pragma once

#include <string>
#include <string_view>

namespace tq {

inline constexpr char kEndOfFile = 0x1A;

constexpr char DosUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// "ABC.TXT" from "abc.txt".
inline std::string DosUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = DosUpper(c);
  return out;
}

constexpr bool DosEqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (DosUpper(a[i]) != DosUpper(b[i])) return false;
  return true;
}

}  // namespace tq
