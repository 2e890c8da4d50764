// The modal error box: its look, its wrap, which keys close it, the screen it
// leaves behind, and the message on standard error when there is no terminal.

#include <gtest/gtest.h>

#include <string>

#include "edit_harness.h"
#include "textui/screen.h"

namespace tq {
namespace {

using namespace testing_support;
using namespace tq::key;

// The box covers 61 columns and 16 rows, frame included, because both ends count: 70 - 10 + 1 and
// 20 - 5 + 1. Inside the frame that leaves columns 11 to 69 and rows 6 to 19.
constexpr int kBoxLeft = 10, kBoxRight = 70, kBoxTop = 5, kBoxBottom = 20;

class ErrorBoxTest : public testing::Test {
 protected:
  // Stands in for the path screen: a full-screen saving window with text.
  void DrawUnderlyingScreen() {
    under = session.OpenWindow(0, 0, 80, 25, 0x17, true);
    session.DrawBorder(under, 0x20);
    for (int r = 1; r < 24; ++r) {
      session.GotoXY(under, 1, r);
      // Rows 1 to 23 get the letters b to x, a different one each, so a row restored in the wrong
      // place or not at all shows up when the cells are compared.
      session.WriteText(under, std::string(78, static_cast<char>('a' + r % 26)), 0x1F);
    }
    session.PlaceCursor(under);
  }
  // The rows of the box's text area while it is up, blanks trimmed.
  std::vector<std::string> TextRows(const MemoryConsole& c) {
    std::vector<std::string> rows;
    for (int r = kBoxTop + 1; r < kBoxBottom; ++r) {
      std::string s = c.RowText(r).substr(kBoxLeft + 1, kBoxRight - kBoxLeft - 1);
      // On an all-blank row find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole
      // row is erased and comes back as an empty string.
      s.erase(s.find_last_not_of(' ') + 1);
      rows.push_back(s);
    }
    return rows;
  }

