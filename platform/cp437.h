// Code page 437, the character set of the PC text screen, and its Unicode
// forms. Characters stay CP437 bytes everywhere in the programs; only the
// terminal backend converts, through the one table in cp437.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tq {

// The Unicode code point of a CP437 byte as the PC draws it: 00h-1Fh and 7Fh
// are the PC glyphs (faces, card suits, arrows, house), not control codes.
// 00h, which the PC shows as a blank cell, stays U+0000.
char32_t Cp437ToUnicode(uint8_t byte);

// The CP437 byte of a code point, or nullopt when CP437 has no such character.
std::optional<uint8_t> UnicodeToCp437(char32_t codePoint);

// The next code point of strict UTF-8 at `at`, which is advanced past it;
// nullopt for a malformed, overlong or surrogate sequence.
std::optional<char32_t> NextUtf8CodePoint(std::string_view text, size_t& at);

// Appends the UTF-8 form of a code point (nothing for surrogates or values past
// U+10FFFF).
void AppendUtf8(std::string& out, char32_t codePoint);

// Carriage return, line feed, tab, bell and backspace: the bytes that keep
// their control meaning on DOS standard output.
bool IsTeletypeControl(uint8_t byte);

// CP437 text as UTF-8 for a terminal in line mode: carriage return, line feed,
// tab, bell and backspace keep their control meaning, as on DOS standard output;
// every other byte becomes its glyph (00h a blank).
std::string Cp437TextToUtf8(std::string_view bytes);

}  // namespace tq
