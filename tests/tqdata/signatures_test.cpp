// The signatures database as whole sessions: screen 1 and the two layouts of
// screen 2 against golden grids, the type check, the key of type and name,
// the layout following the record's type, and the deletion confirmation.
#include <gtest/gtest.h>

#include <algorithm>

#include "tqdata_harness.h"

namespace tq::tqdata::testing {
namespace {

// Screen attributes in the PC text mode layout, background in the high four bits and foreground in
// the low four: 0x70 is 0x07 with the two swapped, and 0x04 is red on black.
constexpr uint8_t kWN = 0x07;
constexpr uint8_t kNW = 0x70;
constexpr uint8_t kRN = 0x04;

// Positions in RecordValues::text. They have to agree with the order in which Sig hands the fields
// to Values: name, type, then the signature lines.
constexpr size_t kName = 0;
constexpr size_t kType = 1;
constexpr size_t kLine1 = 2;

// Builds one record. The lines go in by position after name and type, so a line left blank in the
// middle has to be passed as "": Cole's "Mary Cole" is the third line because an empty second one
// stands before it.
RecordValues Sig(const std::string& name, const std::string& type,
                 const std::vector<std::string>& lines = {}) {
  std::vector<std::string> fields = {name, type};
  fields.insert(fields.end(), lines.begin(), lines.end());
  return Values(db::kSignatures, fields);
}

// Stored in neither type nor name order; the index lists Cole, Zed (letters),
// then Adams, Baker (pleadings).
std::vector<RecordValues> FourSignatures() {
  // The position here is the record number the tests expect: Baker 1, Zed 2, Adams 3, Cole 4. By
  // type and name the records are visited as 4, 2, 3, 1. Reordering or adding a record changes the
  // expected numbers, moves and grids below.
  return {Sig("Baker, Bob", "P", {"BOB BAKER", "Attorney for Defendant"}),
          Sig("Zed, Ann", "L", {"Sincerely,", "Ann Zed"}),
          Sig("Adams, John", "P", {"JOHN ADAMS", "Attorney(s) for Plaintiff"}),
          Sig("Cole, Mary", "L", {"Very truly yours,", "", "Mary Cole"})};
}

// Reduces each record to its type, a blank and the trimmed name, with "*" appended when it is
// marked for deletion, as in "L Cole, Mary*". The order of the input is kept, so a comparison also
// checks the order in which the table stores its records.
std::vector<std::string> Keys(const std::vector<RecordValues>& records) {
  std::vector<std::string> out;
  for (const RecordValues& r : records)
    out.push_back(r.text[kType] + " " + Trim(r.text[kName]) + (r.deleted ? "*" : ""));
  return out;
}

// ---------------------------------------------------------------------------
// Golden grids.

struct GoldenCase {
  std::string name;
  std::string before;  // keys up to the screen compared
  // Must bring the session to its end from the compared screen: F leaves the loop or the add
  // prompt, then one 0 leaves the signatures menu and another the main menu.
  std::string after;   // the rest; the screen is the one at its first key
};

class SignaturesGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(SignaturesGolden, MatchTheGrid) {
  const GoldenCase& c = GetParam();
  Office office;
  office.CreateAllTables();
  office.CreateTable(db::kSignatures, FourSignatures());
  office.Run(c.before + c.after);
  // Reads count from 0, so the number of keys in `before` is the index of the read that awaits the
  // first key of `after`. Script counts a braced name as one key: "52{PgDn}" is three keys, and
  // the grid is compared at read 3.
  ExpectGolden(office.AtRead(Script(c.before).size()), c.name);
}

INSTANTIATE_TEST_SUITE_P(Tqdata, SignaturesGolden,
                         ::testing::Values(GoldenCase{"signatures_menu", "5", "00"},
                                           GoldenCase{"signature_screen1", "52", "F00"},
                                           GoldenCase{"signature_letter", "52{PgDn}", "F00"},
                                           GoldenCase{"signature_pleading", "52NN{PgDn}", "F00"},
                                           GoldenCase{"signature_invalid_type", "51Smith{Enter}X",
                                                      "L{CtrlW}F00"}),
                         [](const auto& info) { return info.param.name; });

TEST(SignaturesColours, ScreenNoteInRedFieldsAndPaperInBlackOnWhite) {
  Office office;
  office.CreateAllTables();
  office.CreateTable(db::kSignatures, FourSignatures());
  // Read 2 awaits PgDn on screen 1 of Cole, read 3 the first N on her letter layout, read 4 the
  // second N on Zed's, and read 5 the F on Adams's pleading layout. A key added before any of
  // these shifts the AtRead indexes below.
  office.Run(
      "52{PgDn}NN"
      "F00");
  const ScreenMemory& one = office.AtRead(2);
  // The note is a box over rows 19 to 21 and columns 29 to 51. Its top and bottom edges are
  // checked in full; in row 20 only the two sides and the 13 cells from column 34 are.
  for (int column = 29; column <= 51; ++column) {
    EXPECT_EQ(AttributeAt(one, 19, column), kRN) << column;
    EXPECT_EQ(AttributeAt(one, 21, column), kRN) << column;
  }
  EXPECT_EQ(AttributeAt(one, 20, 29), kRN);
  EXPECT_EQ(AttributeAt(one, 20, 51), kRN);
  for (int column = 34; column < 34 + 13; ++column) EXPECT_EQ(AttributeAt(one, 20, column), kRN);
  EXPECT_EQ(AttributeAt(one, 6, 15), kWN);   // name frame
  EXPECT_EQ(AttributeAt(one, 16, 28), kWN);  // the type prompt
  EXPECT_EQ(AttributeAt(one, 8, 36), kNW);   // name, first position
  EXPECT_EQ(AttributeAt(one, 8, 60), kNW);   // and last
  // Column 61 is the first past the field, which pins the name's width at 25 columns, 36 to 60.
  EXPECT_EQ(AttributeAt(one, 8, 61), kWN);
  EXPECT_EQ(AttributeAt(one, 16, 51), kNW);  // type
  const ScreenMemory& letter = office.AtRead(3);
  for (int row = 4; row <= 6; ++row)
    for (int column = 1; column <= 77; ++column)
      ASSERT_EQ(AttributeAt(letter, row, column), kNW) << row << "," << column;
  // Row 7 is checked only up to column 49, since column 50 is where the instruction frame is found
  // at row 10.
  for (int column = 1; column <= 49; ++column) EXPECT_EQ(AttributeAt(letter, 7, column), kNW);
  EXPECT_EQ(AttributeAt(letter, 10, 50), kWN);  // instruction frame
  EXPECT_EQ(AttributeAt(letter, 11, 51), kWN);  // and its lines
  EXPECT_EQ(AttributeAt(letter, 20, 1), kNW);
  EXPECT_EQ(AttributeAt(letter, 20, 77), kNW);
  EXPECT_EQ(AttributeAt(letter, 2, 9), kWN);  // title
  const ScreenMemory& pleading = office.AtRead(5);
  // An assertion, not an expectation: if read 5 were another screen, the colour checks after it
  // would be measuring the wrong layout.
  ASSERT_EQ(Trim(Row(pleading, 2).substr(9, 27)), "* PLEADING SIGNATURE FORM *");
  for (int column = 1; column <= 77; ++column) EXPECT_EQ(AttributeAt(pleading, 4, column), kNW);
  // Columns 35 to 74 are the 40 positions that MoveSignatures reads for this line in a pleading.
  EXPECT_EQ(AttributeAt(pleading, 8, 35), kNW);  // Sline1
  EXPECT_EQ(AttributeAt(pleading, 8, 74), kNW);
  EXPECT_EQ(AttributeAt(pleading, 21, 76), kNW);
  EXPECT_EQ(AttributeAt(pleading, 10, 0), kWN);  // instruction frame
  EXPECT_EQ(AttributeAt(pleading, 11, 1), kWN);
  EXPECT_EQ(AttributeAt(pleading, 18, 1), kNW);  // the margin below the frame
}

// ---------------------------------------------------------------------------
// Adding: the type check and the key of type and name.

struct AddCase {
  std::string name;
  std::vector<RecordValues> existing;
  std::string keys;  // from the signatures menu's 1 to the add prompt's F
  // The whole table after the session, in the form Keys gives and in stored order, including the
  // records that were there before.
  std::vector<std::string> expected;
  // Text that must have appeared at some point in the session; empty where no message is checked.
  std::string message;
};

class AddSignatures : public ::testing::TestWithParam<AddCase> {};

TEST_P(AddSignatures, AppendsOnlyAcceptedSignatures) {
  const AddCase& c = GetParam();
  Office office;
  office.CreateAllTables();
  office.CreateTable(db::kSignatures, c.existing);
  office.Run("5" + c.keys + "00");
  EXPECT_EQ(Keys(office.Records(db::kSignatures)), c.expected);
  if (!c.message.empty()) {
    EXPECT_TRUE(Shown(office, c.message)) << c.message;
  }
  // Adding marks no record, so leaving the database must not bring up the deletion question.
  EXPECT_FALSE(Shown(office, "OK to permanently delete"));
}

const char kDuplicate[] = "DUPLICATE KEY encountered.  Record cannot be appended.";
const char kInvalid[] = "INVALID DATA.  Please re-enter either P or L.";

// Duplicates are looked for both among the records typed in this run and in the table. In
// SameNameOncePerType the third entry repeats the first and is refused, leaving two records; in
// DuplicateOfTheDatabase the typed L meets the stored one, while P under the same name is
// accepted. In NameWithTilde, {^Y} erases the refused name before it is retyped; P is typed once,
// before the correction, and still reaches the record.
INSTANTIATE_TEST_SUITE_P(
    Tqdata, AddSignatures,
    ::testing::Values(
        AddCase{"SameNameOncePerType",
                {},
                "1Smith, John{Enter}P{CtrlW}A"
                "Smith, John{Enter}L{CtrlW}A"
                "Smith, John{Enter}P{CtrlW}F",
                {"P Smith, John", "L Smith, John"},
                kDuplicate},
        AddCase{"DuplicateOfTheDatabase",
                {Sig("Smith, John", "L")},
                "1Smith, John{Enter}L{CtrlW}A"
                "Smith, John{Enter}P{CtrlW}F",
                {"L Smith, John", "P Smith, John"},
                kDuplicate},
        AddCase{"LowerCaseP", {}, "1smith{Enter}p{CtrlW}F", {"P Smith"}, ""},
        AddCase{"LowerCaseL", {}, "1smith{Enter}l{CtrlW}F", {"L Smith"}, ""},
        // Another letter, and a blank, are asked for again until P or L.
        AddCase{"OtherLetter",
                {},
                "1Smith{Enter}X"
                "L{CtrlW}F",
                {"L Smith"},
                kInvalid},
        AddCase{"BlankThenOtherLetter",
                {},
                "1Smith{CtrlW}"
                "N"
                "p{CtrlW}F",
                {"P Smith"},
                kInvalid},
        AddCase{"NameWithTilde",
                {},
                "1Sm~ith{Enter}P"
                "{^Y}Smith{Enter}{CtrlW}F",
                {"P Smith"},
                "A name cannot hold '~'"},
        AddCase{
            "BlankName", {}, "1{Enter}P{CtrlW}F", {}, "Cannot add record with a blank key field."}),
    [](const auto& info) { return info.param.name; });

TEST(AddSignatures, HintsOfTheTwoScreens) {
  Office office;
  office.CreateAllTables();
  office.Run("51Smith{Enter}P{CtrlW}F00");
  EXPECT_EQ(Trim(Row(office.AtRead(2), 23)), "Press {Ctrl-W} to Exit first of two screens");
  // The seven keys after read 2 are the five letters of Smith, Enter and P. Typing P fills the
  // last field of screen 1 and moves on to screen 2 without a further key, so read 9 already
  // awaits the Ctrl-W there.
  const ScreenMemory& two = office.AtRead(2 + 7);  // the Ctrl-W on screen 2
  EXPECT_EQ(Trim(Row(two, 23)), "Press {Ctrl-W} to Exit this record");
  EXPECT_EQ(Trim(Row(two, 2).substr(9, 27)), "* PLEADING SIGNATURE FORM *");
}

// ---------------------------------------------------------------------------
// Screen 2 follows the record's type.

TEST(EditSignatures, TypeChangedFromPToLShowsTheLetterLayout) {
  Office office;
  office.CreateAllTables();
  office.CreateTable(db::kSignatures, {Sig("Adams, John", "P", {"JOHN ADAMS"})});
  // Enter keeps the name, and L overwrites the P and completes screen 1. With 5, 2 and E before
  // them, the Ctrl-W is read 5.
  office.Run(
      "52E{Enter}L"
      "{CtrlW}F00");
  const ScreenMemory& two = office.AtRead(5);  // the Ctrl-W on screen 2
  EXPECT_EQ(Trim(Row(two, 2).substr(9, 27)), "* LETTER SIGNATURE FORM *");
  // The line's text survives the change of type and only its place moves: row 7, column 10 in a
  // letter, row 8, column 35 in a pleading.
  EXPECT_EQ(Trim(Row(two, 7).substr(10, 40)), "JOHN ADAMS");
  EXPECT_EQ(Row(two, 8).substr(35, 10), std::string(10, ' ')) << "nothing at the pleading place";
  EXPECT_EQ(Keys(office.Records(db::kSignatures)), std::vector<std::string>{"L Adams, John"});
}

struct MoveCase {
  std::string name;
  std::string keys;  // in the edit/view loop
  std::string title;
  std::string line1;  // Sline1 where the layout places it
  // The record number as the status line shows it, in six digits. It is the position in the table,
  // not in the index: Cole comes first in the index but is "000004".
  std::string record;
};

class MoveSignatures : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MoveSignatures, ScreenTwoInTheLayoutOfTheNewRecord) {
  const MoveCase& c = GetParam();
  Office office;
  office.CreateAllTables();
  office.CreateTable(db::kSignatures, FourSignatures());
  office.Run("52" + c.keys + "F00");
  // The last screen with the loop's prompt is the one left by the final move, before F, so the
  // number of keys in a case need not be counted.
  const ScreenMemory* s = LastWith(office, 24, "EDIT/VIEW");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Trim(Row(*s, 2).substr(9, 27)), c.title);
  // Index 2 is the first letter after "* " in the title: L for a letter, P for a pleading. It
  // selects where Sline1 is looked for.
  const bool letter = c.title[2] == 'L';
  EXPECT_EQ(Trim(Row(*s, letter ? 7 : 8).substr(letter ? 10 : 35, 40)), c.line1);
  EXPECT_EQ(Row(*s, 0).substr(0, 14), "Record: " + c.record);
  EXPECT_EQ(Trim(Row(*s, 2).substr(46, 13)), "Screen 2 of 2");
}

