/*
 * Paints a macro message into screen memory with one cursor, kept in the screen itself.
 * ShowMessage takes the words in order: display codes move the cursor through Place or reset cells
 * through Clear, and other words go to PutCharacter, which gets the byte to store from
 * CharacterByte.
 */
#include "wpmacro/prompt_display.h"

#include <algorithm>
#include <optional>

#include "wpoutput/macro_keys.h"
#include "wpoutput/wp_charset.h"

namespace tq::wpm {

namespace {

namespace key = macro::key;

void Clear(ScreenMemory& screen, int from, int to) {
  for (int i = from; i < to; ++i) screen.cells[static_cast<size_t>(i)] = Cell{};
}

// 800Ch and 0Ch both give 12, while the text word '5' gives its code, 53. A word that is no
// character gives 0.
int Coordinate(uint16_t word) {
  if ((word & 0xFF00) == macro::kKeyBase || word < 0x100) return word & 0xFF;
  return CharacterByte(word).value_or(0);
}

// Clamping lets cursor keys be applied without checks: {Enter} on the last row goes to column 0 of
// that same row.
void Place(ScreenMemory& screen, int column, int row) {
  screen.cursorColumn = std::clamp(column, 0, kScreenColumns - 1);
  screen.cursorRow = std::clamp(row, 0, kScreenRows - 1);
}

}  // namespace

std::optional<uint8_t> CharacterByte(uint16_t word) {
  if (word >= 0x20 && word < 0x7F) return static_cast<uint8_t>(word);
  if (word < 0x0100 || word > 0x0CFF) return std::nullopt;
  const std::optional<uint8_t> b =
      Cp437Of(WpCharacter{static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word & 0xFF)});
  // A character without a CP437 byte still takes up a cell; nullopt is kept for words that are no
  // character.
  return b ? b : std::optional<uint8_t>('?');
}

void PutCharacter(ScreenMemory& screen, uint16_t word) {
  const std::optional<uint8_t> b = CharacterByte(word);
  if (!b) return;
  screen.At(screen.cursorColumn, screen.cursorRow).character = *b;
  if (++screen.cursorColumn >= kScreenColumns) {
    screen.cursorColumn = 0;
    // On the last row the text wraps to column 0 of the same row; nothing scrolls.
    if (screen.cursorRow < kScreenRows - 1) ++screen.cursorRow;
  }
}

void ShowMessage(ScreenMemory& screen, std::span<const uint16_t> message) {
  const bool painted = std::any_of(message.begin(), message.end(), [](uint16_t w) {
    return w == key::kCtrlP || w == key::kHome || w == key::kDelToEop;
  });
  if (!painted) {
    Clear(screen, (kScreenRows - 1) * kScreenColumns, kScreenRows * kScreenColumns);
    Place(screen, 0, kScreenRows - 1);
  }
  for (size_t i = 0; i < message.size(); ++i) {
    const uint16_t w = message[i];
    // Row 2, column 5 is cell 165; {Del to EOL} there resets cells 165 to 239.
    const int here = screen.cursorRow * kScreenColumns + screen.cursorColumn;
    switch (w) {
      case key::kCtrlP:  // column row
        if (i + 2 < message.size()) {
          Place(screen, Coordinate(message[i + 1]), Coordinate(message[i + 2]));
        }
        // Stepped over even when the message ends too early, so that a lone column word is not
        // shown as text.
        i += 2;
        break;
      case key::kHome:
        Place(screen, 0, 0);
        break;
      case key::kEnter:
        Place(screen, 0, screen.cursorRow + 1);
        break;
      case key::kCtrlM:
        Place(screen, 0, screen.cursorRow);
        break;
      case key::kUp:
        Place(screen, screen.cursorColumn, screen.cursorRow - 1);
        break;
      case key::kRight:
        Place(screen, screen.cursorColumn + 1, screen.cursorRow);
        break;
      case key::kLeft:
        Place(screen, screen.cursorColumn - 1, screen.cursorRow);
        break;
      case key::kDown:
        Place(screen, screen.cursorColumn, screen.cursorRow + 1);
        break;
      case key::kDelToEol:
        Clear(screen, here, (screen.cursorRow + 1) * kScreenColumns);
        break;
      case key::kDelToEop:
        Clear(screen, here, kScreenRows * kScreenColumns);
        break;
      case key::kCtrlN:
      case key::kCtrlO:
        ++i;  // the attribute word
        break;
      default:
        PutCharacter(screen, w);
        break;
    }
  }
}

}  // namespace tq::wpm
