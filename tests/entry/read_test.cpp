// Gets and reads on the in-memory console: scripted keys, then the screen as
// it stood at each key read (the field, the cursor, row 0's messages) and the
// variables afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entry/entry.h"
#include "platform/console/memory_console.h"

namespace tq::entry {
namespace {

// Keys as the key map reports them.
constexpr int kHomeKey = key::kHome, kEndKey = key::kEnd, kLeftKey = key::kLeft,
              kRightKey = key::kRight, kUpKey = key::kUp, kDownKey = key::kDown,
              kPgUpKey = key::kPgUp, kPgDnKey = key::kPgDn, kDelKey = key::kDel,
              kCtrlLeftKey = key::kCtrlLeft, kCtrlRightKey = key::kCtrlRight,
              kCtrlEndKey = key::kCtrlEnd, kInsKey = 0x152, kCtrlHomeKey = 0x177,
              kShiftTabKey = 0x10F, kEnterKey = key::kEnter, kEscKey = key::kEsc,
              kBackspaceKey = key::kBackspace, kCtrlBackspaceKey = key::kCtrlBackspace, kTab = 9,
              kCtrlT = 20, kCtrlU = 21, kCtrlW = 23, kCtrlY = 25;

// One step of a script: typed text or one key.
struct Step {
  // Both constructors are implicit on purpose, so that a script can mix text and keys in one list,
  // as in {"xx", kDownKey}.
  Step(const char* typed) : text(typed) {}
  Step(int key) : code(key) {}
  std::string text;
  // Negative marks a text step. A key must therefore be zero or above; a negative one would be
  // taken for empty text and vanish from the script.
  int code = -1;
};

// Flattens the steps into one record per key press, so {"-5", kEnterKey} becomes three. The tests
// index the recorded screens by this count, not by the number of steps.
std::vector<KeyRecord> Script(const std::vector<Step>& steps) {
  std::vector<KeyRecord> keys;
  for (const Step& s : steps) {
    if (s.code >= 0) {
      keys.push_back(MemoryConsole::Key(static_cast<uint16_t>(s.code)));
    } else {
      for (KeyRecord k : MemoryConsole::Typed(s.text)) keys.push_back(k);
    }
  }
  return keys;
}

// Reads exactly width cells, trailing blanks included, so expected strings must be padded to the
// full field. Characters come back as single code page 437 bytes. Note that At takes the column
// first, while this function takes the row first.
std::string TextAt(const ScreenMemory& screen, int row, int column, int width) {
  std::string s;
  for (int c = column; c < column + width; ++c)
    s.push_back(static_cast<char>(screen.At(c, row).character));
  return s;
}

// Keeps a copy of the screen for each key the read asks for. The copy is made before that key
// acts, so seen_[0] is the screen before the first key and seen_[n] the screen after n keys. A
// script that runs out still leaves a last copy, because the read asked once more before the
// console threw.
class ReadTest : public testing::Test {
 protected:
  ReadTest() {
    console_.OnKeyRead([this](const MemoryConsole& c) { seen_.push_back(c.Screen()); });
  }

  // Runs the read; nullopt when the script ran out before it ended.
  std::optional<ReadResult> Run(std::vector<Get>& gets, const std::vector<Step>& steps) {
    console_.AddKeys(Script(steps));
    try {
      return screen_.Read(gets);
    } catch (const ScriptExhausted&) {
      // Not a failure in itself: the editing tests let the script run dry on purpose, to look at a
      // field that is still active.
      return std::nullopt;
    }
  }
  // The screen when the last key had been used (the read waiting for more).
  const ScreenMemory& Last() const { return seen_.back(); }
  std::string Row0(const ScreenMemory& s) const { return TextAt(s, 0, 0, kScreenColumns); }