  MemoryConsole console;
  MemoryFileSystem files;
  // Built from the console and the file system, so it has to be declared after both: members are
  // constructed in declaration order and destroyed in reverse.
  Session session{console, false, files};
  Window under;
};

TEST_F(ErrorBoxTest, ShowsFramedTitledMessageInErrorColours) {
  session.SetErrorText("No such path. Must enter valid path or blank path.");
  console.AddKeys(K(kF7));
  std::vector<std::string> text;
  std::string frameRow, textRow, bottomRow, cornerColumn;
  // The box is gone once ShowErrorBox returns, so its look is copied out here, at the moment it
  // asks for a key.
  console.OnKeyRead([&](const MemoryConsole& c) {
    frameRow = c.RowText(kBoxTop).substr(kBoxLeft, 61);
    textRow = c.RowAttributes(kBoxTop + 1).substr(kBoxLeft, 61);
    bottomRow = c.RowAttributes(kBoxBottom).substr(kBoxLeft, 61);
    text = TextRows(c);
    EXPECT_EQ(c.Screen().cursorColumn, kBoxLeft + 1);
    EXPECT_EQ(c.Screen().cursorRow, kBoxTop + 1);
  });
  session.ShowErrorBox();
  EXPECT_EQ(frameRow, " Error!  Press F7 or ESC to resume" + std::string(27, ' '));
  // One attribute byte per column: a frame cell, 59 text cells and a frame cell make 61.
  EXPECT_EQ(textRow, "\x74" + std::string(59, '\x4F') + "\x74");
  EXPECT_EQ(bottomRow, std::string(61, '\x74'));
  ASSERT_EQ(text.size(), 14u);
  EXPECT_EQ(text[0], "No such path. Must enter valid path or blank path.");
  for (size_t i = 1; i < text.size(); ++i) EXPECT_EQ(text[i], "");
  EXPECT_EQ(session.LastKey.code, kF7);
}

TEST_F(ErrorBoxTest, MonochromeBoxUsesMonochromeErrorColours) {
  MemoryConsole mono({}, false);
  Session monoSession(mono, false, files);
  monoSession.SetErrorText("x");
  mono.AddKeys(K(kEsc));
  std::string attributes;
  mono.OnKeyRead([&](const MemoryConsole& c) {
    // Two cells from the top row and two from the row below: three frame cells in 0x70, then the
    // first text cell in 0x09.
    attributes = c.RowAttributes(kBoxTop).substr(kBoxLeft, 2) +
                 c.RowAttributes(kBoxTop + 1).substr(kBoxLeft, 2);
  });
  monoSession.ShowErrorBox();
  EXPECT_EQ(attributes, "\x70\x70\x70\x09");
}

TEST_F(ErrorBoxTest, LongMessageWrapsAtBlanksWithinTheWidth) {
  std::string message;
  for (int i = 0; message.size() < 300; ++i) message += "word" + std::to_string(i * 7) + " ";
  // Drops the trailing blank, which the trimmed rows could not give back when they are joined. The
  // loop stops at 303 characters, so 302 remain.
  message.pop_back();
  session.SetErrorText(message);
  console.AddKeys(K(kEsc));
  std::vector<std::string> rows;
  console.OnKeyRead([&](const MemoryConsole& c) { rows = TextRows(c); });
  session.ShowErrorBox();
  std::string rejoined;
  int used = 0;
  for (const std::string& row : rows) {
    // The limit is 58 although the text area has 59 columns: wrapped text leaves the last one
    // free.
    EXPECT_LE(row.size(), 58u) << row;
    if (row.empty()) continue;
    ++used;
    EXPECT_NE(row.front(), ' ');
    // The blank at which a row was broken is trimmed from the rows, so one is put back between
    // them to rebuild the message.
    rejoined += (rejoined.empty() ? "" : " ") + row;
  }
  EXPECT_EQ(rejoined, message);
  EXPECT_GE(used, 6);  // 300 characters need at least six rows of 58
}

TEST_F(ErrorBoxTest, WordLongerThanTheWidthIsSplit) {
  // Longer than a whole row, so moving it to the next row is not enough: it has to split as 58 +
  // 12.
  const std::string word(70, 'W');
  session.SetErrorText("short " + word);
  console.AddKeys(K(kEsc));
  std::vector<std::string> rows;
  console.OnKeyRead([&](const MemoryConsole& c) { rows = TextRows(c); });
  session.ShowErrorBox();
  // "short" stays on its row, the word breaks before the last column of its own.
  EXPECT_EQ(rows[0], "short");
  EXPECT_EQ(rows[1], std::string(58, 'W'));
  EXPECT_EQ(rows[2], std::string(12, 'W'));
  EXPECT_EQ(rows[3], "");
}

struct CloseCase {
  const char* name;
  Keys keys;
  // The last entry of keys; the keys before it must leave the box open.
  uint16_t closedBy;
};

std::ostream& operator<<(std::ostream& os, const CloseCase& c) {
  return os << c.name;
}

class ErrorBoxCloseTest : public ErrorBoxTest, public testing::WithParamInterface<CloseCase> {};

TEST_P(ErrorBoxCloseTest, ClosesOnlyOnF7EscOrF1AndRestoresTheScreen) {
  const CloseCase& c = GetParam();
  DrawUnderlyingScreen();
  const ScreenMemory before = console.Screen();
  session.SetErrorText("Could not find source to copy.");
  console.AddKeys(c.keys);
  console.AddKeys(K('!'));  // must stay unread
  int reads = 0;
  console.OnKeyRead([&](const MemoryConsole& m) {
    ++reads;
    // While the box is up, the path screen is covered.
    EXPECT_EQ(m.RowText(kBoxTop).substr(kBoxLeft + 1, 6), "Error!");
  });
  session.ShowErrorBox();
  EXPECT_EQ(session.LastKey.code, c.closedBy);
  EXPECT_EQ(console.KeysLeft(), 1u);
  EXPECT_EQ(reads, static_cast<int>(c.keys.size()));
  // Only the cells are compared here, not the cursor position.
  EXPECT_EQ(console.Screen().cells, before.cells);
  EXPECT_TRUE(console.InFullScreen());  // the path screen's window is still open
  // The typing and deleting keys must not have edited the message either.
  ASSERT_EQ(std::string(TextView(session.ErrorText)), "Could not find source to copy.");
  session.CloseWindow(under);
  EXPECT_FALSE(console.InFullScreen());
}

// The last argument names each case after its name field, which is why those names keep to
// letters, digits and underscores: GoogleTest accepts nothing else in a test name.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrorBoxCloseTest,
    testing::Values(CloseCase{"f7", K(kF7), kF7}, CloseCase{"esc", K(kEsc), kEsc},
                    CloseCase{"f1", K(kF1), kF1},
                    CloseCase{"enter_does_not_close", K(kEnter) + K(kEsc), kEsc},
                    CloseCase{"typing_and_deleting_do_nothing",
                              T("abc") + K(kBackspace) + K(kDel) + K(kCtrlBackspace) + K(kCtrlEnd) +
                                  K(kCtrlPgDn) + K(kF7),
                              kF7},
                    CloseCase{"moves_do_not_close",
                              K(kUp) + K(kDown) + K(kPgUp) + K(kPgDn) + K(kLeft) + K(kRight) +
                                  K(kHome) + K(kHome) + K(kDown) + K(kEnd) + K(kEsc),
                              kEsc}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ErrorBoxTest, WithoutTerminalPrintsOneLineOnStandardError) {
  console.SetHasTerminal(false);
  // The byte 0x82 is outside ASCII and has to reach standard error unconverted.
  session.SetErrorText("No such path. Must enter valid path or blank path.\x82");
  const ScreenMemory before = console.Screen();
  testing::internal::CaptureStderr();
  session.ShowErrorBox();  // the console has no keys: a read would throw
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed, "No such path. Must enter valid path or blank path.\x82\n");
  EXPECT_EQ(console.Screen().cells, before.cells);
  EXPECT_FALSE(console.InFullScreen());
}

TEST_F(ErrorBoxTest, ErrorTextIsCutAt401Characters) {
  session.SetErrorText(std::string(500, 'x'));
  EXPECT_EQ(TextView(session.ErrorText).size(), kErrorTextSize);
  // A short text after one that filled the field: any x left over from the first would show up
  // here.
  session.SetErrorText("short");
  EXPECT_EQ(std::string(TextView(session.ErrorText)), "short");
}

}  // namespace
}  // namespace tq