const char kLetter[] = "* LETTER SIGNATURE FORM *";
const char kPleading[] = "* PLEADING SIGNATURE FORM *";

// Expected records follow the index order 4, 2, 3, 1. NextOntoPleading goes from 4 over 2 to 3,
// and PreviousOntoLetter from 3 back to 2. NextPastTheEnd is already on 1 after three N's, and the
// fourth leaves it there. GotoRecord takes the number in the table, so 3 is Adams.
INSTANTIATE_TEST_SUITE_P(
    Tqdata, MoveSignatures,
    ::testing::Values(MoveCase{"Letter", "{PgDn}", kLetter, "Very truly yours,", "000004"},
                      MoveCase{"NextSameType", "{PgDn}N", kLetter, "Sincerely,", "000002"},
                      MoveCase{"NextOntoPleading", "{PgDn}NN", kPleading, "JOHN ADAMS", "000003"},
                      MoveCase{"PreviousOntoLetter", "NN{PgDn}P", kLetter, "Sincerely,", "000002"},
                      MoveCase{"NextPastTheEnd", "NNN{PgDn}N", kPleading, "BOB BAKER", "000001"},
                      MoveCase{"GotoBottom", "{PgDn}GB", kPleading, "BOB BAKER", "000001"},
                      MoveCase{"GotoTop", "NNN{PgDn}GT", kLetter, "Very truly yours,", "000004"},
                      MoveCase{"GotoRecord", "{PgDn}GR3{Enter}", kPleading, "JOHN ADAMS",
                               "000003"}),
    [](const auto& info) { return info.param.name; });

