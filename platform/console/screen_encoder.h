// The bytes that bring a terminal from what it shows to what the screen
// memory holds: for each run of changed cells a cursor move, an attribute
// change and the glyphs in the terminal's charset, in the terminal's own
// sequences (terminfo strings, read once). Works on a string, so that it is tested without a
// terminal; the console writes the result in one write.
//
// PC attributes are shown in one of three palettes: 16 or more colours (one
// colour per PC colour), 8 colours (bold for the bright foregrounds), or the
// monochrome adapter's underline/bold/reverse (a terminal without colours, or
// NO_COLOR set). The blink bit blinks in every palette.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/terminal_charset.h"

namespace tq {

enum class TerminalPalette { kMono, kEight, kSixteen };

// What the encoder needs of the terminal's description, padding removed.
// Parameterised strings (cursorAddress, columnAddress, rowAddress,
// cursorRight, foreground, background) are in terminfo's notation; an empty
// string is a capability the terminal lacks.
struct TerminalStrings {
  std::string cursorAddress;  // cup: row, column
  std::string columnAddress;  // hpa: column
  std::string rowAddress;     // vpa: row
  std::string cursorRight;    // cuf: count
  std::string carriageReturn;
  std::string plain;  // sgr0: every attribute and colour off
  std::string bold, underline, reverse, blink;
  std::string foreground, background;  // setaf and setab (ANSI colour numbers)
  bool pcColourNumbers = false;        // setf and setb instead: PC colour numbers
  std::string defaultColours;          // op
  std::string autoMarginsOff, autoMarginsOn;
  std::string eraseCharacters;      // ech: count (the cursor stays)
  std::string clearToLineEnd;       // el
  std::string scrollRegion;         // csr: top row, bottom row
  std::string scrollForward;        // ind: at the region's bottom, all up a row
  std::string scrollReverse;        // ri: at the region's top, all down a row
  std::string insertCharacter;      // ich1 (or ich with 1): a blank in, the rest right
  std::string charset = "UTF-8";    // what the glyphs are written in (the locale's)
  LineDrawing lineDrawing;          // acsc, smacs, rmacs
  bool erasesInBackground = false;  // bce: erased cells take the current background
  bool autoMargins = false;         // am: writing the last column wraps
  bool wrapIsDeferred = false;      // xenl: ... only at the next character
  bool movesInAttributes = true;    // msgr: cursor moves keep attributes safe
};

// How one cell looks on the terminal: the glyph's CP437 code and an index
// into the encoder's styles (0: plain, what a cleared terminal shows).
using CellLook = uint32_t;

class ScreenEncoder {
 public:
  ScreenEncoder(TerminalStrings strings, TerminalPalette palette);

  // The terminal's size: what wraps at its last column and where its
  // bottom-right cell is.
  void SetTerminalSize(int rows, int columns);

  // The terminal has just been cleared (in plain attributes): every cell is a
  // plain blank and the cursor is home.
  void Cleared();
  // Clears the terminal with `clear` (the clear-screen sequence), before
  // `screen` is drawn on it. Where the terminal erases in the current
  // background and the screen fills it exactly, it is cleared in the blanks
  // most of the screen shows, which then need not be drawn.
  void Clear(const std::string& clear, const ScreenMemory& screen, std::string& out);
  // Something else wrote to the terminal: neither the cursor position nor the
  // attributes are known any more. What the cells show is known again once
  // the terminal is cleared.
  void Forget();

  // Appends what turns the terminal's top-left `rows` x `columns` cells into
  // those of `screen`; only the cells that look different are sent.
  void Update(const ScreenMemory& screen, int rows, int columns, std::string& out);
  // Text in reverse video at the start of `row` (the small-terminal notice);
  // cut at the terminal's width.
  void Notice(int row, std::string_view text, std::string& out);
  // The cursor to `row`, `column`.
  void MoveTo(int row, int column, std::string& out);
  // Plain attributes, if they are not plain already.
  void Plain(std::string& out);

  // The UTF-8 form of each CP437 code as a single-width glyph under the
  // current locale ('?' where the locale gives it another width; 00h a blank).
  static std::array<std::string, 256> Utf8Glyphs() { return Cp437Glyphs("UTF-8", {}); }

