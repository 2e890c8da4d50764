// The field editor's keys in the one-row path field and in a framed box with a
// text area of 10 columns by 4 rows, as tables of (initial text, keys, text,
// cursor at the last key read, key that ended editing).
#include <gtest/gtest.h>

#include <string>

#include "edit_harness.h"

namespace tq {
namespace {

using namespace testing_support;
using namespace tq::key;

// Feeds key scripts to the field editor on an in-memory console and compares the text left in the
// buffer, the cursor, the key that ended editing and the cells drawn. EditRun::Run queues the
// keys, calls EditText and fills an EditOutcome; its cursor is overwritten at each key read, so
// what remains is the position before the last key. The path field has no frame and counts from 0,
// while the box's frame puts its first text column and row at 1. Tests of the drawing hook onRead,
// because the window is gone once Run returns.
enum class Shape { kPathField, kSmallBox };

// One script and its outcome. In text a soft return is \r and a hard one \n, so a wrapped line and
// a typed Enter can be told apart. exitCode is the code the session keeps as its last key, which
// need not be the one in the script: Enter in the path field is reported as kCtrlEnter.
struct EditCase {
  const char* name;
  Shape shape;
  uint8_t mode;
  std::string initial;
  Keys keys;
  std::string text;
  int column, row;  // window-relative; -1: not checked
  uint16_t exitCode;
};

// googletest prints this when a case fails; without it the parameter would show as raw bytes.
std::ostream& operator<<(std::ostream& os, const EditCase& c) {
  return os << c.name;
}

class EditKeysTest : public testing::TestWithParam<EditCase> {};

TEST_P(EditKeysTest, EndsWithTextCursorAndKey) {
  const EditCase& c = GetParam();
  EditRun run;
  const EditWindow window = c.shape == Shape::kPathField ? PathField(c.mode) : SmallBox(c.mode);
  // 45 bytes match the 45 columns of the path field; with the NUL, typing can fill 44 of them. 100
  // is more than the box cases need, so they do not meet the limit.
  const size_t capacity = c.shape == Shape::kPathField ? 45 : 100;
  const EditOutcome out = run.Run(window, c.initial, capacity, c.keys);
  EXPECT_EQ(out.text, c.text);
  if (c.column >= 0) {
    EXPECT_EQ(out.column, c.column);
    EXPECT_EQ(out.row, c.row);
  }
  EXPECT_EQ(out.lastKey.code, c.exitCode);
  // An editor that stopped too early could still leave the right text; unread keys give it away.
  EXPECT_EQ(out.keysLeft, 0u) << "editing ended before the script did";
  // The window is gone and the screen under it is back.
  EXPECT_EQ(run.console.RowText(window.top), std::string(80, ' '));
  EXPECT_FALSE(run.console.InFullScreen());
}

constexpr uint8_t kCaps = kEditCapitals;
constexpr uint8_t kRead = kEditReadOnly;
constexpr Shape kPath = Shape::kPathField;
constexpr Shape kBox = Shape::kSmallBox;

// The longest text typing can make in the 45-byte field, one byte being kept for the NUL.
const std::string k44(44, 'A');
// Lines of 8, 2 and 16 characters. The first two fit as they are; the third is too wide and breaks
// after its first X and again after nine of the 14, but only when wrapping starts there.
const std::string kStopText = "AAAA BBB\rCC\rX " + std::string(14, 'X');

// Ctrl-Backspace in ONE TWO THREE, on the blank at column 7 or inside TWO at 5, takes TWO and one
// blank and leaves the cursor at 4. Home waits for a second key: Home Right goes to the end, Home
// Left to the start, and a key it has no use for is dropped, even an F7 that would have ended
// editing. A read-only field ignores Enter as well, so that script needs Esc to end.
INSTANTIATE_TEST_SUITE_P(
    PathField, EditKeysTest,
    testing::Values(EditCase{"typing_makes_capitals", kPath, kCaps, "", T("c:\\wp51") + K(kF7),
                             "C:\\WP51", 7, 0, kF7},
                    EditCase{"enter_ends_as_0A", kPath, kCaps, "C:\\WP51", K(kEnd) + K(kEnter),
                             "C:\\WP51", 7, 0, kCtrlEnter},
                    EditCase{"up_ends", kPath, kCaps, "ABC", K(kRight) + K(kUp), "ABC", 1, 0, kUp},
                    EditCase{"down_ends", kPath, kCaps, "ABC", K(kDown), "ABC", 0, 0, kDown},
                    EditCase{"pgup_ends", kPath, kCaps, "ABC", K(kPgUp), "ABC", 0, 0, kPgUp},
                    EditCase{"pgdn_ends", kPath, kCaps, "ABC", K(kPgDn), "ABC", 0, 0, kPgDn},
                    EditCase{"esc_ends", kPath, kCaps, "ABC", T("x") + K(kEsc), "XABC", 1, 0, kEsc},
                    EditCase{"f1_ends", kPath, kCaps, "ABC", K(kF1), "ABC", 0, 0, kF1},
                    EditCase{"full_buffer_drops_character", kPath, kCaps, k44,
                             K(kEnd) + T("B") + K(kF7), k44, 44, 0, kF7},
                    EditCase{"insert_in_middle", kPath, kCaps, "ACD", K(kRight) + T("b") + K(kF7),
                             "ABCD", 2, 0, kF7},
                    EditCase{"left_at_start_does_nothing", kPath, kCaps, "AB",
                             K(kLeft, 2) + T("x") + K(kF7), "XAB", 1, 0, kF7},
                    EditCase{"right_stops_at_end", kPath, kCaps, "AB",
                             K(kRight, 3) + T("c") + K(kF7), "ABC", 3, 0, kF7},
                    EditCase{"left_moves_back", kPath, kCaps, "ABCD",
                             K(kEnd) + K(kLeft, 2) + T("x") + K(kF7), "ABXCD", 3, 0, kF7},
                    EditCase{"home_right_and_home_left", kPath, kCaps, "ABCD",
                             K(kHome) + K(kRight) + T("e") + K(kHome) + K(kLeft) + T("f") + K(kF7),
                             "FABCDE", 1, 0, kF7},
                    EditCase{"backspace", kPath, kCaps, "ABC", K(kEnd) + K(kBackspace) + K(kF7),
                             "AB", 2, 0, kF7},
                    EditCase{"backspace_at_start_does_nothing", kPath, kCaps, "ABC",
                             K(kBackspace) + K(kF7), "ABC", 0, 0, kF7},
                    EditCase{"del", kPath, kCaps, "ABC", K(kDel) + K(kF7), "BC", 0, 0, kF7},
                    EditCase{"del_at_end_does_nothing", kPath, kCaps, "ABC",
                             K(kEnd) + K(kDel) + K(kF7), "ABC", 3, 0, kF7},
                    EditCase{"ctrl_backspace_on_blank_after_word", kPath, kCaps, "ONE TWO THREE",
                             K(kRight, 7) + K(kCtrlBackspace) + K(kF7), "ONE THREE", 4, 0, kF7},
                    EditCase{"ctrl_backspace_inside_word", kPath, kCaps, "ONE TWO THREE",
                             K(kRight, 5) + K(kCtrlBackspace) + K(kF7), "ONE THREE", 4, 0, kF7},
                    EditCase{"ctrl_backspace_last_word", kPath, kCaps, "ONE TWO",
                             K(kEnd) + K(kCtrlBackspace) + K(kF7), "ONE ", 4, 0, kF7},
                    EditCase{"ctrl_end", kPath, kCaps, "ABC DEF",
                             K(kRight, 3) + K(kCtrlEnd) + K(kF7), "ABC", 3, 0, kF7},
                    EditCase{"ctrl_pgdn", kPath, kCaps, "ABC DEF",
                             K(kRight, 2) + K(kCtrlPgDn) + K(kF7), "AB", 2, 0, kF7},
                    EditCase{"ctrl_right_to_next_word", kPath, kCaps, "ONE TWO THREE",
                             K(kCtrlRight) + T("x") + K(kF7), "ONE XTWO THREE", 5, 0, kF7},
                    EditCase{"ctrl_right_to_end", kPath, kCaps, "ONE TWO THREE",
                             K(kCtrlRight, 3) + T("!") + K(kF7), "ONE TWO THREE!", 14, 0, kF7},
                    EditCase{"ctrl_left_once", kPath, kCaps, "ONE TWO THREE",
                             K(kEnd) + K(kCtrlLeft) + T("_") + K(kF7), "ONE TWO _THREE", 9, 0, kF7},
                    EditCase{"ctrl_left_twice", kPath, kCaps, "ONE TWO THREE",
                             K(kEnd) + K(kCtrlLeft, 2) + T("_") + K(kF7), "ONE _TWO THREE", 5, 0,
                             kF7},
                    EditCase{"ctrl_left_to_start", kPath, kCaps, "ONE TWO THREE",
                             K(kEnd) + K(kCtrlLeft, 4) + T("_") + K(kF7), "_ONE TWO THREE", 1, 0,
                             kF7},
                    EditCase{"home_then_other_key_is_dropped", kPath, kCaps, "AB",
                             K(kHome) + K(kEsc) + T("z") + K(kF7), "ZAB", 1, 0, kF7},
                    EditCase{"home_home_then_other_key_is_dropped", kPath, kCaps, "AB",
                             K(kHome, 2) + K(kF7) + T("z") + K(kF7), "ZAB", 1, 0, kF7},
                    EditCase{"keypad_plus_pages_or_types_by_num_lock", kPath, kCaps, "AB",
                             Keypad('+', false) + Keypad('+', true) + Keypad('-', false) +
                                 Keypad('-', true) + K(kF7),
                             "+-AB", 2, 0, kF7},
                    EditCase{"unknown_keys_ignored", kPath, kCaps, "AB",
                             K(0x13C) + K(0x09) + K(0x01) + K(0x80) + K(0xE1) + K(0x1FF) + K(0x00) +
                                 T("c") + K(kF7),
                             "CAB", 1, 0, kF7},
                    EditCase{"read_only_ignores_edits_and_enter", kPath, kRead, "ABC",
                             T("x") + K(kEnter) + K(kRight) + K(kBackspace) + K(kDel) +
                                 K(kCtrlBackspace) + K(kCtrlEnd) + K(kCtrlPgDn) + K(kEsc),
                             "ABC", 1, 0, kEsc}),
    [](const auto& info) { return std::string(info.param.name); });

// A wrapped line takes at most nine characters, which leaves the tenth column for the cursor.
// Typing aaaa bbbbb makes ten: the blank becomes a soft return and the cursor lands on column 5 +
// 1, row 2. Backspace at a soft return joins the lines without a new wrap; the next key then
// breaks AAAABBBBBBB into nine letters and BB. Vertical moves keep a goal column: from column 3 of
// ABCDE, keypad plus passes the short FG and x goes in at 3 of HIJKL; minus then returns to column
// 4.
INSTANTIATE_TEST_SUITE_P(
    FramedBox, EditKeysTest,
    testing::Values(
        EditCase{"entry_wraps_at_blank", kBox, kCaps, "AAA BBB CCC DDD", K(kF7), "AAA BBB\rCCC DDD",
                 1, 1, kF7},
        // The wrap stops where a line breaks as before: the next line, which a
        // rewrap would break at its second blank, stays as it is.
        EditCase{"wrap_stops_at_unchanged_break", kBox, kCaps, kStopText, K(kF7), kStopText, 1, 1,
                 kF7},
        EditCase{"wrap_starts_at_cursor_line", kBox, kCaps, kStopText,
                 K(kHome, 2) + K(kDown) + K(kF7),
                 "AAAA BBB\rCC\rX\r" + std::string(9, 'X') + "\r" + std::string(5, 'X'), 6, 4, kF7},
        EditCase{"enter_inserts_hard_return", kBox, kCaps, "AB",
                 K(kEnd) + K(kEnter) + T("cd") + K(kF7), "AB\nCD", 3, 2, kF7},
        EditCase{"typing_wraps_at_last_blank", kBox, kCaps, "", T("aaaa bbbbb") + K(kF7),
                 "AAAA\rBBBBB", 6, 2, kF7},
        EditCase{"long_word_is_split", kBox, kCaps, "", T("abcdefghijkl") + K(kF7),
                 "ABCDEFGHI\rJKL", 4, 2, kF7},
        EditCase{"backspace_joins_without_rewrap", kBox, kCaps, "AAAA BBBBBBB",
                 K(kDown) + K(kBackspace) + K(kF7), "AAAABBBBBBB", 5, 1, kF7},
        EditCase{"later_key_rewraps_joined_line", kBox, kCaps, "AAAA BBBBBBB",
                 K(kDown) + K(kBackspace) + K(kEnd) + K(kF7), "AAAABBBBB\rBB", 10, 1, kF7},
        EditCase{"up_aims_at_goal_column", kBox, kCaps, "AB\nCDEFG",
                 K(kDown) + K(kEnd) + K(kUp) + T("x") + K(kF7), "ABX\nCDEFG", 4, 1, kF7},
        EditCase{"up_on_first_line_stays", kBox, kCaps, "ABCDEF\nGH",
                 K(kRight, 4) + K(kUp) + T("x") + K(kF7), "ABCDXEF\nGH", 6, 1, kF7},
        EditCase{"up_on_first_line_stops_at_its_end", kBox, kCaps, "ABC\nDE",
                 K(kEnd) + K(kUp) + T("x") + K(kF7), "ABCX\nDE", 5, 1, kF7},
        EditCase{"down_to_goal_on_shorter_line", kBox, kCaps, "ABCDEF\nGH",
                 K(kEnd) + K(kDown) + T("x") + K(kF7), "ABCDEF\nGHX", 4, 2, kF7},
        EditCase{"down_on_last_line_goes_to_its_start", kBox, kCaps, "AB\nCD",
                 K(kDown) + K(kRight) + K(kDown) + T("x") + K(kF7), "AB\nCXD", 3, 2, kF7},
        EditCase{"home_home_up_to_first_character", kBox, kCaps, "AB\nCD\nEF",
                 K(kHome, 2) + K(kDown) + K(kHome, 2) + K(kUp) + T("x") + K(kF7), "XAB\nCD\nEF", 2,
                 1, kF7},
        EditCase{"home_home_down_after_last_character", kBox, kCaps, "AB\nCD\nEF",
                 K(kHome, 2) + K(kDown) + T("x") + K(kF7), "AB\nCD\nEFX", 4, 3, kF7},
        EditCase{"pgup_ends_on_first_column", kBox, kCaps, "L1\nL2\nL3\nL4\nL5\nL6",
                 K(kHome, 2) + K(kDown) + K(kPgUp) + T("x") + K(kF7), "L1\nL2\nXL3\nL4\nL5\nL6", 2,
                 1, kF7},
        EditCase{"pgdn_to_bottom_row_line", kBox, kCaps, "L1\nL2\nL3\nL4\nL5\nL6",
                 K(kPgDn) + T("x") + K(kF7), "L1\nL2\nL3\nXL4\nL5\nL6", 2, 4, kF7},
        EditCase{"pgdn_twice_reaches_the_end", kBox, kCaps, "L1\nL2\nL3\nL4\nL5\nL6",
                 K(kPgDn, 2) + T("x") + K(kF7), "L1\nL2\nL3\nL4\nL5\nL6X", 4, 4, kF7},
        EditCase{"keypad_plus_and_minus_keep_goal", kBox, kCaps, "ABCDE\nFG\nHIJKL",
                 K(kRight, 3) + Keypad('+', false) + T("x") + Keypad('-', false) + T("y") + K(kF7),
                 "ABCDYE\nFG\nHIJXKL", 6, 1, kF7},
        EditCase{"home_up_and_home_down_page_with_goal", kBox, kCaps, "ABCDE\nFG\nHIJKL",
                 K(kRight, 3) + K(kHome) + K(kDown) + T("x") + K(kHome) + K(kUp) + T("y") + K(kF7),
                 "ABCDYE\nFG\nHIJXKL", 6, 1, kF7},
        EditCase{"ctrl_pgdn_deletes_rest_and_lines_below", kBox, kCaps, "ABC\nDEF\nGHI",
                 K(kRight) + K(kCtrlPgDn) + K(kF7), "A", 2, 1, kF7},
        EditCase{"ctrl_end_keeps_next_line", kBox, kCaps, "ABC DEF\nGHI",
                 K(kRight, 3) + K(kCtrlEnd) + K(kF7), "ABC\nGHI", 4, 1, kF7},
        EditCase{"right_over_line_end", kBox, kCaps, "AB\nCD",
                 K(kEnd) + K(kRight) + T("x") + K(kF7), "AB\nXCD", 2, 2, kF7},
        EditCase{"left_over_line_end", kBox, kCaps, "AB\nCD", K(kDown) + K(kLeft) + T("x") + K(kF7),
                 "ABX\nCD", 4, 1, kF7},
        EditCase{"del_on_line_end_joins", kBox, kCaps, "AB\nCD", K(kEnd) + K(kDel) + K(kF7), "ABCD",
                 3, 1, kF7},
        EditCase{"ctrl_right_over_line_end", kBox, kCaps, "AB\n  CD",
                 K(kCtrlRight) + T("x") + K(kF7), "AB\n  XCD", 4, 2, kF7},
        EditCase{"ctrl_left_over_line_end", kBox, kCaps, "AB CD\nEF",
                 K(kDown) + K(kCtrlLeft) + T("x") + K(kF7), "AB XCD\nEF", 5, 1, kF7},
        EditCase{"read_only_box_moves_but_never_edits_or_ends", kBox, kRead, "ABC DEF\nGHI",
                 T("x") + K(kEnter) + K(kBackspace) + K(kDel) + K(kCtrlBackspace) + K(kCtrlEnd) +
                     K(kCtrlPgDn) + K(kPgDn) + K(kPgUp) + K(kUp) + K(kDown) + K(kRight) + K(kEsc),
                 "ABC DEF\nGHI", 2, 2, kEsc},
        EditCase{"read_only_box_ends_with_f1", kBox, kRead, "ABC", K(kEnter) + K(kF1), "ABC", 1, 1,
                 kF1}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Buffers at their limits ------------------------------------------------

TEST(EditBufferTest, FullPathFieldKeepsEveryCharacter) {
  // A 45-character path fills its 45-byte field: there is no NUL to find, and
  // no room for the soft return that would break the full line. The path
  // comes back whole; the typed character is dropped.
  const std::string path = "C:\\" + std::string(42, 'X');
  EditRun run;
  std::string shown;
  run.onRead = [&](const MemoryConsole& c) { shown = c.RowText(2).substr(28, 45); };
  const EditOutcome out = run.Run(PathField(), path, 45, K(kEnd) + T("y") + K(kF7));
  EXPECT_EQ(out.bytes, path);
  EXPECT_EQ(shown, path);
  EXPECT_EQ(out.column, 45);  // just past the field, after the last character
}

// The text ends at the NUL after DEF, and GHI stands behind it in the buffer. The length 11 is
// given because the string would otherwise stop at that NUL. Deleting from column 1 has to clear
// GHI too, up to the 16th byte, so no old text is left.
TEST(EditBufferTest, CtrlPgDnClearsTheWholeTail) {
  EditRun run;
  const EditOutcome out =
      run.Run(SmallBox(), std::string("ABC\nDEF\0GHI", 11), 16, K(kRight) + K(kCtrlPgDn) + K(kF7));
  EXPECT_EQ(out.bytes, std::string("A") + std::string(15, '\0'));
}

TEST(EditBufferTest, LongWordIsSplitOnlyWhileTheBufferHasRoom) {
  // 13 bytes hold nine letters, a soft return, two letters and the NUL. With 12 the word and its
  // NUL fill the buffer, and with 11 there is no NUL at all, so the word stays whole.
  struct Case {
    size_t capacity;
    std::string text;
  };
  // 11 letters in the 10-column box: splitting needs a 12th byte and the NUL.
  for (const Case& c :
       {Case{13, "ABCDEFGHI\rJK"}, Case{12, "ABCDEFGHIJK"}, Case{11, "ABCDEFGHIJK"}}) {
    EditRun run;
    const EditOutcome out = run.Run(SmallBox(), "ABCDEFGHIJK", c.capacity, K(kEnd) + K(kF7));
    EXPECT_EQ(out.text, c.text) << c.capacity;
    // Unsplit, the end of the word would be at column 11 + 1 = 12, outside the box; 11 is its
    // right border.
    EXPECT_LE(out.column, 11) << c.capacity;
  }
}

TEST(EditBufferTest, TypingNeverFillsTheLastByte) {
  for (size_t capacity : {1u, 2u, 5u}) {
    EditRun run;
    const EditOutcome out = run.Run(PathField(), "", capacity, T("abcdefgh") + K(kF7));
    // Capacity 1 has room for the NUL alone, so nothing can be typed; 2 gives A and 5 gives ABCD.
    // The other letters are dropped, and F7 still ends the editing.
    EXPECT_EQ(out.text, std::string("ABCDEFGH").substr(0, capacity - 1)) << capacity;
    EXPECT_EQ(out.bytes.back(), '\0');
  }
}

TEST(EditBufferTest, EnterIntoFullBoxBufferIsDropped) {
  EditRun run;
  // ABC and its NUL fill the four bytes, so a hard return has no place. Enter does not end the box
  // as it does the path field, and the script goes on to F7.
  const EditOutcome out = run.Run(SmallBox(), "ABC", 4, K(kEnd) + K(kEnter) + K(kF7));
  EXPECT_EQ(out.text, "ABC");
  EXPECT_EQ(out.lastKey.code, kF7);
}

TEST(EditBufferTest, WrappedRowsNeverHoldMoreThanWidthLessOne) {
  // A long word of 25 letters and some short words in the 10-column box.
  const std::string text = "A BB CCC DDDD EEEEE " + std::string(25, 'Z') + " FF GGG";
  EditRun run;
  const EditOutcome out = run.Run(SmallBox(), text, 100, K(kF7));
  size_t start = 0;
  std::string rejoined;
  // The <= gives the text after the last break its turn; then start becomes size + 1 and the loop
  // ends.
  while (start <= out.text.size()) {
    size_t end = out.text.find('\r', start);
    if (end == std::string::npos) end = out.text.size();
    EXPECT_LE(end - start, 9u) << out.text;
    rejoined += out.text.substr(start, end - start);
    start = end + 1;
  }
  // Breaks at blanks took a blank; splits of the long word took nothing.
  std::string letters;
  // Blanks are left out of both strings, since the one at a break gave way to the return and
  // joining does not bring it back. The letters must still be there in order.
  for (char ch : text) {
    if (ch != ' ') letters += ch;
  }
  std::string rejoinedLetters;
  for (char ch : rejoined) {
    if (ch != ' ') rejoinedLetters += ch;
  }
  EXPECT_EQ(rejoinedLetters, letters);
}

TEST(EditBufferTest, WithoutTerminalEndsAtOnceAsIfEsc) {
  EditRun run;
  // Set before Run, so the editor has no terminal from the start: it reads no key, x and F7 are
  // both left, and it reports Esc although none was typed. Lower case and the final blank show
  // that the text is not touched.
  run.console.SetHasTerminal(false);
  const ScreenMemory before = run.console.Screen();
  const EditOutcome out = run.Run(PathField(), "c:\\wp51 ", 45, T("x") + K(kF7));
  EXPECT_EQ(out.text, "c:\\wp51 ");
  EXPECT_EQ(out.lastKey.code, kEsc);
  EXPECT_EQ(out.keysLeft, 2u);
  EXPECT_EQ(run.console.Screen().cells, before.cells);
}

// --- What is drawn ------------------------------------------------------------

TEST(EditDrawTest, BoxShowsFrameTitleAndTextInItsColours) {
  EditRun run;
  std::vector<std::string> rows;
  std::string attributes;
  // Copied while the editor waits for a key, since the screen beneath is back when Run returns.
  // The 12 columns from 10 include the frame on both sides.
  run.onRead = [&](const MemoryConsole& c) {
    for (int r = 5; r <= 10; ++r) rows.push_back(c.RowText(r).substr(10, 12));
    attributes = c.RowAttributes(5).substr(10, 12) + c.RowAttributes(6).substr(10, 12);
  };
  run.Run(SmallBox(), "AAA BBB CCC DDD", 100, K(kF7));
  ASSERT_EQ(rows.size(), 6u);
  // The frame is blanks in its own colour, with the title in the top row from the second column.
  EXPECT_EQ(rows[0], " Box        ");
  EXPECT_EQ(rows[1], " AAA BBB    ");
  EXPECT_EQ(rows[2], " CCC DDD    ");
  EXPECT_EQ(rows[3], "            ");
  EXPECT_EQ(rows[5], "            ");
  // The top row has the frame colour throughout; the next has it at both ends, with the ten text
  // columns in the text colour between them.
  EXPECT_EQ(attributes, std::string(12, '\x74') + "\x74" + std::string(10, '\x4F') + "\x74");
}

TEST(EditDrawTest, ScrolledBoxShowsTheLinesAroundTheCursor) {
  EditRun run;
  std::vector<std::string> shown;
  run.onRead = [&](const MemoryConsole& c) {
    std::string s;
    for (int r = 6; r <= 9; ++r) s += c.RowText(r).substr(11, 10) + "|";
    shown.push_back(s);
  };
  run.Run(SmallBox(), "L1\nL2\nL3\nL4\nL5\nL6", 100, K(kHome, 2) + K(kDown) + K(kF7));
  ASSERT_EQ(shown.size(), 4u);  // Home Home Down reads three keys
  // The hook runs before a key is taken, so the first entry is the box as opened and the last is
  // the box after Down. The cursor then stands behind L6, and the text has moved up two lines to
  // show it.
  EXPECT_EQ(shown.front(), "L1        |L2        |L3        |L4        |");
  EXPECT_EQ(shown.back(), "L3        |L4        |L5        |L6        |");
}

// Marks every text row but the cursor's between key reads: a row that the
// editor rewrites loses its marks.
struct RewriteProbe {
  EditRun run;
  std::vector<std::vector<bool>> rewritten;  // per key read, per text row 1..4
  // Has to be called before Run. The lambda holds this, so the probe must stay where it is while
  // the editor runs.
  void Arm() {
    run.onRead = [this](const MemoryConsole&) {
      ScreenMemory& screen = run.console.Screen();
      std::vector<bool> seen;
      // Column 20 is the last text column. The lines used here are too short to reach it, so a row
      // drawn again has a blank there and an untouched one still has its #.
      for (int r = 6; r <= 9; ++r) seen.push_back(screen.At(20, r).character != '#');
      rewritten.push_back(seen);
      // Marked again only after looking, so an entry covers just the time between two key reads.
      for (int r = 6; r <= 9; ++r) screen.At(20, r).character = '#';
    };
  }
};

struct RedrawCase {
  const char* name;
  Keys keys;  // after the first key read
  std::vector<bool> rowsRewritten;
};

class EditRedrawTest : public testing::TestWithParam<RedrawCase> {};

TEST_P(EditRedrawTest, RewritesOnlyWhatTheKeyChanged) {
  const RedrawCase& c = GetParam();
  RewriteProbe probe;
  probe.Arm();
  // Down first puts the cursor at the start of BBB, so a key that stays in its line concerns the
  // second flag, and Backspace there joins BBB to AAA.
  probe.run.Run(SmallBox(), "AAA\nBBB\nCCC", 100, K(kDown) + c.keys + K(kF7));
  // Entry 0 is the first drawing, entry 1 follows Down and entry 2 the key after it; the assertion
  // keeps index 2 in range if the editor ends early.
  ASSERT_GE(probe.rewritten.size(), 3u);
  EXPECT_EQ(probe.rewritten[2], c.rowsRewritten);
}

// A key that stays within a line redraws that row alone. Moving to another line, splitting or
// joining lines and deleting what is below redraw all four rows, even the empty fourth.
INSTANTIATE_TEST_SUITE_P(
    Table, EditRedrawTest,
    testing::Values(
        RedrawCase{"typing", T("x"), {false, true, false, false}},
        RedrawCase{"right", K(kRight), {false, true, false, false}},
        RedrawCase{"backspace_in_line", K(kRight) + K(kBackspace), {false, true, false, false}},
        RedrawCase{"del", K(kDel), {false, true, false, false}},
        RedrawCase{"down", K(kDown), {true, true, true, true}},
        RedrawCase{"enter", K(kEnter), {true, true, true, true}},
        RedrawCase{"backspace_joining_lines", K(kBackspace), {true, true, true, true}},
        RedrawCase{"ctrl_pgdn", K(kCtrlPgDn), {true, true, true, true}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EditDrawTest, TypingInThePathFieldTouchesOnlyItsRow) {
  EditRun run;
  // Whole copies of the screen: 0 before End, 1 before the 5 and 2 before F7, so the last two
  // differ by what typing the 5 drew.
  std::vector<ScreenMemory> screens;
  run.onRead = [&](const MemoryConsole& c) { screens.push_back(c.Screen()); };
  run.Run(PathField(), "C:\\WP", 45, K(kEnd) + T("5") + K(kF7));
  ASSERT_EQ(screens.size(), 3u);
  for (int r = 0; r < kScreenRows; ++r) {
    for (int col = 0; col < kScreenColumns; ++col) {
      if (r == 2 && col >= 28 && col <= 72) continue;
      EXPECT_EQ(screens[1].At(col, r), screens[2].At(col, r)) << col << "," << r;
    }
  }
  EXPECT_EQ(run.console.Presents(), 3);  // one per key read
  std::string field;
  for (int col = 28; col <= 34; ++col) field += static_cast<char>(screens[2].At(col, 2).character);
  EXPECT_EQ(field, "C:\\WP5 ");
  // Both ends have the text colour, though no character stands at column 72: the field is painted
  // over its whole width.
  EXPECT_EQ(screens[2].At(28, 2).attribute, 0x71);
  EXPECT_EQ(screens[2].At(72, 2).attribute, 0x71);
  EXPECT_EQ(screens[2].cursorColumn, 34);
}

TEST(EditDrawTest, EditorRestoresTheScreenUnderItsWindow) {
  EditRun run;
  // The letter changes with the column and the attribute with the row, so a block put back one
  // cell off would be noticed.
  for (int r = 0; r < kScreenRows; ++r) {
    for (int col = 0; col < kScreenColumns; ++col) {
      run.console.Screen().At(col, r) =
          Cell{static_cast<uint8_t>('a' + col % 26), static_cast<uint8_t>(r)};
    }
  }
  const ScreenMemory before = run.console.Screen();
  run.Run(SmallBox(), "HELLO WORLD AGAIN", 100, T("xyz") + K(kEnter) + K(kEsc));
  EXPECT_EQ(run.console.Screen().cells, before.cells);
}

}  // namespace
}  // namespace tq
