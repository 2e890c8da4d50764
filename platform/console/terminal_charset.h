// The terminal's character set, as the locale names it (LC_CTYPE's codeset),
// and CP437 in it: the glyph each CP437 code is drawn as, the characters its
// keys send, and line-mode text. A UTF-8 terminal gets the Unicode forms; any
// other gets its own bytes (through iconv), box characters through the
// terminal's line-drawing set where the charset has none, and plain ASCII
// stand-ins where the terminal has no line drawing either. Raw UTF-8 never
// goes to a terminal that does not speak it: there its bytes 80h-9Fh are
// control codes.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tq {

// The codeset of LC_CTYPE, after taking LC_CTYPE from the environment if the
// program still runs in the "C" locale. Where the environment names a locale
// that is not installed, the charset its name gives all the same (as in
// "de_DE.ISO-8859-1"): it says what the terminal speaks. LC_CTYPE is left
// UTF-8 where the charset is, else "C".
std::string LocaleCharset();

bool IsUtf8Charset(std::string_view charset);

// The terminal's line-drawing (alternate character) set, from terminfo: acsc
// pairs a VT100 line-drawing character with what the terminal sends for it
// between smacs and rmacs. Empty: none.
struct LineDrawing {
  std::string map;  // acsc
  std::string on;   // smacs
  std::string off;  // rmacs
};

// What each CP437 code is written as on a terminal of `charset`: one cell
// wide, never a control byte (00h a blank).
std::array<std::string, 256> Cp437Glyphs(const std::string& charset, const LineDrawing& lines);

// For a single-byte charset other than ASCII's and UTF-8's: the code points of
// its bytes 80h-FFh (0 where a byte is no character), as its keys send them.
std::optional<std::array<char32_t, 128>> HighHalfOf(const std::string& charset);

// CP437 text for a terminal in line mode: carriage return, line feed, tab,
// bell and backspace keep their control meaning; every other byte becomes its
// glyph in `charset` (without line drawing, which needs the screen's modes).
std::string Cp437TextForTerminal(std::string_view bytes, const std::string& charset);

}  // namespace tq
