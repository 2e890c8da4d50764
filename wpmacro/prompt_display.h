// How a macro message ({PROMPT}, {TEXT}, {CHAR}) is shown on the 80 x 25
// screen. Read as the working notes read WordPerfect 5.1 (not checked in
// WordPerfect itself):
//   - {^P} takes the next two words as column and row, counted from 0; a key
//     word 80nnh stands for nn, a text word for its code, a WordPerfect
//     character for its CP437 code;
//   - {Home} goes to the top left, {Enter} to the start of the next line,
//     {^M} to the start of the line, the arrows move; {Del to EOL} and
//     {Del to EOP} clear to the end of the line or of the screen;
//   - {^N} and {^O} take an attribute word; they, {^Q}, {^R} to {^U}, {^]},
//     {^\} and {^V} change attributes only, and are not shown;
//   - a message with none of {^P}, {Home} and {Del to EOP} replaces the status
//     line (row 24).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/console/console.h"

namespace tq::wpm {

// Paints the message; the cursor is left where it ends.
void ShowMessage(ScreenMemory& screen, std::span<const uint16_t> message);

// Puts one character word (text or WordPerfect character) at the cursor and
// moves on; '?' for a character CP437 lacks.
void PutCharacter(ScreenMemory& screen, uint16_t word);

// The CP437 byte of a character word, or nullopt for a word that is none.
std::optional<uint8_t> CharacterByte(uint16_t word);

}  // namespace tq::wpm
