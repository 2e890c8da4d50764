/*
 * Draws windows by writing cells straight into the console's ScreenMemory and keeps what it needs
 * to take them away again. A window is opened, optionally bordered, then written at its own
 * cursor, which GotoXY sets and writing advances. In full-screen mode the changes are presented by
 * PlaceCursor or CloseWindow, so drawing alone presents nothing. Windows that save what lies under
 * them are counted in savingWindows_, and overlapping ones must be closed in reverse order to
 * restore the right cells.
 */
#include "textui/screen.h"

#include <algorithm>

#include "textui/text.h"

namespace tq {
namespace {

constexpr uint8_t kPlainAttribute = 0x07;

// The part of a window's rectangle that lies on the screen.
struct Clip {
  int left, top, right, bottom;
  // Bounds are inclusive, so left == right is still one column. A window starting at column 85 is
  // clipped to left 85, right 79 and is empty.
  bool Empty() const { return left > right || top > bottom; }
  size_t Cells() const {
    return Empty() ? 0
                   : static_cast<size_t>(right - left + 1) * static_cast<size_t>(bottom - top + 1);
  }
};

Clip OnScreen(const Window& w) {
  return {std::max(w.left, 0), std::max(w.top, 0), std::min(w.right, kScreenColumns - 1),
          std::min(w.bottom, kScreenRows - 1)};
}

// Clips for itself, so callers such as DrawBorder may pass window coordinates that lie off the
// screen.
void FillRow(ScreenMemory& screen, int row, int first, int last, uint8_t attribute) {
  if (row < 0 || row >= kScreenRows) return;
  for (int c = std::max(first, 0); c <= std::min(last, kScreenColumns - 1); ++c) {
    screen.At(c, row) = Cell{' ', attribute};
  }
}

ColourSet ScreenSet(bool colour) {
  // Values follow the field order of ColourSet: screenText, frameText, valueText, editText.
  return colour ? ColourSet{0x17, 0x20, 0x1F, 0x71} : ColourSet{0x07, 0x70, 0x09, 0x09};
}

// The error box uses only frameText and editText; the other two follow editText.
ColourSet ErrorSet(bool colour) {
  return colour ? ColourSet{0x4F, 0x74, 0x4F, 0x4F} : ColourSet{0x09, 0x70, 0x09, 0x09};
}

}  // namespace

// The colour sets are chosen from colourDisplay_, which works because the class declares that
// member before them; members are initialised in declaration order.
Session::Session(Console& console, bool noColour, FileSystem& files)
    : console_(console),
      files_(files),
      colourDisplay_(console.IsColourDisplay()),
      enhancedKeyboard_(console.IsEnhancedKeyboard()),
      screenColours_(ScreenSet(colourDisplay_ && !noColour)),
      errorColours_(ErrorSet(colourDisplay_ && !noColour)) {}

void Session::SetErrorText(std::string_view message) {
  ErrorText.fill('\0');
  // ErrorText has one byte more than this span, so a message cut at 401 characters still ends in
  // NUL.
  SetText(std::span<char>(ErrorText.data(), kErrorTextSize), message);
}

Window Session::OpenWindow(int left, int top, int width, int height, uint8_t attribute, bool save) {
  Window w;
  w.left = left;
  w.top = top;
  // Right and bottom are inclusive: left 10 and width 61 give right 70.
  w.right = left + width - 1;
  w.bottom = top + height - 1;
  w.attribute = attribute;
  w.open = true;
  ScreenMemory& screen = console_.Screen();
  const Clip clip = OnScreen(w);
  // The cells must be saved before the fill below, or CloseWindow would bring back blanks.
  if (save) {
    w.saved = true;
    w.savedCells.reserve(clip.Cells());
    for (int r = clip.top; r <= clip.bottom && !clip.Empty(); ++r) {
      for (int c = clip.left; c <= clip.right; ++c) w.savedCells.push_back(screen.At(c, r));
    }
    // Only the first saving window enters full-screen mode; nested ones just raise the count.
    if (savingWindows_++ == 0 && !console_.InFullScreen()) console_.EnterFullScreen();
  }
  for (int r = clip.top; r <= clip.bottom; ++r)
    FillRow(screen, r, clip.left, clip.right, attribute);
  w.cursorColumn = w.left;
  w.cursorRow = w.top;
  return w;
}

// The frame is a ring of blanks in the given attribute. Setting framed makes ClearToLineEnd stop
// short of the right side, and the cursor moves to the first cell inside.
void Session::DrawBorder(Window& w, uint8_t attribute) {
  ScreenMemory& screen = console_.Screen();
  FillRow(screen, w.top, w.left, w.right, attribute);
  FillRow(screen, w.bottom, w.left, w.right, attribute);
  for (int r = w.top; r <= w.bottom; ++r) {
    FillRow(screen, r, w.left, w.left, attribute);
    FillRow(screen, r, w.right, w.right, attribute);
  }
  w.framed = true;
  w.cursorColumn = w.left + 1;
  w.cursorRow = w.top + 1;
}

// Counts from 0 at the window's corner, frame included, so the first text cell of a framed window
// is 1, 1. Nothing is clamped here; writing and PlaceCursor deal with positions off the screen.
void Session::GotoXY(Window& w, int column, int row) {
  w.cursorColumn = w.left + column;
  w.cursorRow = w.top + row;
}

void Session::WriteText(Window& w, std::span<const char> text, uint8_t attribute) {
  // Keeps room at 1 or more; a negative room would turn into a huge size_t below.
  if (w.cursorColumn > w.right) return;
  const int room = w.right - w.cursorColumn + 1;
  const int count = static_cast<int>(std::min<size_t>(TextLength(text), static_cast<size_t>(room)));
  ScreenMemory& screen = console_.Screen();
  for (int i = 0; i < count; ++i) {
    const int column = w.cursorColumn + i;
    if (ScreenMemory::Contains(column, w.cursorRow)) {
      screen.At(column, w.cursorRow) = Cell{static_cast<uint8_t>(text[i]), attribute};
    }
  }
  // Advances over off-screen characters too, so later text keeps its place. Text is cut at the
  // window's right edge, never wrapped.
  w.cursorColumn += count;
}

void Session::ClearToLineEnd(Window& w, uint8_t attribute) {
  const int last = w.framed ? w.right - 1 : w.right;
  if (w.cursorColumn > last) return;
  FillRow(console_.Screen(), w.cursorRow, w.cursorColumn, last, attribute);
  w.cursorColumn = last + 1;
}

// Recolours cells and leaves their characters alone. Columns are window-relative and clipped to
// the screen, not to the window's right edge.
void Session::PaintAttributes(Window& w, int row, int firstColumn, int lastColumn,
                              uint8_t attribute) {
  const int screenRow = w.top + row;
  if (screenRow < 0 || screenRow >= kScreenRows) return;
  ScreenMemory& screen = console_.Screen();
  for (int c = std::max(w.left + firstColumn, 0);
       c <= std::min(w.left + lastColumn, kScreenColumns - 1); ++c) {
    screen.At(c, screenRow).attribute = attribute;
  }
}

// Clamps only the screen's cursor; the window keeps its own position. Call it after drawing, since
// it also presents the cells written so far.
void Session::PlaceCursor(Window& w) {
  ScreenMemory& screen = console_.Screen();
  // The hardware cursor cannot leave the screen.
  screen.cursorColumn = std::clamp(w.cursorColumn, 0, kScreenColumns - 1);
  screen.cursorRow = std::clamp(w.cursorRow, 0, kScreenRows - 1);
  if (console_.InFullScreen()) console_.Present();
}

void Session::CloseWindow(Window& w) {
  if (!w.open) return;
  ScreenMemory& screen = console_.Screen();
  // Recomputed from the rectangle, which must be unchanged since OpenWindow for the saved cells to
  // return to their places.
  const Clip clip = OnScreen(w);
  if (w.saved) {
    size_t i = 0;
    for (int r = clip.top; r <= clip.bottom && !clip.Empty(); ++r) {
      for (int c = clip.left; c <= clip.right && i < w.savedCells.size(); ++c) {
        screen.At(c, r) = w.savedCells[i++];
      }
    }
  } else {
    for (int r = clip.top; r <= clip.bottom; ++r) {
      FillRow(screen, r, clip.left, clip.right, kPlainAttribute);
    }
  }
  // Kept because the flag is cleared before the count is settled; a window opened without saving
  // must not lower it.
  const bool wasSaved = w.saved;
  w.open = false;
  w.saved = false;
  w.savedCells.clear();
  w.savedCells.shrink_to_fit();
  if (wasSaved && savingWindows_ > 0 && --savingWindows_ == 0) {
    console_.LeaveFullScreen();
  } else if (console_.InFullScreen()) {
    // A nested window closed: the screen under it shows again.
    console_.Present();
  }
}

void Session::ClearScreen() {
  // Opened without saving, so the count and the screen mode stay as they are, and closing it fills
  // the screen with plain blanks again.
  Window w = OpenWindow(0, 0, kScreenColumns, kScreenRows, kPlainAttribute, false);
  PlaceCursor(w);
  CloseWindow(w);
  if (!console_.InFullScreen()) console_.ClearTerminal();
}

void Session::ConsoleWrite(std::string_view text) {
  console_.ConsoleWrite(
      text.substr(0, TextLength(std::span<const char>(text.data(), text.size()))));
}

void Session::ConsoleNewLine() {
  console_.ConsoleWrite("\r\n");
}

}  // namespace tq
