// Windows, colours, key codes and console output on the in-memory console.
#include <gtest/gtest.h>

#include <string>

#include "platform/console/memory_console.h"
#include "tests/support/memory_file_system.h"
#include "textui/screen.h"

namespace tq {
namespace {

// Drives a Session against an in-memory console and checks the cells, attributes, cursor and
// output it leaves there. The drawing tests open a Window, pass it back to the session for each
// later step, then read the screen by absolute column and row. The Window carries its own edges,
// frame flag and cursor, so each write starts where the step before it left off. The table-driven
// tests for line clearing, colours and keys build their own console, because the display, keyboard
// or scripted key varies by case.
class ScreenTest : public testing::Test {
 protected:
  // Fills the screen with a pattern so that restores and clears are visible.
  void Paint() {
    // The character is always a capital letter, so a blank cell in a painted area proves that
    // something cleared it. Column 5 of row 2, for example, gets 'A' + 7 = 'H' with attribute 2 *
    // 3 + 5 = 11.
    for (int r = 0; r < kScreenRows; ++r) {
      for (int c = 0; c < kScreenColumns; ++c) {
        console.Screen().At(c, r) =
            Cell{static_cast<uint8_t>('A' + (r + c) % 26), static_cast<uint8_t>(r * 3 + c)};
      }
    }
  }
  // Both ends are inclusive screen columns: first 5 and last 14 give ten characters.
  std::string Text(int row, int first, int last) const {
    return console.RowText(row).substr(static_cast<size_t>(first),
                                       static_cast<size_t>(last - first + 1));
  }
  uint8_t Attr(int column, int row) const { return console.Screen().At(column, row).attribute; }