 private:
  struct Style {
    uint8_t modes = 0;       // kBold | kUnderline | kReverse | kBlink
    int8_t foreground = -1;  // -1: the terminal's default
    int8_t background = -1;
    friend bool operator==(const Style&, const Style&) = default;
  };
  static constexpr uint8_t kBold = 1, kUnderline = 2, kReverse = 4, kBlink = 8;
  static constexpr int kUnknown = -1;

  static Style StyleOf(uint8_t attribute, TerminalPalette palette);
  static bool Hidden(uint8_t attribute, TerminalPalette palette);
  uint32_t StyleIndex(const Style& style);
  CellLook LookOf(const Cell& cell) const {
    const uint8_t c = hidden_[cell.attribute] || cell.character == 0 ? ' ' : cell.character;
    return c | styleOf_[cell.attribute] << 8;
  }

  // False when the cell could not be drawn (the bottom-right one of a
  // terminal that scrolls when it is written and has no way around that).
  bool Put(int row, int column, CellLook look, std::string& out);
  bool PutLastCell(int row, int column, CellLook look, std::string& out);
  // A blank that erasing gives in its style.
  bool Erasable(CellLook look) const;
  // Rows that moved up or down by a few are scrolled into place when that
  // saves drawing them; `changed` holds, per row, the cells that differ from
  // what is shown. True when it scrolled (every row is to be looked at again).
  // Rows without a change need not be in `now`: they are copied there when
  // it scrolls.
  bool Scroll(CellLook* now, const int* changed, int rows, int columns, std::string& out);
  void DrawRow(int row, const CellLook* now, int columns, std::string& out);
  void SetStyle(uint32_t style, std::string& out);
  void AppendModes(uint8_t modes, std::string& out) const;
  // The cheapest way from where the cursor is to (row, column).
  void MoveWithin(int row, int column, std::string& out);
  const std::string& CursorAddress(int row, int column);
  // `capability` filled with `n`, cached in `cache` by `n`.
  const std::string& Filled(std::vector<std::string>& cache, const std::string& capability, int n);
  std::string Colour(const std::string& capability, int pc) const;

  TerminalStrings strings_;
  TerminalPalette palette_;
  std::vector<Style> styles_;            // 0: plain
  std::array<uint32_t, 256> styleOf_{};  // per attribute
  std::array<bool, 256> hidden_{};       // per attribute: shown as a blank
  uint32_t noticeStyle_ = 0;
  std::array<std::string, 256> glyphs_;
  struct Glyph {
    char bytes[15];  // the longest: a line-drawing character between its switches
    uint8_t size;
    bool lineDrawing;
  };
  std::array<Glyph, 256> packedGlyphs_{};  // the same, appended without a string
  // Where the last line-drawing glyph appended ends in the update's bytes: the
  // next one right after it stays in the set instead of leaving and entering.
  size_t lineDrawingEnd_ = std::string::npos;
  bool lastCellScrolls_ = false;  // writing the bottom-right cell scrolls the terminal
  // Per style: its colours, and all of it from plain attributes.
  std::vector<std::string> foregroundOf_, backgroundOf_, fromPlainOf_;
  // Moves, filled in when first used.
  std::vector<std::string> addresses_, columnAddresses_, rowAddresses_, rights_, erasures_;
  std::string scratch_, literal_, farAddress_, delta_;
  int terminalRows_ = kScreenRows, terminalColumns_ = kScreenColumns;
  std::array<CellLook, kScreenColumns * kScreenRows> shown_{};
  int updatedRows_ = 0, updatedColumns_ = 0;  // the cells shown_ holds for sure
  // The cells of the last update, which shown_ shows.
  std::array<Cell, kScreenColumns * kScreenRows> lastCells_{};
  bool lastCellsValid_ = false;
  int lastRows_ = 0, lastColumns_ = 0;
  int scrollCost_ = 0;
  int cursorRow_ = kUnknown, cursorColumn_ = kUnknown;
  int64_t style_ = kUnknown;  // the attributes set on the terminal
};

}  // namespace tq
