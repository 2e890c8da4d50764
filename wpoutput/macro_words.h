// The words of a WordPerfect 5.1 macro body, with the names that the macro
// editor, our assembler and our disassembler write between braces: the
// commands (macro_commands.h), the keys (macro_keys.h), the word families
// {VAR n}, {ALT x} and {KEY MACRO n}, and the words that are no name: text,
// the editor's layout, and the end. A word without a name is written {#XXXX}
// (four hex digits), so every word has a source form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "wpoutput/macro_commands.h"
#include "wpoutput/macro_keys.h"

namespace tq::macro {

// Ends the macro; so does the end of the file.
inline constexpr uint16_t kEndWord = 0x0000;

// The macro editor's layout words, which WordPerfect skips when it plays a
// macro: tab, hard line, soft line.
inline constexpr uint16_t kTabWord = 0x0009;
inline constexpr uint16_t kLineWord = 0x000A;
inline constexpr uint16_t kSoftLineWord = 0x000D;
constexpr bool IsLayout(uint16_t w) {
  return w == kTabWord || w == kLineWord || w == kSoftLineWord;
}

// {VAR 0} .. {VAR 9}: the Alt-digit variables, named "0" .. "9".
inline constexpr uint16_t kVarBase = 0xFF00;
constexpr uint16_t VarWord(int digit) {
  return static_cast<uint16_t>(kVarBase + digit);
}
constexpr bool IsVar(uint16_t w) {
  return w >= kVarBase && w <= kVarBase + 9;
}
// The name of the variable a {VAR n} word stands for: '0' .. '9'.
constexpr char VarName(uint16_t w) {
  return static_cast<char>('0' + (w - kVarBase));
}

// The word a name between braces stands for (without the braces; any case),
// or nullopt.
std::optional<uint16_t> WordOfName(std::string_view name);

// The name of a command, key or variable word (without braces), or empty when
// it has none.
std::string NameOfWord(uint16_t word);

}  // namespace tq::macro