TEST(EditSignatures, RecordsInTypeThenNameOrder) {
  Office office;
  office.CreateAllTables();
  office.CreateTable(db::kSignatures, FourSignatures());
  office.Run("52NNNNF00");
  std::vector<std::string> names;
  // Reads 2 to 5 await the four N's and read 6 the F. The fourth N finds no further record, so
  // Baker appears twice and the end-of-file message stands on the last screen.
  for (size_t read = 2; read <= 6; ++read)
    names.push_back(Trim(Row(office.AtRead(read), 8).substr(36, 25)));
  EXPECT_EQ(names, (std::vector<std::string>{"Cole, Mary", "Zed, Ann", "Adams, John", "Baker, Bob",
                                             "Baker, Bob"}));
  EXPECT_EQ(Row(office.AtRead(6), 23).substr(0, 23), "END-OF-FILE encountered");
}

// ---------------------------------------------------------------------------
// The deletion confirmation.

struct ConfirmCase {
  std::string name;
  // F leaves the loop and brings up the question; the Y or N after it is the answer.
  std::string keys;  // in the edit/view loop, then the answer
  // The leading blanks belong to the comparison, so this has to match the indentation on the
  // screen as well as the text.
  std::string nameLine;
  std::string typeLine;
  std::vector<std::string> left;
};