  MemoryConsole console;
  MemoryFileSystem files;
  // Must stay below console and files: members are constructed in declaration order, and the
  // session is handed both.
  Session session{console, false, files};
};

TEST_F(ScreenTest, OpenWindowFillsRectangleAndPlacesCursorTopLeft) {
  Paint();
  Window w = session.OpenWindow(5, 3, 10, 4, 0x1E, false);
  // The edges are the last cells inside the window: 5 + 10 - 1 = 14 across and 3 + 4 - 1 = 6 down.
  EXPECT_EQ(w.right, 14);
  EXPECT_EQ(w.bottom, 6);
  EXPECT_EQ(w.cursorColumn, 5);
  EXPECT_EQ(w.cursorRow, 3);
  EXPECT_FALSE(w.framed);
  for (int r = 3; r <= 6; ++r) {
    EXPECT_EQ(Text(r, 5, 14), std::string(10, ' '));
    EXPECT_EQ(Attr(5, r), 0x1E);
    EXPECT_EQ(Attr(14, r), 0x1E);
    EXPECT_NE(console.Screen().At(4, r).character, ' ');   // left of the window
    EXPECT_NE(console.Screen().At(15, r).character, ' ');  // right of it
  }
  // The rows just above and just below the window must still show the painted letters.
  EXPECT_NE(console.Screen().At(5, 2).character, ' ');
  EXPECT_NE(console.Screen().At(5, 7).character, ' ');
}

TEST_F(ScreenTest, WriteTextStopsAtTheRightColumn) {
  Window w = session.OpenWindow(0, 0, 80, 25, 0x07, false);
  session.GotoXY(w, 40, 2);
  const std::string sixty(60, 'x');
  session.WriteText(w, sixty, 0x4F);
  // From column 40 there is room for 40 of the 60 characters; the other 20 are dropped.
  EXPECT_EQ(Text(2, 40, 79), std::string(40, 'x'));
  EXPECT_EQ(Text(2, 0, 39), std::string(40, ' '));
  EXPECT_EQ(Text(3, 0, 79), std::string(80, ' '));  // no wrap to the next row
  // A full line leaves the cursor one past the right edge (79 + 1), not on the last cell.
  EXPECT_EQ(w.cursorColumn, 80);
  // The cursor now lies right of the right column: nothing more is written.
  session.WriteText(w, "zz", 0x4F);
  EXPECT_EQ(w.cursorColumn, 80);
  EXPECT_EQ(Text(3, 0, 1), "  ");
}

TEST_F(ScreenTest, WriteTextEndsAtNulAndIncludesTheBorderCell) {
  // Covers columns 10 to 15 and rows 5 to 7, so drawing the border puts the cursor at column 11 of
  // row 6, where the text starts.
  Window w = session.OpenWindow(10, 5, 6, 3, 0x07, false);
  session.DrawBorder(w, 0x70);
  const char text[] = {'a', 'b', '\0', 'c'};
  // The span's length of 4 takes in the 'c' after the NUL, so its absence from the screen shows
  // that the NUL ended the text.
  session.WriteText(w, std::span<const char>(text, 4), 0x1F);
  EXPECT_EQ(Text(6, 11, 13), "ab ");
  // The cursor moves past 'a' and 'b' only; the NUL takes no cell.
  EXPECT_EQ(w.cursorColumn, 13);
  // Three cells, 13 to 15, are left up to the window's right edge, so "123" fits and "456" is
  // dropped. The limit is the window's edge, not the inside of its frame, unlike in
  // ClearToLineEnd.
  session.WriteText(w, "123456", 0x1F);
  EXPECT_EQ(Text(6, 13, 16), "123 ");  // the right border cell (15) is written
  EXPECT_EQ(Attr(15, 6), 0x1F);
  EXPECT_EQ(Attr(16, 6), 0x07);
}

TEST_F(ScreenTest, WriteTextTakesAFullArrayWithoutNulWhole) {
  Window w = session.OpenWindow(0, 0, 80, 25, 0x07, false);
  // The second array follows the first directly, so reading past the five unterminated characters
  // would put "xyz" on the screen.
  struct {
    char path[5] = {'C', ':', '\\', 'W', 'P'};
    char after[3] = {'x', 'y', 'z'};
  } record;
  session.WriteText(w, record.path, 0x1F);
  session.WriteText(w, std::string("-s"), 0x1F);
  session.WriteText(w, std::string_view("-v"), 0x1F);
  session.WriteText(w, "-lit", 0x1F);
  // The four kinds of argument give 5 + 2 + 2 + 4 = 13 characters in a row; the two blanks after
  // them show that the literal adds nothing beyond its text.
  EXPECT_EQ(Text(0, 0, 14), "C:\\WP-s-v-lit  ");
}

TEST_F(ScreenTest, DrawBorderColoursTheEdgesAndMovesCursorInside) {
  // Columns 2 to 6 and rows 1 to 4, which leaves an inside of columns 3 to 5 and rows 2 to 3 that
  // must keep the window's own 0x17.
  Window w = session.OpenWindow(2, 1, 5, 4, 0x17, false);
  session.DrawBorder(w, 0x20);
  EXPECT_TRUE(w.framed);
  EXPECT_EQ(w.cursorColumn, 3);
  EXPECT_EQ(w.cursorRow, 2);
  for (int c = 2; c <= 6; ++c) {
    EXPECT_EQ(Attr(c, 1), 0x20);
    EXPECT_EQ(Attr(c, 4), 0x20);
  }
  for (int r = 2; r <= 3; ++r) {
    EXPECT_EQ(Attr(2, r), 0x20);
    EXPECT_EQ(Attr(6, r), 0x20);
    for (int c = 3; c <= 5; ++c) EXPECT_EQ(Attr(c, r), 0x17);
  }
  EXPECT_EQ(Text(1, 2, 6), "     ");  // coloured blanks, no line characters
}

// The two columns use different origins. With the window's left edge at 10, a start of 12 is
// screen column 22, and a framed window then clears 22 to 28 because column 29 belongs to the
// frame.
struct ClearCase {
  const char* name;
  bool framed;
  int startColumn;  // window-relative
  int lastCleared;  // screen column
};

class ClearToLineEndTest : public testing::TestWithParam<ClearCase> {};

TEST_P(ClearToLineEndTest, ClearsToTheEdgeOrTheFrame) {
  const ClearCase& c = GetParam();
  MemoryConsole console;
  MemoryFileSystem files;
  Session session(console, false, files);
  Window w = session.OpenWindow(10, 4, 20, 5, 0x07, false);  // columns 10..29
  if (c.framed) session.DrawBorder(w, 0x70);
  // Done after DrawBorder, so that the frame's cells on this row are overwritten too: the clearing
  // has to stop by what the window records, not by what the screen shows.
  for (int col = 0; col < kScreenColumns; ++col) console.Screen().At(col, 6) = Cell{'#', 0x01};
  // Has to follow DrawBorder, which moves the cursor itself. Window row 2 is screen row 4 + 2 = 6,
  // the one filled above.
  session.GotoXY(w, c.startColumn, 2);
  session.ClearToLineEnd(w, 0x5A);
  const std::string row = console.RowText(6);
  const int first = 10 + c.startColumn;
  EXPECT_EQ(row.substr(0, static_cast<size_t>(first)),
            std::string(static_cast<size_t>(first), '#'));
  // For framed_from_middle this is 28 - 22 + 1 = 7 blanks, with 22 '#' before them and 79 - 28 =
  // 51 after, the frame's column among them.
  EXPECT_EQ(row.substr(static_cast<size_t>(first), static_cast<size_t>(c.lastCleared - first + 1)),
            std::string(static_cast<size_t>(c.lastCleared - first + 1), ' '));
  EXPECT_EQ(row.substr(static_cast<size_t>(c.lastCleared + 1)),
            std::string(static_cast<size_t>(79 - c.lastCleared), '#'));
  EXPECT_EQ(console.Screen().At(c.lastCleared, 6).attribute, 0x5A);
  // The cursor ends one past the last cleared cell: 30 without a frame, and 29, on the frame
  // itself, with one.
  EXPECT_EQ(w.cursorColumn, c.lastCleared + 1);
}

INSTANTIATE_TEST_SUITE_P(Table, ClearToLineEndTest,
                         testing::Values(ClearCase{"unframed_from_left", false, 0, 29},
                                         ClearCase{"unframed_from_middle", false, 7, 29},
                                         ClearCase{"framed_stops_before_frame", true, 1, 28},
                                         ClearCase{"framed_from_middle", true, 12, 28}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenTest, GotoXYCountsFromTheCornerCell) {
  Window w = session.OpenWindow(10, 5, 20, 5, 0x07, false);
  session.DrawBorder(w, 0x70);
  // The border has moved the cursor inside, yet 0, 0 still means the corner cell on the frame:
  // positions are not shifted by a border.
  session.GotoXY(w, 0, 0);
  EXPECT_EQ(w.cursorColumn, 10);
  EXPECT_EQ(w.cursorRow, 5);
  session.GotoXY(w, 3, 2);
  EXPECT_EQ(w.cursorColumn, 13);
  EXPECT_EQ(w.cursorRow, 7);
  session.PlaceCursor(w);
  EXPECT_EQ(console.Screen().cursorColumn, 13);
  EXPECT_EQ(console.Screen().cursorRow, 7);
}

TEST_F(ScreenTest, CloseWindowRestoresSavedCellsExactly) {
  Paint();
  const ScreenMemory before = console.Screen();
  Window outer = session.OpenWindow(0, 0, 80, 25, 0x17, true);
  session.DrawBorder(outer, 0x20);
  session.GotoXY(outer, 2, 0);
  session.WriteText(outer, "outer", 0x20);
  // Taken once the outer window is complete, since this is what the inner one covers and must
  // bring back.
  const ScreenMemory underInner = console.Screen();
  Window inner = session.OpenWindow(10, 5, 61, 16, 0x4F, true);
  session.DrawBorder(inner, 0x74);
  session.WriteText(inner, "inner text", 0x4F);
  // Windows that save are closed in reverse order of opening. The inner one's saved cells hold
  // part of the outer window, so closing it last would put that part back on the screen.
  session.CloseWindow(inner);
  EXPECT_EQ(console.Screen().cells, underInner.cells);
  session.CloseWindow(outer);
  EXPECT_EQ(console.Screen().cells, before.cells);
}

TEST_F(ScreenTest, CloseWindowWithoutSaveLeavesPlainBlanks) {
  Paint();
  Window w = session.OpenWindow(3, 3, 4, 2, 0x4F, false);
  session.WriteText(w, "abcd", 0x4F);
  session.CloseWindow(w);
  // Neither the painted pattern nor the window's 0x4F may remain: without saved cells, closing
  // leaves blanks in 0x07.
  for (int r = 3; r <= 4; ++r) {
    EXPECT_EQ(Text(r, 3, 6), "    ");
    for (int c = 3; c <= 6; ++c) EXPECT_EQ(Attr(c, r), 0x07);
  }
  EXPECT_NE(console.Screen().At(2, 3).character, ' ');
  EXPECT_NE(console.Screen().At(7, 3).character, ' ');
}

TEST_F(ScreenTest, PaintAttributesKeepsCharacters) {
  Window w = session.OpenWindow(10, 10, 10, 3, 0x07, false);
  session.GotoXY(w, 0, 1);
  session.WriteText(w, "abcdefghij", 0x07);
  // Row 1 and columns 2 to 4, both ends included, count from the window's corner, so screen
  // columns 12 to 14 of row 11 change.
  session.PaintAttributes(w, 1, 2, 4, 0x70);
  EXPECT_EQ(Text(11, 10, 19), "abcdefghij");
  EXPECT_EQ(console.RowAttributes(11).substr(10, 10),
            std::string("\x07\x07\x70\x70\x70\x07\x07\x07\x07\x07", 10));
}

TEST_F(ScreenTest, FullScreenModeLastsWhileSavingWindowsAreOpen) {
  // Opened without saving, so neither opening nor closing it may change the mode.
  Window plain = session.OpenWindow(0, 0, 10, 2, 0x07, false);
  EXPECT_FALSE(console.InFullScreen());
  Window a = session.OpenWindow(0, 0, 80, 25, 0x17, true);
  EXPECT_TRUE(console.InFullScreen());
  Window b = session.OpenWindow(10, 5, 20, 5, 0x4F, true);
  session.CloseWindow(b);
  // The outer saving window is still open, so closing the inner one must not leave full-screen
  // mode.
  EXPECT_TRUE(console.InFullScreen());
  session.CloseWindow(a);
  EXPECT_FALSE(console.InFullScreen());
  session.CloseWindow(plain);
  EXPECT_FALSE(console.InFullScreen());
}

TEST_F(ScreenTest, ClearScreenInLineModeAlsoClearsTheTerminal) {
  Paint();
  // Moves the cursor off the corner so that its return to 0, 0 can be seen.
  console.Screen().cursorColumn = 30;
  console.Screen().cursorRow = 12;
  session.ClearScreen();
  for (int r = 0; r < kScreenRows; ++r) {
    EXPECT_EQ(console.RowText(r), std::string(80, ' '));
    EXPECT_EQ(console.RowAttributes(r), std::string(80, '\x07'));
  }
  EXPECT_EQ(console.Screen().cursorColumn, 0);
  EXPECT_EQ(console.Screen().cursorRow, 0);
  EXPECT_EQ(console.TerminalClears(), 1);

  Window full = session.OpenWindow(0, 0, 80, 25, 0x17, true);
  // A baseline, so that the check below counts just what ClearScreen presents.
  const int presents = console.Presents();
  session.ClearScreen();
  EXPECT_EQ(console.TerminalClears(), 1);  // full-screen mode: screen memory only
  EXPECT_GT(console.Presents(), presents);
  session.CloseWindow(full);
}

TEST_F(ScreenTest, PlaceCursorPresentsOnlyInFullScreenMode) {
  Window w = session.OpenWindow(0, 0, 5, 5, 0x07, false);
  session.PlaceCursor(w);
  EXPECT_EQ(console.Presents(), 0);
  Window s = session.OpenWindow(0, 0, 5, 5, 0x07, true);
  session.PlaceCursor(s);
  // The count spans both the opening and the cursor placement, so opening a saving window presents
  // nothing by itself.
  EXPECT_EQ(console.Presents(), 1);
  session.CloseWindow(s);
}

TEST_F(ScreenTest, WritesOffTheGridAreClipped) {
  Paint();
  const ScreenMemory before = console.Screen();
  Window w = session.OpenWindow(70, 20, 30, 10, 0x1F, true);  // runs off right and bottom
  session.DrawBorder(w, 0x20);
  // Lands on screen column 75 of row 23, which leaves five cells on the screen for the 40
  // characters.
  session.GotoXY(w, 5, 3);
  session.WriteText(w, std::string(40, 'q'), 0x1F);
  // Window row 8 is screen row 28, below the last row, 24, so the clearing has nothing to reach.
  session.GotoXY(w, 0, 8);
  session.ClearToLineEnd(w, 0x1F);
  // Off the grid in both directions: screen row 29, columns 65 to 120.
  session.PaintAttributes(w, 9, -5, 50, 0x33);
  session.PlaceCursor(w);
  EXPECT_EQ(Text(23, 75, 79), "qqqqq");
  // The window's cursor is below the grid by now, but the console's own cursor must stay within
  // it.
  EXPECT_LT(console.Screen().cursorColumn, kScreenColumns);
  EXPECT_LT(console.Screen().cursorRow, kScreenRows);
  Window off = session.OpenWindow(-20, -7, 10, 3, 0x70, true);  // wholly off the screen
  session.DrawBorder(off, 0x70);
  session.GotoXY(off, -100, -100);
  session.WriteText(off, "zz", 0x70);
  session.CloseWindow(off);
  session.CloseWindow(w);
  // Shows two things: the window wholly off the screen changed no cell, and the one partly on it
  // put back its visible part.
  EXPECT_EQ(console.Screen().cells, before.cells);
}

TEST_F(ScreenTest, ConsoleOutputEndsAtNul) {
  // The explicit length of 12 keeps the NUL and "junk" in the view; built from the bare literal,
  // it would end at the NUL and test nothing.
  session.ConsoleWrite(std::string_view("Loading\0junk", 12));
  session.ConsoleNewLine();
  EXPECT_EQ(console.Output(), "Loading\r\n");
  struct {
    char word[4] = {'H', 'E', 'L', 'P'};
    char after[2] = {'!', '!'};
  } record;
  // No NUL ends this word, so the array's size of 4 must stop the output before the "!!" stored
  // next to it.
  session.ConsoleWrite(record.word);
  session.ConsoleWrite("\x82 ok");
  EXPECT_EQ(console.Output(), "Loading\r\nHELP\x82 ok");
}

// --- Colours ---------------------------------------------------------------

struct ColourCase {
  const char* name;
  bool colourDisplay;
  bool noColour;
  ColourSet screen;
  // Expected values from the error set, of which just these two colours are compared.
  uint8_t errorFrame, errorEdit;
};

class ColourTest : public testing::TestWithParam<ColourCase> {};

TEST_P(ColourTest, SetsFollowTheDisplayAndNoColour) {
  const ColourCase& c = GetParam();
  MemoryConsole console({}, c.colourDisplay);
  MemoryFileSystem files;
  Session session(console, c.noColour, files);
  // Reports the display itself: with colour switched off on a colour display it is still true,
  // though the sets below are the monochrome ones.
  EXPECT_EQ(session.IsColourDisplay(), c.colourDisplay);
  const ColourSet& s = session.ScreenColours();
  EXPECT_EQ(s.screenText, c.screen.screenText);
  EXPECT_EQ(s.frameText, c.screen.frameText);
  EXPECT_EQ(s.valueText, c.screen.valueText);
  EXPECT_EQ(s.editText, c.screen.editText);
  EXPECT_EQ(session.ErrorColours().frameText, c.errorFrame);
  EXPECT_EQ(session.ErrorColours().editText, c.errorEdit);
}

// The coloured sets need both a colour display and noColour unset; the other three combinations
// share one set of values.
INSTANTIATE_TEST_SUITE_P(
    Table, ColourTest,
    testing::Values(ColourCase{"colour", true, false, {0x17, 0x20, 0x1F, 0x71}, 0x74, 0x4F},
                    ColourCase{"colour_nocolor", true, true, {0x07, 0x70, 0x09, 0x09}, 0x70, 0x09},
                    ColourCase{"monochrome", false, false, {0x07, 0x70, 0x09, 0x09}, 0x70, 0x09},
                    ColourCase{
                        "monochrome_nocolor", false, true, {0x07, 0x70, 0x09, 0x09}, 0x70, 0x09}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Keys ------------------------------------------------------------------

struct KeyCase {
  const char* name;
  // Whether the console reports an enhanced keyboard, which decides how a character of 0xE0 is
  // read.
  bool enhanced;
  KeyRecord reported;
  uint16_t code;
};

class ReadKeyTest : public testing::TestWithParam<KeyCase> {};

TEST_P(ReadKeyTest, FormsTheCode) {
  const KeyCase& c = GetParam();
  MemoryConsole console({c.reported}, true, c.enhanced);
  MemoryFileSystem files;
  Session session(console, false, files);
  const KeyRecord k = session.ReadKey();
  EXPECT_EQ(k.code, c.code);
  // Forming the code leaves the scan code and shift state as reported.
  EXPECT_EQ(k.scan, c.reported.scan);
  EXPECT_EQ(k.shift, c.reported.shift);
}

// A zero character gives 0x100 plus the scan code, so scan 0x48 becomes 0x148. On an enhanced
// keyboard 0xE0 is treated the same way, while on a standard one it stays a character. Other
// characters pass unchanged, and so does 0x150, which already has the form of an extended code.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadKeyTest,
    testing::Values(KeyCase{"enter", true, {0x0D, 0x1C, 0x20}, 0x0D},
                    KeyCase{"ctrl_enter", true, {0x0A, 0x1C, 0x04}, 0x0A},
                    KeyCase{"keypad_up_numlock_off", true, {0x00, 0x48, 0x00}, 0x148},
                    KeyCase{"grey_up_enhanced", true, {0xE0, 0x48, 0x20}, 0x148},
                    KeyCase{"e0_character_standard_keyboard", false, {0xE0, 0x48, 0x20}, 0xE0},
                    KeyCase{"f7", false, {0x00, 0x41, 0x00}, 0x141},
                    KeyCase{"letter", true, {'a', 0x1E, 0x20}, 'a'},
                    KeyCase{"keypad_plus_character", true, {'+', 0x4E, 0x00}, '+'},
                    KeyCase{"already_formed", true, {0x150, 0x50, 0x20}, 0x150}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IsKeypadPlusMinusTest, OnlyKeypadKeysWithNumLockOff) {
  EXPECT_TRUE(IsKeypadPlusMinus({'-', key::kScanKeypadMinus, 0x00}));
  // Other shift bits, here 0x03, do not matter as long as the NumLock bit is clear.
  EXPECT_TRUE(IsKeypadPlusMinus({'+', key::kScanKeypadPlus, 0x03}));
  EXPECT_FALSE(IsKeypadPlusMinus({'-', key::kScanKeypadMinus, kShiftNumLock}));
  // NumLock is recognised among other bits too, so the state must be masked, not compared whole.
  EXPECT_FALSE(IsKeypadPlusMinus({'+', key::kScanKeypadPlus, kShiftNumLock | 0x01}));
  EXPECT_FALSE(IsKeypadPlusMinus({'-', 0x0C, 0x00}));  // the main-keyboard minus
  EXPECT_FALSE(IsKeypadPlusMinus({'+', 0x0D, 0x00}));
}

}  // namespace
}  // namespace tq
