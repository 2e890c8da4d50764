// The WordPerfect form of the characters our data holds. Text stays CP437
// everywhere else; what WordPerfect reads must name each character outside
// printable ASCII by its WordPerfect character set and index, since a byte of
// 80h or above is a function code in a document and no character at all in a
// macro. The mapping goes CP437 -> Unicode -> WordPerfect, through one table
// of WordPerfect characters and their code points.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace tq {

struct WpCharacter {
  uint8_t set = 0;  // 1..12; 0 is ASCII
  uint8_t index = 0;
  bool operator==(const WpCharacter&) const = default;
};

// Printable ASCII (20h..7Eh) is itself in set 0; every other CP437 byte is the
// WordPerfect character of the same Unicode character, or nullopt when
// WordPerfect has none (then "?" is written in its place). 00h has none.
std::optional<WpCharacter> WpCharacterOf(uint8_t cp437);

// The CP437 byte of a WordPerfect character, for showing it on the PC screen;
// nullopt when CP437 has no such character or the table does not hold it.
std::optional<uint8_t> Cp437Of(WpCharacter character);

// The Unicode code point of a WordPerfect character in the table, or nullopt.
std::optional<char32_t> UnicodeOf(WpCharacter character);

// Every character the table holds, for the tests that check it against an
// outside reader.
struct WpCharacterEntry {
  char32_t codePoint;
  uint8_t set;
  uint8_t index;
};
std::span<const WpCharacterEntry> WpCharacterTable();

}  // namespace tq