class ConfirmSignatures : public ::testing::TestWithParam<ConfirmCase> {};

TEST_P(ConfirmSignatures, NameAndTypeOfTheMarkedRecord) {
  const ConfirmCase& c = GetParam();
  Office office;
  office.CreateAllTables();
  office.CreateTable(db::kSignatures, FourSignatures());
  office.Run("52" + c.keys + "00");
  const ScreenMemory* s = LastWith(office, 23, "OK to permanently delete this record? (y/n)");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Trim(Row(*s, 18)), "The following signature is marked for deletion:");
  EXPECT_EQ(Trim(Row(*s, 20)), c.nameLine);
  EXPECT_EQ(Trim(Row(*s, 21)), c.typeLine);
  EXPECT_EQ(Keys(office.Records(db::kSignatures)), c.left);
}

// With N the table keeps its stored order and Cole her mark. With Y the marked Adams is gone and
// the rest are rewritten in index order, so Cole, stored last before, now comes first and Baker
// last.
INSTANTIATE_TEST_SUITE_P(
    Tqdata, ConfirmSignatures,
    ::testing::Values(ConfirmCase{"LetterKept",
                                  "{Del}FN",
                                  "     Name: Cole, Mary",
                                  "     Type: Letter",
                                  {"P Baker, Bob", "L Zed, Ann", "P Adams, John", "L Cole, Mary*"}},
                      // The pack re-sorts by type and name.
                      ConfirmCase{"PleadingRemoved",
                                  "NN{Del}FY",
                                  "     Name: Adams, John",
                                  "     Type: Pleading",
                                  {"L Cole, Mary", "L Zed, Ann", "P Baker, Bob"}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tq::tqdata::testing
