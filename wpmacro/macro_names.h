// The names of macro words as WordPerfect's macro editor shows them: the
// programming commands FC00h..FC3Fh with the number of '~'-closed arguments
// each takes, the keys 8000h..8074h, and the word families {VAR n}, {ALT x},
// {KEY MACRO n}. A word without a name is written {#XXXX} (four hex digits),
// so every word has a source form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tq::wpm {

inline constexpr uint16_t kCommandBase = 0xFC00;
inline constexpr uint16_t kKeyBase = 0x8000;
inline constexpr uint16_t kVarBase = 0xFF00;

// The arguments of a list command ({CASE}, {CASE CALL}, {FOR EACH}) end with
// an empty one.
inline constexpr int kListArguments = -1;

// The word a name between braces stands for (without the braces; any case),
// or nullopt.
std::optional<uint16_t> WordOfName(std::string_view name);

// The name of a command, key or variable word (without braces), or empty when
// it has none.
std::string NameOfWord(uint16_t word);

// How many arguments a command word takes: 0 for words that are no command.
int ArgumentCount(uint16_t word);

bool IsCommand(uint16_t word);

}  // namespace tq::wpm
