// Say, frames and clearing: writes into the console's screen memory, cut at
// the screen's edges.
#include <algorithm>

#include "entry/entry.h"
#include "entry/picture.h"

namespace tq::entry {

namespace {

// Tests each cell by itself, so a frame that hangs over an edge still shows its visible part.
// ScreenMemory takes the column first, this function the row.
void Put(ScreenMemory& screen, int row, int column, char character, uint8_t attribute) {
  if (!ScreenMemory::Contains(column, row)) return;
  screen.At(column, row) = Cell{static_cast<uint8_t>(character), attribute};
}

}  // namespace

EntryScreen::EntryScreen(Console& console) : console_(console) {}

void EntryScreen::Say(int row, int column, std::string_view text, uint8_t attribute) {
  // Has to come before At(0, row) below, whose row must be one of the screen's.
  if (row < 0 || row >= kScreenRows) return;
  // Cut once at the edges; every record shown writes a few hundred cells.
  const int first = std::max(column, 0);
  // Column -2 with "HELLO" gives first 0 and end 3, and c - column starts at 2, so "LLO" shows. A
  // column past the right edge leaves the loop empty.
  const int end = std::min<long>(kScreenColumns, long{column} + static_cast<long>(text.size()));
  Cell* cells = &memory().At(0, row);
  for (int c = first; c < end; ++c)
    cells[c] = Cell{static_cast<uint8_t>(text[static_cast<size_t>(c - column)]), attribute};
}

void EntryScreen::Repeat(int row, int column, char character, int count, uint8_t attribute) {
  if (row < 0 || row >= kScreenRows) return;
  const int first = std::max(column, 0);
  const int end = std::min<long>(kScreenColumns, long{column} + count);
  Cell* cells = &memory().At(0, row);
  for (int c = first; c < end; ++c) cells[c] = Cell{static_cast<uint8_t>(character), attribute};
}

void EntryScreen::ClearToEnd(int row, int column) {
  // The count is chosen so that the blanks end at the right edge. Repeat ignores rows off the
  // screen, so ClearRows may be given more rows than there are.
  Repeat(row, column, ' ', kScreenColumns - column, colour::kWN);
}

void EntryScreen::ClearRows(int firstRow, int lastRow) {
  for (int row = firstRow; row <= lastRow; ++row) ClearToEnd(row, 0);
}

void EntryScreen::ClearScreen() {
  ClearRows(0, kScreenRows - 1);
  PlaceCursor(0, 0);
}

void EntryScreen::Frame(int top, int left, int bottom, int right, bool doubleLine,
                        uint8_t attribute) {
  if (bottom < top || right < left) return;
  const char h = doubleLine ? box::kDoubleHorizontal : box::kSingleHorizontal;
  const char v = doubleLine ? box::kDoubleVertical : box::kSingleVertical;
  ScreenMemory& screen = memory();
  for (int column = left + 1; column < right; ++column) {
    Put(screen, top, column, h, attribute);
    Put(screen, bottom, column, h, attribute);
  }
  for (int row = top + 1; row < bottom; ++row) {
    Put(screen, row, left, v, attribute);
    Put(screen, row, right, v, attribute);
  }
  // The corners come last. With top equal to bottom the bottom corners overwrite the top ones, and
  // with left equal to right the right ones win.
  Put(screen, top, left, doubleLine ? box::kDoubleTopLeft : box::kSingleTopLeft, attribute);
  Put(screen, top, right, doubleLine ? box::kDoubleTopRight : box::kSingleTopRight, attribute);
  Put(screen, bottom, left, doubleLine ? box::kDoubleBottomLeft : box::kSingleBottomLeft,
      attribute);
  Put(screen, bottom, right, doubleLine ? box::kDoubleBottomRight : box::kSingleBottomRight,
      attribute);
}

void EntryScreen::PlaceCursor(int row, int column) {
  ScreenMemory& screen = memory();
  screen.cursorRow = row;
  screen.cursorColumn = column;
}

int EntryScreen::ReadCode() {
  // The screen memory only shows in full-screen mode, and a read is always
  // full-screen work.
  if (console_.HasTerminal() && !console_.InFullScreen()) console_.EnterFullScreen();
  while (true) {
    // Present comes before each wait, so Say and PlaceCursor need only change screen memory; keys
    // without a code are dropped and the wait goes on.
    console_.Present();
    const int code = InkeyCode(console_.ReadKey(), console_.IsEnhancedKeyboard());
    if (code != code::kNone) return code;
  }
}

std::string FormatGet(const Get& get) {
  const Picture picture = Picture::Parse(get.picture);
  if (get.number != nullptr) {
    const NumericLayout layout = NumericLayout::Of(picture);
    // Blanks as wide as the layout, ten without a template, so that digits shown before are
    // covered. The edit buffer does not look at this flag and shows the zero.
    if (picture.zeroBlank && *get.number == 0) return std::string(layout.mask.size(), ' ');
    return FormatNumber(*get.number, layout);
  }
  // A get with neither variable gives an empty text, and Say then writes nothing.
  if (get.text == nullptr) return {};
  return FormatText(*get.text, picture, static_cast<int>(get.text->size()));
}

void EntryScreen::ShowGets(const std::vector<Get>& gets) {
  for (const Get& get : gets) {
    // A text get without a picture shows its text as it stands: said in
    // place, since every record shown passes here for each of its fields.
    if (get.text != nullptr && get.picture.empty())
      Say(get.row, get.column, *get.text, colour::kNW);
    else
      Say(get.row, get.column, FormatGet(get), colour::kNW);
  }
}

}  // namespace tq::entry