  MemoryConsole console_;
  // Must stay below console_: members are built in the order of declaration, and this one takes a
  // reference to the console.
  EntryScreen screen_{console_};
  // Grows over the whole test, across several calls of Run. A test that runs a second read and
  // wants to count from 0 has to clear it first.
  std::vector<ScreenMemory> seen_;
};

// Away from row 0, where messages and the insert marker appear, and away from column 0, so that a
// cursor reported relative to the field differs from the screen column.
constexpr int kRow = 5, kColumn = 10;

// --- Editing a character get -------------------------------------------------

struct TextCase {
  const char* name;
  const char* picture;
  // Its length is the width of the field, so the trailing blanks matter: "abcdef" has no room to
  // insert, "abcdef    " has four places.
  const char* initial;
  std::vector<Step> keys;
  const char* shown;
  int cursor;  // from the field's first column
};

// ReadTest already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class TextEditTest : public ReadTest, public testing::WithParamInterface<TextCase> {};

TEST_P(TextEditTest, FieldAndCursor) {
  const TextCase& c = GetParam();
  std::string text = c.initial;
  // The get holds a pointer to the variable, which must outlive the read. One of the two pointers
  // is set and the other is null, and that makes it a character or a numeric get.
  std::vector<Get> gets{{kRow, kColumn, c.picture, &text, nullptr, std::nullopt}};
  // The field is judged while it is being edited, so a case must not type its only get full: that
  // would end the read.
  ASSERT_FALSE(Run(gets, c.keys).has_value()) << "the read ended";
  const int width = static_cast<int>(text.size());
  EXPECT_EQ(TextAt(Last(), kRow, kColumn, width), c.shown);
  EXPECT_EQ(Last().cursorRow, kRow);
  EXPECT_EQ(Last().cursorColumn - kColumn, c.cursor);
  // Editing must leave the variable as long as it was. What is typed replaces blanks and what is
  // deleted is made up with blanks.
  EXPECT_EQ(text.size(), std::string(c.initial).size());
}

// The cursor counts screen positions, literals included. Under "(999) 999-9999", typing 555123
// fills positions 1 to 3 and 6 to 8, then steps over the "-" at 9 and stands at 10. A refused
// character moves nothing: "1a2" under "99999" leaves the cursor at 2. End first stands after the
// text, at 3 for "abc", and a second End goes to the last of the ten positions, 9.
INSTANTIATE_TEST_SUITE_P(
    Table, TextEditTest,
    testing::Values(
        TextCase{"TypedIntoBlanks", "", "          ", {"hello"}, "hello     ", 5},
        TextCase{"AtBangCapitalsEveryLetter", "@!", "          ", {"abc def"}, "ABC DEF   ", 7},
        TextCase{"BangCapitalsItsPositionOnly", "!XXXXX", "      ", {"hello"}, "Hello ", 5},
        TextCase{"OverwriteByDefault", "", "abcdef    ", {"X"}, "Xbcdef    ", 1},
        TextCase{"InsertShiftsRight", "", "abcdef    ", {kInsKey, "X"}, "Xabcdef   ", 1},
        TextCase{"InsertDropsTheLastCharacter", "", "abcdef", {kInsKey, "X"}, "Xabcde", 1},
        TextCase{"DelShiftsTheRestLeft", "", "abcdef    ", {kRightKey, kDelKey}, "acdef     ", 1},
        TextCase{
            "BackspaceDeletesLeft", "", "abcdef    ", {kEndKey, kBackspaceKey}, "abcde     ", 5},
        TextCase{
            "BackspaceAtTheStartDoesNothing", "", "abc       ", {kBackspaceKey}, "abc       ", 0},
        TextCase{"CtrlYDeletesToTheEnd",
                 "!XXXXX",
                 "      ",
                 {"hello", kHomeKey, kRightKey, kCtrlY},
                 "H     ",
                 1},
        TextCase{
            "CtrlTDeletesTheWordAndTheBlankAfterIt", "", "ab cd ef  ", {kCtrlT}, "cd ef     ", 0},
        TextCase{"CtrlTInsideTheText", "", "ab cd ef  ", {kCtrlRightKey, kCtrlT}, "ab ef     ", 3},
        TextCase{"CtrlUPutsBackTheValueAtEntry",
                 "",
                 "abc       ",
                 {"xy", kEndKey, kCtrlU},
                 "abc       ",
                 0},
        TextCase{"CtrlBackspaceDeletesTheWordLeft",
                 "",
                 "ab cd     ",
                 {kEndKey, kCtrlBackspaceKey},
                 "ab        ",
                 3},
        TextCase{"EndStandsAfterTheText", "", "abc       ", {kEndKey}, "abc       ", 3},
        TextCase{
            "EndAgainGoesToTheLastPosition", "", "abc       ", {kEndKey, kEndKey}, "abc       ", 9},
        TextCase{"HomeGoesToTheStart", "", "abc       ", {kEndKey, kHomeKey}, "abc       ", 0},
        TextCase{"LeftStaysAtTheStart", "", "abc       ", {kLeftKey}, "abc       ", 0},
        TextCase{
            "RightStaysAtTheEnd", "", "abc       ", {kEndKey, kEndKey, kRightKey}, "abc       ", 9},
        TextCase{"CtrlRightToTheNextWord",
                 "",
                 "ab cd ef  ",
                 {kCtrlRightKey, kCtrlRightKey},
                 "ab cd ef  ",
                 6},
        TextCase{"CtrlLeftToThePreviousWord",
                 "",
                 "ab cd ef  ",
                 {kEndKey, kCtrlLeftKey, kCtrlLeftKey},
                 "ab cd ef  ",
                 3},
        TextCase{"LiteralsAreShownAndSkipped",
                 "(999) 999-9999",
                 "              ",
                 {"555123"},
                 "(555) 123-    ",
                 10},
        TextCase{"LeftSkipsLiterals",
                 "(999) 999-9999",
                 "              ",
                 {"555", kLeftKey},
                 "(555)    -    ",
                 3},
        TextCase{"HomeIsTheFirstEditablePosition",
                 "(999) 999-9999",
                 "              ",
                 {"55", kHomeKey},
                 "(55 )    -    ",
                 1},
        TextCase{"DigitPositionsRefuseLetters", "99999", "     ", {"1a2"}, "12   ", 2},
        TextCase{"LogicalPositionTakesYOrN", "Y", "  ", {"xn"}, "N ", 1},
        TextCase{"UnknownKeysAreIgnored", "", "abc", {0x13C, 0x14C, 0x103}, "abc", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Editing a numeric get ---------------------------------------------------

struct NumberCase {
  const char* name;
  const char* picture;
  double initial;
  std::vector<Step> keys;
  // Also gives the width to compare, as a number has no length of its own; it must cover the whole
  // picture.
  const char* shown;
  int cursor;
};

class NumberEditTest : public ReadTest, public testing::WithParamInterface<NumberCase> {};

TEST_P(NumberEditTest, FieldAndCursor) {
  const NumberCase& c = GetParam();
  double value = c.initial;
  std::vector<Get> gets{{kRow, kColumn, c.picture, nullptr, &value, std::nullopt}};
  ASSERT_FALSE(Run(gets, c.keys).has_value()) << "the read ended";
  const std::string shown = c.shown;
  EXPECT_EQ(TextAt(Last(), kRow, kColumn, static_cast<int>(shown.size())), shown);
  EXPECT_EQ(Last().cursorColumn - kColumn, c.cursor);
}

// The first digit typed clears the field, unless the cursor has moved before. Typing 5.25 over
// 99.999 goes "5 .   ", then the point moves the 5 to the right of the integer part and puts the
// cursor in the decimals, where 2 and 5 give " 5.250" with the cursor at 5. Without a point, 123
// runs on by itself: 1 and 2 fill the integer part, the cursor skips position 2, and the 3 lands
// in the decimals as "12.3  ". Deleting and inserting stop at the point, so inserting 7 into
// 12.345 drops the 2 and leaves .345 alone.
INSTANTIATE_TEST_SUITE_P(
    Table, NumberEditTest,
    testing::Values(
        NumberCase{"ShowsTheValue", "99.999", 99.999, {}, "99.999", 0},
        NumberCase{"FirstDigitClearsTheField", "99.999", 99.999, {"5"}, "5 .   ", 1},
        NumberCase{"PointRightAlignsAndGoesToTheDecimals", "99.999", 99.999, {"5.25"}, " 5.250", 5},
        NumberCase{"PointFirst", "99.999", 99.999, {".5"}, " 0.500", 4},
        NumberCase{"CursorSkipsThePoint", "99.999", 99.999, {"123"}, "12.3  ", 4},
        NumberCase{"NoClearingOnceTheCursorMoved", "99.999", 99.999, {kRightKey, "1"}, "91.999", 3},
        NumberCase{"OtherCharactersAreDropped", "99.999", 99.999, {"a +"}, "99.999", 0},
        NumberCase{"ADroppedCharacterKeepsTheClearing", "99.999", 99.999, {"a5"}, "5 .   ", 1},
        NumberCase{"MinusIsTaken", "99.999", 99.999, {"-5"}, "-5.   ", 3},
        NumberCase{"DelShiftsTheIntegerPartOnly", "99.999", 99.999, {kDelKey}, "9 .999", 0},
        NumberCase{"BackspaceFromTheDecimals",
                   "99.999",
                   12.345,
                   {kRightKey, kRightKey, kBackspaceKey},
                   "1 .345",
                   1},
        NumberCase{"InsertStaysInTheIntegerPart",
                   "99.999",
                   12.345,
                   {kInsKey, kRightKey, "7"},
                   "17.345",
                   3},
        NumberCase{"ZeroShowsWhileActive", "@Z 9999999", 0, {}, "      0", 0},
        NumberCase{"IntegerEntry", "@Z 9999999", 0, {"42"}, "42     ", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike the editing cases, these scripts must bring the read to its end, either with Enter or by
// filling the field.
struct ValueCase {
  const char* name;
  const char* picture;
  double initial;
  std::vector<Step> keys;
  double value;
  const char* shown;  // after the read
};

class NumberValueTest : public ReadTest, public testing::WithParamInterface<ValueCase> {};

TEST_P(NumberValueTest, ValueWhenTheReadEnds) {
  const ValueCase& c = GetParam();
  double value = c.initial;
  std::vector<Get> gets{{kRow, kColumn, c.picture, nullptr, &value, std::nullopt}};
  const std::optional<ReadResult> result = Run(gets, c.keys);
  ASSERT_TRUE(result.has_value()) << "the read did not end";
  // Holds for the cases without an Enter key too: filling the last position of the last get
  // reports kEnter.
  EXPECT_EQ(result->lastKey, code::kEnter);
  // The value is worked out from the characters in the field, so it is compared with a small
  // floating-point tolerance.
  EXPECT_DOUBLE_EQ(value, c.value);
  const std::string shown = c.shown;
  // Taken from the console and not from seen_: the final redraw comes after the last key, when no
  // further copy is made. While edited, 42 stands at the left as "42     "; afterwards it is right
  // aligned.
  EXPECT_EQ(console_.RowText(kRow).substr(kColumn, shown.size()), shown);
}

// Blanks left in the field do not count as digits: Del turns 99.999 into "9 .999", which is stored
// as 9.999, and "-5.   " is stored as -5. A zero under "@Z" shows while its get is active and is
// blank once the read is over.
INSTANTIATE_TEST_SUITE_P(
    Table, NumberValueTest,
    testing::Values(
        ValueCase{"PointFive", "99.999", 99.999, {".5", kEnterKey}, 0.5, " 0.500"},
        ValueCase{"WithDecimals", "99.999", 99.999, {"5.25", kEnterKey}, 5.25, " 5.250"},
        ValueCase{"Del", "99.999", 99.999, {kDelKey, kEnterKey}, 9.999, " 9.999"},
        ValueCase{
            "RightThenADigit", "99.999", 99.999, {kRightKey, "1", kEnterKey}, 91.999, "91.999"},
        ValueCase{"IntoTheDecimals", "99.999", 99.999, {"123", kEnterKey}, 12.3, "12.300"},
        ValueCase{"Negative", "99.999", 1, {"-5", kEnterKey}, -5, "-5.000"},
        ValueCase{"FilledWithoutEnter", "99.999", 0, {"12345"}, 12.345, "12.345"},
        ValueCase{"Unchanged", "99.999", 0.001, {kEnterKey}, 0.001, " 0.001"},
        ValueCase{"Integer", "@Z 9999999", 0, {"42", kEnterKey}, 42, "     42"},
        ValueCase{"ZeroIsBlankAfterwards", "@Z 9999999", 0, {kEnterKey}, 0, "       "},
        ValueCase{"MenuDigitTakesOneKey", "@Z 9", 0, {"3"}, 3, "3"},
        ValueCase{"CtrlUUndoesAll", "99.999", 4.5, {"7", kCtrlU, kEnterKey}, 4.5, " 4.500"},
        // Undone, the variable keeps the value it had, not the one shown.
        ValueCase{"CtrlUGivesBackAValueThePictureCannotShow",
                  "99.99",
                  4.5678,
                  {"7", kCtrlU, kEnterKey},
                  4.5678,
                  " 4.57"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Moving between gets and ending the read ---------------------------------

struct MoveCase {
  const char* name;
  std::vector<Step> keys;
  std::optional<int> lastKey;  // nullopt: the read goes on
  // Not looked at when lastKey is set, and neither is the cursor; those cases just give 0.
  int row;                     // of the active get
  int cursor;
};

class MoveTest : public ReadTest, public testing::WithParamInterface<MoveCase> {};

TEST_P(MoveTest, ActiveGetOrEnd) {
  const MoveCase& c = GetParam();
  std::string a = "aaaaa", b = "bbbbb", d = "ddddd";
  // Each get has its own row, so the cursor's row alone tells which one is active. The fields are
  // five wide, so "xxxxx" fills exactly one.
  std::vector<Get> gets{{3, kColumn, "", &a, nullptr, std::nullopt},
                        {5, kColumn, "", &b, nullptr, std::nullopt},
                        {7, kColumn, "", &d, nullptr, std::nullopt}};
  const std::optional<ReadResult> result = Run(gets, c.keys);
  // Stops here on a mismatch, since the next lines dereference lastKey whenever the read has
  // ended.
  ASSERT_EQ(result.has_value(), c.lastKey.has_value());
  if (result) {
    EXPECT_EQ(result->lastKey, *c.lastKey);
    return;
  }
  EXPECT_EQ(Last().cursorRow, c.row);
  EXPECT_EQ(Last().cursorColumn - kColumn, c.cursor);
}

// Arrow keys never end the read: three Downs go from row 3 to 5 to 7 and stay there, whereas a
// third Enter ends it. Up on the first get stays too, but takes the cursor from 2 back to 0.
// Ctrl-End is reported as kCtrlW, so a caller sees one code for both keys.
INSTANTIATE_TEST_SUITE_P(
    Table, MoveTest,
    testing::Values(
        MoveCase{"StartsOnTheFirst", {}, std::nullopt, 3, 0},
        MoveCase{"UpOnTheFirstStaysAndGoesToItsStart",
                 {kRightKey, kRightKey, kUpKey},
                 std::nullopt,
                 3,
                 0},
        MoveCase{"Down", {kDownKey}, std::nullopt, 5, 0},
        MoveCase{"DownOnTheLastStays", {kDownKey, kDownKey, kDownKey}, std::nullopt, 7, 0},
        MoveCase{"Up", {kDownKey, kDownKey, kUpKey}, std::nullopt, 5, 0},
        MoveCase{"EnterGoesToTheNext", {kEnterKey}, std::nullopt, 5, 0},
        MoveCase{"TabAndShiftTab", {kTab, kTab, kShiftTabKey}, std::nullopt, 5, 0},
        MoveCase{"CtrlHomeGoesToTheFirst", {kDownKey, kDownKey, kCtrlHomeKey}, std::nullopt, 3, 0},
        MoveCase{"LeftNeverLeavesTheGet", {kDownKey, kLeftKey}, std::nullopt, 5, 0},
        MoveCase{"RightNeverLeavesTheGet", {kEndKey, kEndKey, kRightKey}, std::nullopt, 3, 4},
        MoveCase{"FillingAGetMovesOn", {"xxxxx"}, std::nullopt, 5, 0},
        MoveCase{"EnterOnTheLastEnds", {kEnterKey, kEnterKey, kEnterKey}, code::kEnter, 0, 0},
        MoveCase{"FillingTheLastGetEnds", {kDownKey, kDownKey, "xxxxx"}, code::kEnter, 0, 0},
        MoveCase{"PgDn", {kPgDnKey}, code::kPgDn, 0, 0},
        MoveCase{"PgUp", {kDownKey, kPgUpKey}, code::kPgUp, 0, 0},
        MoveCase{"CtrlW", {kCtrlW}, code::kCtrlW, 0, 0},
        MoveCase{"CtrlEndIsCtrlW", {kCtrlEndKey}, code::kCtrlW, 0, 0},
        MoveCase{"Esc", {kDownKey, kEscKey}, code::kEsc, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Two of the gets have been changed and left when Esc comes, and the third is still being edited.
// Putting back only the active one would leave "xxaaa" and "yybbb" behind.
TEST_F(ReadTest, EscPutsBackEveryFieldOfTheRead) {
  std::string a = "aaaaa", b = "bbbbb";
  double n = 5;
  std::vector<Get> gets{{3, kColumn, "", &a, nullptr, std::nullopt},
                        {5, kColumn, "", &b, nullptr, std::nullopt},
                        {7, kColumn, "99.999", nullptr, &n, std::nullopt}};
  const auto result = Run(gets, {"xx", kDownKey, "yy", kDownKey, "7", kEscKey});
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(result->escaped());
  EXPECT_EQ(a, "aaaaa");
  EXPECT_EQ(b, "bbbbb");
  EXPECT_EQ(n, 5);
  // The screen must go back together with the variables, or the fields would still show the
  // abandoned input.
  EXPECT_EQ(console_.RowText(3).substr(kColumn, 5), "aaaaa");
  EXPECT_EQ(console_.RowText(5).substr(kColumn, 5), "bbbbb");
  EXPECT_EQ(console_.RowText(7).substr(kColumn, 6), " 5.000");
}

// Lower case under "@!" shows in capitals; Ctrl-U gives back the text as it
// was, not as it was shown.
TEST_F(ReadTest, CtrlUGivesBackTextThePictureWouldChange) {
  std::string text = "lower     ";
  std::vector<Get> gets{{3, kColumn, "@!", &text, nullptr, std::nullopt}};
  // The x makes a real change first; otherwise Ctrl-U would have nothing to undo.
  const auto result = Run(gets, {"x", kCtrlU, kEnterKey});
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(text, "lower     ");
  EXPECT_EQ(console_.RowText(3).substr(kColumn, 10), "LOWER     ");
}

// The counterpart of the Esc test, with the same script up to its last key. The 7 is still in the
// active field when the ending key arrives, so that key has to store it without the cursor moving
// on first.
TEST_F(ReadTest, EndingKeysKeepEveryField) {
  for (int key : {kPgDnKey, kPgUpKey, kCtrlW}) {
    std::string a = "aaaaa", b = "bbbbb";
    double n = 5;
    std::vector<Get> gets{{3, kColumn, "", &a, nullptr, std::nullopt},
                          {5, kColumn, "", &b, nullptr, std::nullopt},
                          {7, kColumn, "99.999", nullptr, &n, std::nullopt}};
    const auto result = Run(gets, {"xx", kDownKey, "yy", kDownKey, "7", key});
    ASSERT_TRUE(result.has_value()) << key;
    EXPECT_EQ(a, "xxaaa") << key;
    EXPECT_EQ(b, "yybbb") << key;
    EXPECT_EQ(n, 7) << key;
    EXPECT_EQ(console_.RowText(7).substr(kColumn, 6), " 7.000") << key;
  }
}

TEST_F(ReadTest, OneCharacterGetsTakeOneKeyEach) {
  double first = 0, second = 0;
  std::vector<Get> gets{{3, kColumn, "@Z 9", nullptr, &first, std::nullopt},
                        {5, kColumn, "@Z 9", nullptr, &second, std::nullopt}};
  const auto result = Run(gets, {"1", "2"});
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->lastKey, code::kEnter);
  // After one key the cursor is already on the second get; no Enter was needed.
  EXPECT_EQ(seen_.at(1).cursorRow, 5);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
}

TEST_F(ReadTest, GetsAreDrawnInBlackOnGreyWithTheCursorAtTheEditPosition) {
  std::string a = "abc", b = "xyz";
  double n = 0;
  // Puts the cells around the fields in a known colour, as the loop below checks them as well.
  screen_.ClearScreen();
  std::vector<Get> gets{{3, kColumn, "", &a, nullptr, std::nullopt},
                        {5, kColumn, "", &b, nullptr, std::nullopt},
                        {7, kColumn, "@Z 9999999", nullptr, &n, std::nullopt}};
  Run(gets, {kRightKey, kRightKey});
  const ScreenMemory& s = Last();
  for (auto [row, width] : {std::pair{3, 3}, {5, 3}, {7, 7}}) {
    // Goes one column beyond the field on both sides, to catch a get drawn too wide or starting
    // too early.
    for (int c = kColumn - 1; c <= kColumn + width; ++c) {
      const bool inField = c >= kColumn && c < kColumn + width;
      EXPECT_EQ(s.At(c, row).attribute, inField ? colour::kNW : colour::kWN) << row << "," << c;
    }
  }
  EXPECT_EQ(TextAt(s, 7, kColumn, 7), "       ");  // "@Z": zero is blank when not active
  EXPECT_EQ(s.cursorRow, 3);
  EXPECT_EQ(s.cursorColumn, kColumn + 2);
}

TEST_F(ReadTest, InsertModeShowsOnRowZeroAndCarriesIntoTheNextRead) {
  std::string a = "abcdef    ";
  std::vector<Get> gets{{kRow, kColumn, "", &a, nullptr, std::nullopt}};
  // Fills columns 58 to 62 with marks to show how much the insert marker covers: only the last
  // three, 60 to 62.
  screen_.Say(0, 58, "#####", colour::kWN);
  ASSERT_TRUE(Run(gets, {kInsKey, kEnterKey}).has_value());
  EXPECT_EQ(TextAt(seen_.at(1), 0, 58, 5), "##Ins");
  EXPECT_TRUE(screen_.InsertMode());

  // Makes seen_[0] the first screen of the second read, which must show the marker before any key
  // is pressed.
  seen_.clear();
  // Insert mode is still on from the read before, so X pushes the text right and gives "Xabcdef
  // ". Ins then switches it off, and Y overwrites the a.
  ASSERT_FALSE(Run(gets, {"X", kInsKey, "Y"}).has_value());
  EXPECT_EQ(TextAt(seen_.at(0), 0, 58, 5), "##Ins");
  EXPECT_EQ(TextAt(seen_.at(1), kRow, kColumn, 10), "Xabcdef   ");
  // Switching off blanks the three columns; the marks that stood under the marker do not come
  // back.
  EXPECT_EQ(TextAt(Last(), 0, 58, 5), "##   ");
  EXPECT_EQ(TextAt(Last(), kRow, kColumn, 10), "XYbcdef   ");
  EXPECT_FALSE(screen_.InsertMode());
}

// --- Ranges ----------------------------------------------------------------

constexpr Range kFormRange{0.001, 99.999};

TEST_F(ReadTest, ChangedValueOutOfRangeKeepsTheUserInTheGet) {
  double n = 5;
  std::vector<Get> gets{{kRow, kColumn, "99.999", nullptr, &n, kFormRange}};
  // Dots over the whole row show which columns the message takes, and whether the old contents
  // return when it goes.
  screen_.Say(0, 0, std::string(80, '.'), colour::kWN);
  const std::string before = Row0(console_.Screen());
  // Five keys: "-5" is two, the first Enter is the third and is refused because -5 lies below
  // 0.001, 7 is the fourth and the last Enter ends the read.
  const auto result = Run(gets, {"-5", kEnterKey, "7", kEnterKey});
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(n, 7);
  // seen_[3]: after Enter refused the value; seen_[4]: after the 7.
  const std::string message = "Range: 0.001 - 99.999";
  // The message is 21 characters long and right aligned, so it starts at column 59 and the dots
  // before it stay.
  EXPECT_EQ(Row0(seen_.at(3)), before.substr(0, 80 - message.size()) + message);
  EXPECT_EQ(seen_.at(3).cursorRow, kRow);
  EXPECT_EQ(seen_.at(3).cursorColumn, kColumn);
  EXPECT_EQ(Row0(seen_.at(4)), before);  // the next key cleared it, then went into the field
  // A refused value starts the get afresh: the 7 clears the field, as a first digit does, and is
  // not written over the old "-5".
  EXPECT_EQ(TextAt(seen_.at(4), kRow, kColumn, 6), "7 .   ");
}

TEST_F(ReadTest, LeavingUpOrDownIsCheckedToo) {
  double first = 5, second = 5;
  std::vector<Get> gets{{3, kColumn, "99.999", nullptr, &first, kFormRange},
                        {5, kColumn, "99.999", nullptr, &second, kFormRange}};
  // Typing 0 changes the value to one below the range, so Down must leave the cursor on row 3 with
  // the message up.
  ASSERT_FALSE(Run(gets, {"0", kDownKey}).has_value());
  EXPECT_EQ(Last().cursorRow, 3);
  EXPECT_NE(Row0(Last()).find("Range: 0.001 - 99.999"), std::string::npos);
}

TEST_F(ReadTest, UnchangedValueOutOfRangeIsCaughtWhenTheReadEnds) {
  double n = 0;
  std::vector<Get> gets{{kRow, kColumn, "99.999", nullptr, &n, kFormRange}};
  // Nothing is typed before the first Enter, so the 0 the variable came with is what gets refused.
  // The 5 then makes the second Enter end the read.
  const auto result = Run(gets, {kEnterKey, "5", kEnterKey});
  ASSERT_TRUE(result.has_value());
  EXPECT_NE(Row0(seen_.at(1)).find("Range: 0.001 - 99.999"), std::string::npos);
  EXPECT_EQ(n, 5);
}

TEST_F(ReadTest, GetsNeverVisitedAreCheckedWhenTheReadEnds) {
  std::string name = "abc";
  double n = 0;
  std::vector<Get> gets{{3, kColumn, "", &name, nullptr, std::nullopt},
                        {5, kColumn, "99.999", nullptr, &n, kFormRange}};
  // The first Ctrl-W is given on the name, yet the 0 in the get below it stops the read from
  // ending. That key is used up: after the 2, Ctrl-W has to be pressed again.
  const auto result = Run(gets, {kCtrlW, "2", kCtrlW});
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->lastKey, code::kCtrlW);
  EXPECT_EQ(seen_.at(1).cursorRow, 5);  // taken to the failing get
  EXPECT_NE(Row0(seen_.at(1)).find("Range:"), std::string::npos);
  EXPECT_EQ(n, 2);
}

TEST_F(ReadTest, EscSkipsTheRangeAndPutsTheValueBack) {
  double n = 5;
  std::vector<Get> gets{{kRow, kColumn, "99.999", nullptr, &n, kFormRange}};
  // The first Enter is refused and leaves -5 in the field. Esc must still get out, or a user with
  // no valid value to give would be held in the read.
  const auto result = Run(gets, {"-5", kEnterKey, kEscKey});
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(result->escaped());
  EXPECT_EQ(n, 5);
}

TEST_F(ReadTest, RangeMessageTakesTheTemplatesDecimals) {
  double n = 0;
  std::vector<Get> gets{{kRow, kColumn, "@Z 9", nullptr, &n, Range{1, 5}}};
  // The field has one position, so the 7 fills it and is checked at once, as if Enter had
  // followed. It is above 5 and refused; the 3 is accepted the same way.
  const auto result = Run(gets, {"7", "3"});
  ASSERT_TRUE(result.has_value());
  // The limits are written without decimals because "9" has none. The text is 12 characters long
  // and so starts at column 68.
  EXPECT_EQ(Row0(seen_.at(1)).substr(68), "Range: 1 - 5");
  EXPECT_EQ(n, 3);
}

// --- How a get shows when it is not being edited ------------------------------

struct ShowCase {
  const char* name;
  const char* picture;
  // When set, the case is a character get and number is ignored; nullopt makes it a numeric get.
  std::optional<std::string> text;
  double number;
  const char* shown;
};

class FormatGetTest : public testing::TestWithParam<ShowCase> {};

TEST_P(FormatGetTest, Shows) {
  const ShowCase& c = GetParam();
  std::string text = c.text.value_or("");
  double number = c.number;
  // Both locals exist in each case, but only the one that fits gets its address passed on.
  Get get{0, 0, c.picture, c.text ? &text : nullptr, c.text ? nullptr : &number, std::nullopt};
  EXPECT_EQ(FormatGet(get), c.shown);
}

// A number that does not fit fills the digit positions with asterisks and keeps the point; the
// minus sign needs a position too, so -50 is too wide for "99.999" while -5 fits. A comma with no
// digit to its left turns blank. In the literals case the picture covers the first and last
// characters of "x12y ", and the y stays although a digit position would refuse it when typed.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatGetTest,
    testing::Values(ShowCase{"Five", "99.999", std::nullopt, 5, " 5.000"},
                    ShowCase{"Smallest", "99.999", std::nullopt, 0.001, " 0.001"},
                    ShowCase{"TooLarge", "99.999", std::nullopt, 123.4, "**.***"},
                    ShowCase{"Negative", "99.999", std::nullopt, -5, "-5.000"},
                    ShowCase{"NegativeTooLarge", "99.999", std::nullopt, -50, "**.***"},
                    ShowCase{"Rounded", "99.999", std::nullopt, 1.23456, " 1.235"},
                    ShowCase{"ZeroBlank", "@Z 99.999", std::nullopt, 0, "      "},
                    ShowCase{"ZeroShown", "99.999", std::nullopt, 0, " 0.000"},
                    ShowCase{"Integer", "9999999", std::nullopt, 42, "     42"},
                    ShowCase{"ThousandsComma", "9,999", std::nullopt, 1234, "1,234"},
                    ShowCase{"CommaWithoutDigitsLeft", "9,999", std::nullopt, 5, "    5"},
                    ShowCase{"Capitals", "@!", "ab c", 0, "AB C"},
                    ShowCase{"FirstCapital", "!XXX", "abcd", 0, "Abcd"},
                    ShowCase{"Literals", "(999)", "x12y ", 0, "(12y)"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Say and frames ------------------------------------------------------------

TEST_F(ReadTest, SayIsCutAtTheScreenEdge) {
  screen_.ClearScreen();
  // Only columns 77 to 79 are left for the six characters. The rest must be dropped and not
  // wrapped into row 3.
  screen_.Say(2, 77, "abcdef", colour::kGRplusN);
  EXPECT_EQ(console_.RowText(2).substr(77), "abc");
  EXPECT_EQ(console_.RowText(3).substr(0, 3), "   ");
  EXPECT_EQ(console_.Screen().At(79, 2).attribute, colour::kGRplusN);
  screen_.Say(25, 0, "x", colour::kWN);  // below the screen: nothing
  // The two calls off the screen have no expectation after them; they only have to return.
  screen_.Say(-1, 0, "x", colour::kWN);
}

TEST_F(ReadTest, FramesHaveTheirCornersAndLeaveTheInsideAlone) {
  screen_.ClearScreen();
  // Written before the frame is drawn around it, so that a frame that filled its inside would wipe
  // it out.
  screen_.Say(2, 2, "in", colour::kNW);
  // The arguments are top, left, bottom and right, all inclusive: this double frame covers rows 1
  // to 3 and columns 1 to 4. The single one below is two rows high and so has corners and edges
  // but no sides.
  screen_.Frame(1, 1, 3, 4, true, colour::kWN);
  screen_.Frame(5, 1, 6, 3, false, colour::kWN);
  EXPECT_EQ(console_.RowText(1).substr(1, 4), "\xC9\xCD\xCD\xBB");
  // The hex escape ends at the i, which is not a hex digit. A word starting with a letter from a
  // to f would have to be split off into its own literal.
  EXPECT_EQ(console_.RowText(2).substr(1, 4), "\xBAin\xBA");
  EXPECT_EQ(console_.RowText(3).substr(1, 4), "\xC8\xCD\xCD\xBC");
  EXPECT_EQ(console_.RowText(5).substr(1, 3), "\xDA\xC4\xBF");
  EXPECT_EQ(console_.RowText(6).substr(1, 3), "\xC0\xC4\xD9");
  // The text inside keeps its colour as well; the frame was drawn in kWN.
  EXPECT_EQ(console_.Screen().At(2, 2).attribute, colour::kNW);
}

}  // namespace
}  // namespace tq::entry
