// The forms database as whole sessions: its screens against golden grids,
// adding with the form-number and file-name tests, retrieve and locate in the
// edit/view loop, the isolate query and the browse list.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tqdata_harness.h"

namespace tq::tqdata::testing {
namespace {

constexpr uint8_t kWN = 0x07;
constexpr uint8_t kNW = 0x70;
constexpr uint8_t kGRplusN = 0x0E;

constexpr int kListTop = 2;
constexpr int kListBottom = 20;

// Fields in the order of the table: number, description, comments, file, signature.
RecordValues Form(const std::string& number, const std::string& description,
                  const std::string& file = "FORM.WP", const std::string& sig = "N",
                  const std::string& comments = "") {
  return Values(db::kForms, {number, description, comments, file, sig});
}

const ScreenMemory& LastBrowse(const Office& office) {
  const ScreenMemory* s = LastWith(office, 22, "BROWSE:");
  EXPECT_NE(s, nullptr) << "no browse prompt was shown";
  return s ? *s : office.Now();
}

// The form numbers of the browse list, top to bottom (pane 1).
std::vector<std::string> Listed(const ScreenMemory& screen) {
  std::vector<std::string> out;
  for (int row = kListTop; row <= kListBottom; ++row) {
    const std::string text = Row(screen, row);
    if (text[0] < '0' || text[0] > '9') continue;
    const std::string number = Trim(text.substr(53, 6));
    out.push_back(number.substr(number.find_first_not_of(' ')));
  }
  return out;
}

// The list row that is highlighted, or -1.
int Highlighted(const ScreenMemory& screen) {
  for (int row = kListTop; row <= kListBottom; ++row)
    if (AttributeAt(screen, row, 9) == kNW) return row;
  return -1;
}

std::vector<std::string> Numbers(const std::vector<RecordValues>& records) {
  std::vector<std::string> out;
  for (const RecordValues& r : records) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3f", r.number[0]);
    out.push_back(buffer + std::string(r.deleted ? "*" : ""));
  }
  return out;
}

// Five forms stored out of number order, so that the list order is the index's.
std::vector<RecordValues> FiveForms() {
  return {Form("12.5", "Motion", "MOTION.WP", "P"), Form("1", "Complaint", "COMPLNT.WP", "N"),
          Form("20", "Interrogatories", "INTERR.WP", "N", "Set one"),
          Form("2.5", "Deposition notice", "DEPNOT.WP", "L"),
          Form("10", "Answer", "ANSWER.WP", "P", "Served before the DEPOSITION of the witness")};
}

// `count` forms numbered 1 to count, stored in that order.
std::vector<RecordValues> ManyForms(int count) {
  std::vector<RecordValues> forms;
  for (int i = 1; i <= count; ++i)
    forms.push_back(Form(std::to_string(i), "Form " + std::to_string(i),
                         "F" + std::to_string(i) + ".WP", "N", "Comment " + std::to_string(i)));
  return forms;
}

// ---------------------------------------------------------------------------
// Golden grids.

struct GoldenCase {
  std::string name;
  std::string before;  // keys up to the screen compared
  std::string after;   // the rest of the session; the screen is the one at its first key
  bool withRecords;
};

class FormsGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(FormsGolden, MatchTheGrid) {
  const GoldenCase& c = GetParam();
  Office office;
  office.CreateAllTables();
  if (c.withRecords) office.CreateTable(db::kForms, FiveForms());
  office.Run(c.before + c.after);
  ExpectGolden(office.AtRead(Script(c.before).size()), c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Tqdata, FormsGolden,
    ::testing::Values(GoldenCase{"forms_menu", "4", "00", false},
                      GoldenCase{"forms_edit", "42", "F00", true},
                      GoldenCase{"forms_add", "41", "{Esc}F00", false},
                      GoldenCase{"forms_description_required", "41{CtrlW}", "{Esc}F00", false},
                      GoldenCase{"forms_browse_pane1", "43{Down}", "F00", true},
                      GoldenCase{"forms_browse_pane2", "43{Down}{Right}", "F00", true},
                      GoldenCase{"forms_browse_help", "43H", "xF00", true},
                      // The second comparison's field asked for, the first one's condition shown.
                      GoldenCase{"forms_isolate_query", "43I17deposition{Enter}2",
                                 "57deposition{Enter}0F00", true},
                      GoldenCase{"forms_isolate_operator", "43I17deposition{Enter}25",
                                 "7deposition{Enter}0F00", true}),
    [](const auto& info) { return info.param.name; });

TEST(FormsColours, FieldsMessagesListAndWindows) {
  Office office;
  office.CreateAllTables();
  office.CreateTable(db::kForms, FiveForms());
  // Edit screen; an add left blank; the browse, its help and an isolate query.
  office.Run(
      "42F"
      "1{CtrlW}{Esc}F"
      "3HxI3"
      "{Esc}F00");
  const ScreenMemory& edit = office.AtRead(2);
  EXPECT_EQ(AttributeAt(edit, 4, 10), kWN);  // description frame
  EXPECT_EQ(AttributeAt(edit, 5, 13), kWN);  // its label
  EXPECT_EQ(AttributeAt(edit, 5, 31), kNW);  // the description, from its first position
  EXPECT_EQ(AttributeAt(edit, 5, 60), kNW);  // to its last
  EXPECT_EQ(AttributeAt(edit, 5, 61), kWN);
  EXPECT_EQ(AttributeAt(edit, 8, 60), kNW);   // file name's last position
  EXPECT_EQ(AttributeAt(edit, 10, 26), kNW);  // form number
  EXPECT_EQ(AttributeAt(edit, 12, 62), kNW);  // signature block
  EXPECT_EQ(AttributeAt(edit, 17, 73), kNW);  // remarks' last position
  EXPECT_EQ(AttributeAt(edit, 17, 74), kWN);
  EXPECT_EQ(AttributeAt(edit, 15, 27), kWN);  // remarks frame title
  // Add: "1", Ctrl-W, then the message while the description is asked again.
  const ScreenMemory& required = office.AtRead(5);
  ASSERT_EQ(Row(required, 22).substr(0, 42), "You must enter a description of this item.");
  EXPECT_EQ(AttributeAt(required, 22, 0), kGRplusN);
  EXPECT_EQ(AttributeAt(required, 22, 79), kGRplusN);
  EXPECT_EQ(AttributeAt(required, 23, 0), kGRplusN);  // its second line
  const ScreenMemory& browse = office.AtRead(8);
  EXPECT_EQ(AttributeAt(browse, 1, 0), kWN);         // heading
  EXPECT_EQ(AttributeAt(browse, kListTop, 0), kNW);  // the highlighted row, all of it
  EXPECT_EQ(AttributeAt(browse, kListTop, 79), kNW);
  EXPECT_EQ(AttributeAt(browse, kListTop + 1, 9), kWN);  // the others
  const ScreenMemory& help = office.AtRead(9);
  for (int row = 3; row <= 20; ++row)
    for (int column = 13; column <= 67; ++column)
      ASSERT_EQ(AttributeAt(help, row, column), kNW) << row << "," << column;
  EXPECT_EQ(AttributeAt(help, 21, 13), kWN);
  const ScreenMemory& isolate = office.AtRead(12);  // operator asked for field 3
  EXPECT_EQ(AttributeAt(isolate, 8, 12), kNW);      // "  3. Form number" highlighted
  EXPECT_EQ(AttributeAt(isolate, 4, 12), kWN);      // the other fields not
  EXPECT_EQ(AttributeAt(isolate, 1, 11), kWN);
}

// ---------------------------------------------------------------------------
// Adding.

struct AddCase {
  std::string name;
  std::vector<RecordValues> existing;
  std::string keys;                   // from the forms menu's 1 to the add prompt's F
  std::vector<std::string> expected;  // form numbers in the table afterwards
  std::string message;                // shown on the way, or empty
  std::string fileName = "";          // the stored file name of the new record, if checked
  std::string sig = "";               // its Need_sig, if checked
};

class AddForms : public ::testing::TestWithParam<AddCase> {};

TEST_P(AddForms, AppendsOnlyAcceptedForms) {
  const AddCase& c = GetParam();
  Office office;
  office.CreateAllTables();
  office.CreateTable(db::kForms, c.existing);
  office.Run("4" + c.keys + "00");
  const std::vector<RecordValues> records = office.Records(db::kForms);
  EXPECT_EQ(Numbers(records), c.expected);
  if (!c.message.empty()) {
    EXPECT_TRUE(Shown(office, c.message)) << c.message;
  }
  EXPECT_FALSE(Shown(office, "OK to permanently delete")) << "rejected forms are never asked about";
  if (!c.fileName.empty() && !records.empty()) {
    EXPECT_EQ(Trim(records.back().text[3]), c.fileName);
  }
  if (!c.sig.empty() && !records.empty()) {
    EXPECT_EQ(records.back().text[4], c.sig);
  }
}

const char kNoEntry[] = "Cannot add record without entry for filename or form number.";
const char kDuplicateForm[] = "DUPLICATE FORM NUMBER exists.  Record not added.";
const char kBadFileName[] = "The file name cannot hold";

// Description, file name (cleared first), number, then Need_sig as typed.
std::string NewForm(const std::string& file, const std::string& number, const std::string& sig) {
  return "Motion{Enter}{^Y}" + file + "{Enter}" + number + sig + "{CtrlW}";
}

INSTANTIATE_TEST_SUITE_P(
    Tqdata, AddForms,
    ::testing::Values(
        AddCase{"Accepted",
                {},
                "1" + NewForm("MOTION.WP", "3{Enter}", "P") + "F",
                {"3.000"},
                "",
                "MOTION.WP",
                "P"},
        // Ctrl-W on the file name: the number stays at its starting 99.999.
        AddCase{"NumberLeftAtTheTop", {}, "1Motion{Enter}{^Y}MOTION.WP{CtrlW}F", {}, kNoEntry},
        AddCase{"NoFileName", {}, "1Motion{Enter}{^Y}{Enter}3{Enter}{CtrlW}F", {}, kNoEntry},
        AddCase{"FileNameLeftAtNONAME", {}, "1Motion{Enter}{Enter}3{Enter}{CtrlW}F", {}, kNoEntry},
        AddCase{"Duplicate",
                {Form("3", "Old")},
                "1" + NewForm("MOTION.WP", "3{Enter}", "N") + "F",
                {"3.000"},
                kDuplicateForm},
        AddCase{
            "DuplicateWithinTheRun",
            {},
            "1" + NewForm("A.WP", "3{Enter}", "N") + "A" + NewForm("B.WP", "3{Enter}", "N") + "F",
            {"3.000"},
            kDuplicateForm,
            "A.WP"},
        // A form refused earlier in the run holds its number for nobody.
        AddCase{
            "RefusedEarlierInTheRunIsNoDuplicate",
            {},
            "1Motion{Enter}{^Y}{Enter}3{Enter}{CtrlW}A" + NewForm("B.WP", "3{Enter}", "N") + "F",
            {"3.000"},
            kNoEntry,
            "B.WP"},
        // "2.5" is 2.500: the point right-aligns the whole part.
        AddCase{"DecimalNumber", {}, "1" + NewForm("A.WP", "2.5{Enter}", "N") + "F", {"2.500"}, ""},
        // Need_sig starts as N; lower case is folded; another letter is asked again.
        AddCase{"NeedSigStartsAsN",
                {},
                "1Motion{Enter}{^Y}A.WP{Enter}3{Enter}{CtrlW}F",
                {"3.000"},
                "",
                "A.WP",
                "N"},
        AddCase{"NeedSigLowerP",
                {},
                "1" + NewForm("A.WP", "3{Enter}", "p") + "F",
                {"3.000"},
                "",
                "",
                "P"},
        AddCase{"NeedSigLowerL",
                {},
                "1" + NewForm("A.WP", "3{Enter}", "l") + "F",
                {"3.000"},
                "",
                "",
                "L"},
        AddCase{"NeedSigLowerN",
                {},
                "1" + NewForm("A.WP", "3{Enter}", "n") + "F",
                {"3.000"},
                "",
                "",
                "N"},
        AddCase{"NeedSigOtherLetter",
                {},
                "1" + NewForm("A.WP", "3{Enter}", "X") + "LF",
                {"3.000"},
                "Please enter P, L or N.",
                "",
                "L"},
        // File names the front end would refuse are asked for again.
        AddCase{"FileNameBackslash",
                {},
                "1" + NewForm("FORMS\\A.WP", "3{Enter}", "N") + "{^Y}A.WP{Enter}F",
                {"3.000"},
                kBadFileName,
                "A.WP"},
        AddCase{"FileNameSlash",
                {},
                "1" + NewForm("FORMS/A.WP", "3{Enter}", "N") + "{^Y}A.WP{Enter}F",
                {"3.000"},
                kBadFileName,
                "A.WP"},
        AddCase{"FileNameDrive",
                {},
                "1" + NewForm("C:A.WP", "3{Enter}", "N") + "{^Y}A.WP{Enter}F",
                {"3.000"},
                kBadFileName,
                "A.WP"},
        AddCase{"FileNameDotDot",
                {},
                "1" + NewForm("..", "3{Enter}", "N") + "{^Y}A.WP{Enter}F",
                {"3.000"},
                kBadFileName,
                "A.WP"},
        AddCase{"FileNameTilde",
                {},
                "1" + NewForm("A~1.WP", "3{Enter}", "N") + "{^Y}A.WP{Enter}F",
                {"3.000"},
                kBadFileName,
                "A.WP"},
        // The range of the number field: 0 is refused at once, then 3 is typed.
        AddCase{"NumberZeroRefused",
                {},
                "1" + NewForm("A.WP", "0{Enter}3{Enter}", "N") + "F",
                {"3.000"},
                "Range: 0.001 - 99.999"},
        // The remarks go to the forms report's document, where "~" is plain text.
        AddCase{"RemarksKeepTilde",
                {},
                "1Motion{Enter}{^Y}A.WP{Enter}3{Enter}NSee ~ above{CtrlW}F",
                {"3.000"},
                "",
                "A.WP"},
        // The description typed anew is checked again: blanks are not taken.
        AddCase{"DescriptionTildeThenBlank",
                {},
                "1~{Enter}{^Y}A.WP{Enter}3{Enter}{CtrlW}{^Y}{Enter}Motion{Enter}F",
                {"3.000"},
                "You must enter a description of this item.",
                "A.WP"},
        AddCase{"DescriptionTilde",
                {},
                "1Mo~tion{Enter}{^Y}A.WP{Enter}3{Enter}{CtrlW}{^Y}Motion{Enter}F",
                {"3.000"},
                "A menu description cannot hold '~'"}),
    [](const auto& info) { return info.param.name; });

TEST(AddForms, NewRecordStartsAsNonameAtTheTopNumber) {
  Office office;
  office.CreateAllTables();
  office.Run("41{Esc}F00");
  const ScreenMemory& s = office.AtRead(2);
  EXPECT_EQ(Row(s, 8).substr(49, 12), "NONAME      ");
  EXPECT_EQ(Row(s, 10).substr(26, 6), "99.999");
  EXPECT_EQ(Row(s, 12).substr(62, 1), "N");
  EXPECT_EQ(Row(s, 0).substr(50, 9), "*BLANK*  ");
}

// ---------------------------------------------------------------------------
// The edit/view loop: retrieve and locate.

// The form number on the record screen.
std::string NumberShown(const ScreenMemory& s) {
  const std::string number = Trim(Row(s, 10).substr(26, 6));
  return number.substr(std::min(number.size(), number.find_first_not_of(' ')));
}

struct RetrieveCase {
  std::string name;
  std::string keys;  // in the edit/view loop, which starts on 1.000
  std::string shown;
  bool noFind;
};

class RetrieveForms : public ::testing::TestWithParam<RetrieveCase> {};

TEST_P(RetrieveForms, FindsByNumberOrKeepsTheRecord) {
  const RetrieveCase& c = GetParam();
  Office office;
  office.CreateAllTables();
  office.CreateTable(db::kForms, {Form("2.5", "Two and a half"), Form("1", "One")});
  office.Run("42" + c.keys + "F00");
  const ScreenMemory* last = LastWith(office, 23, "EDIT/VIEW");
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(Trim(NumberShown(*last)), c.shown);
  EXPECT_EQ(Row(*last, 22).rfind("No find.", 0) == 0, c.noFind) << Row(*last, 22);
}

INSTANTIATE_TEST_SUITE_P(
    Tqdata, RetrieveForms,
    ::testing::Values(RetrieveCase{"TwoIsNotTwoAndAHalf", "NR2{Enter}", "2.500", true},
                      RetrieveCase{"TwoFromTheFirst", "R2{Enter}", "1.000", true},
                      RetrieveCase{"TwoAndAHalf", "R2.5{Enter}", "2.500", false},
                      RetrieveCase{"One", "NR1{Enter}", "1.000", false},
                      RetrieveCase{"EscKeepsTheRecord", "NR{Esc}", "2.500", false}),
    [](const auto& info) { return info.param.name; });

TEST(RetrieveForms, PromptAndItsEntryField) {
  Office office;
  office.CreateAllTables();
  office.CreateTable(db::kForms, {Form("1", "One")});
  office.Run("42R2{Enter}F00");
  const ScreenMemory& s = office.AtRead(4);  // the "2" typed
  EXPECT_EQ(Row(s, 22).substr(0, 19), "Enter form number :");
  EXPECT_EQ(AttributeAt(s, 22, 20), kNW);
  EXPECT_EQ(AttributeAt(s, 22, 25), kNW);
}

TEST(LocateForms, ContinuesThroughTheFindsToTheEnd) {
  Office office;
  office.CreateAllTables();
  office.CreateTable(db::kForms, FiveForms());
  // From 2.500 (N): description or comments contain "deposition": 2.500 and 10.000.
  office.Run(
      "42NL17deposition{Enter}257deposition{Enter}0"
      "YYF00");
  std::vector<std::string> asked;
  for (const ScreenMemory& s : office.Reads())
    if (Row(s, 23).rfind("Continue? (y/n)", 0) == 0) asked.push_back(NumberShown(s));
  EXPECT_EQ(asked, (std::vector<std::string>{"2.500", "10.000"}));
  const ScreenMemory* last = LastWith(office, 23, "EDIT/VIEW");
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(Row(*last, 22).substr(0, 23), "END-OF-FILE encountered");
  EXPECT_EQ(NumberShown(*last), "2.500") << "the record current before the search";
}

// N, n and Enter at "Continue? (y/n)" stay on the find.
class LocateStops : public ::testing::TestWithParam<std::string> {};

TEST_P(LocateStops, OnTheFind) {
  Office office;
  office.CreateAllTables();
  office.CreateTable(db::kForms, FiveForms());
  office.Run("42L3310{Enter}0" + GetParam() + "F00");
  const ScreenMemory* last = LastWith(office, 23, "EDIT/VIEW");
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(NumberShown(*last), "12.500");
  EXPECT_EQ(Row(*last, 0).substr(0, 14), "Record: 000001");
}

INSTANTIATE_TEST_SUITE_P(Tqdata, LocateStops, ::testing::Values("N", "n", "{Enter}"),
                         [](const auto& info) { return std::to_string(info.index); });

TEST(LocateForms, NothingFoundEndsOnTheRecordOfBefore) {
  Office office;
  office.CreateAllTables();
  office.CreateTable(db::kForms, FiveForms());
  office.Run("42NNL3350{Enter}0F00");
  const ScreenMemory* last = LastWith(office, 23, "EDIT/VIEW");
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(NumberShown(*last), "10.000");
  EXPECT_EQ(Row(*last, 22).substr(0, 23), "END-OF-FILE encountered");
  EXPECT_FALSE(Shown(office, "Continue?"));
}

// ---------------------------------------------------------------------------
// The isolate query, through the browse.

struct IsolateCase {
  std::string name;
  std::string query;  // after I, to the last connector
  std::vector<std::string> listed;
  std::string condition = "";  // the condition shown, if checked
  std::string message = "";
};

class IsolateForms : public ::testing::TestWithParam<IsolateCase> {};

TEST_P(IsolateForms, ListsTheFormsThatMeetTheCondition) {
  const IsolateCase& c = GetParam();
  Office office;
  office.CreateAllTables();
  office.CreateTable(db::kForms, FiveForms());
  office.Run("43I" + c.query + "F00");
  EXPECT_EQ(Listed(LastBrowse(office)), c.listed);
  if (!c.condition.empty()) {
    EXPECT_TRUE(Shown(office, "Condition: " + c.condition)) << c.condition;
  }
  if (!c.message.empty()) {
    EXPECT_TRUE(Shown(office, c.message)) << c.message;
  }
}

const std::vector<std::string> kAllFive = {"1.000", "2.500", "10.000", "12.500", "20.000"};

INSTANTIATE_TEST_SUITE_P(
    Tqdata, IsolateForms,
    ::testing::Values(
        IsolateCase{"NumbersAboveTen", "3310{Enter}0", {"12.500", "20.000"}, "FORM_NUM > 10.000"},
        IsolateCase{"AboveTenThenAboveZero", "3310{Enter}0I330{Enter}0", kAllFive,
                    "FORM_NUM > 0.000"},
        IsolateCase{"DepositionInDescriptionOrComments",
                    "17deposition{Enter}257deposition{Enter}0",
                    {"2.500", "10.000"},
                    "\"deposition\" $ FMENU_DESC .OR. \"deposition\" $ FULL_DESC"},
        // A .AND. B .OR. C is (A .AND. B) .OR. C: 1.000 meets only C, 12.500
        // both A and B, 10.000 only B, 20.000 only A.
        IsolateCase{"AndBindsTighterThanOr",
                    "3310{Enter}141P2"
                    "11Complaint{Enter}0",
                    {"1.000", "12.500"},
                    "FORM_NUM > 10.000 .AND. NEED_SIG = \"P\" .OR. FMENU_DESC = \"Complaint\""},
        IsolateCase{"OrThenAnd",
                    "11Complaint{Enter}2"
                    "3310{Enter}141P0",
                    {"1.000", "12.500"}},
        IsolateCase{"EqualIsTheWholeFieldWithoutCase", "11motion{Enter}0", {"12.500"}},
        IsolateCase{"EqualIsNotAPrefix", "11Mot{Enter}0", kAllFive, "", "No matching records."},
        IsolateCase{"NotEqual", "42N0", {"2.500", "10.000", "12.500"}},
        IsolateCase{"LessOrEqual", "362.5{Enter}0", {"1.000", "2.500"}},
        // Nothing meets it: the message, and the list stays as it was.
        IsolateCase{"NoMatch", "3350{Enter}0", kAllFive, "", "No matching records."},
        // Operators beyond the field's type are refused and asked for again.
        IsolateCase{"ContainsRefusedForTheNumber",
                    "37"
                    "310{Enter}0",
                    {"12.500", "20.000"},
                    "",
                    "Enter 1 to 6 for this field."},
        IsolateCase{"EightRefusedForText",
                    "18"
                    "7deposition{Enter}0",
                    {"2.500"},
                    "",
                    "Enter 1 to 7 for this field."},
        IsolateCase{"NoughtRefused",
                    "30"
                    "310{Enter}0",
                    {"12.500", "20.000"},
                    "",
                    "Enter 1 to 6 for this field."},
        IsolateCase{"FieldSixRefused",
                    "6"
                    "3310{Enter}0",
                    {"12.500", "20.000"}},
        IsolateCase{"EscKeepsTheList", "33{Esc}", kAllFive}),
    [](const auto& info) { return info.param.name; });

TEST(IsolateForms, ConditionLongerThanTheRowShowsItsEnd) {
  Office office;
  office.CreateAllTables();
  office.CreateTable(db::kForms, FiveForms());
  office.Run(
      "43I17deposition{Enter}2"
      "57deposition{Enter}2"
      "27WP{Enter}0F00");
  const ScreenMemory* s = LastWith(office, 24, "Enter CONNECTOR #");
  ASSERT_NE(s, nullptr);
  const std::string shown = Trim(Row(*s, 19));
  EXPECT_EQ(shown.substr(0, 14), "Condition: ...");
  EXPECT_EQ(shown.substr(shown.size() - 31), "FULL_DESC .OR. \"WP\" $ FILE_NAME");
  EXPECT_EQ(Listed(LastBrowse(office)), kAllFive);
}

// ---------------------------------------------------------------------------
// The browse list.

TEST(BrowseForms, RowsShowNumberMarkAndBothPanes) {
  Office office;
  office.CreateAllTables();
  std::vector<RecordValues> forms = FiveForms();
  forms[3].deleted = true;  // 2.500, record 4
  office.CreateTable(db::kForms, forms);
  office.Run("43{Right}{Right}{Left}{Left}FN00");
  const ScreenMemory& pane1 = office.AtRead(2);
  EXPECT_EQ(Row(pane1, 1).substr(0, 9), "Record#  ");
  EXPECT_EQ(Trim(Row(pane1, 3)),
            "000004 * Deposition notice              DEPNOT.WP     2.500      L");
  const ScreenMemory& pane2 = office.AtRead(3);
  EXPECT_EQ(Trim(Row(pane2, 1)),
            "Record#  COMMENTS --------------------------------------------------------");
  EXPECT_EQ(Trim(Row(pane2, 4)), "000005   Served before the DEPOSITION of the witness");
  EXPECT_EQ(Highlighted(pane2), kListTop);
  // Right at pane 2 and Left at pane 1 stop there.
  EXPECT_EQ(Row(office.AtRead(4), 1), Row(pane2, 1));
  EXPECT_EQ(Row(office.AtRead(5), 1), Row(pane1, 1));
  EXPECT_EQ(Row(office.AtRead(6), 1), Row(pane1, 1));
  EXPECT_TRUE(Shown(office, "The following record is marked for deletion:"));
}

TEST(BrowseForms, DownAtTheLastRowScrollsByOneLine) {
  Office office;
  office.CreateAllTables();
  office.CreateTable(db::kForms, ManyForms(25));
  std::string keys = "43";
  for (int i = 0; i < 18; ++i) keys += "{Down}";
  keys += "{Down}{Down}F00";
  office.Run(keys);
  const ScreenMemory& before = office.AtRead(2 + 18);  // highlight on the last row, form 19
  const ScreenMemory& after = office.AtRead(2 + 19);   // one Down more
  ASSERT_EQ(Highlighted(before), kListBottom);
  EXPECT_EQ(Listed(before).front(), "1.000");
  EXPECT_EQ(Listed(after).front(), "2.000");
  EXPECT_EQ(Listed(after).back(), "20.000") << "the new record on the freed row";
  EXPECT_EQ(Highlighted(after), kListBottom);
  for (int row = kListTop; row < kListBottom - 1; ++row)
    EXPECT_EQ(Row(after, row), Row(before, row + 1)) << "row " << row << " moved up";
  EXPECT_EQ(Trim(Row(after, kListBottom - 1)), Trim(Row(before, kListBottom)))
      << "form 19, no longer highlighted";
  EXPECT_EQ(AttributeAt(after, kListBottom - 1, 9), kWN);
  EXPECT_EQ(Listed(office.AtRead(2 + 20)).back(), "21.000");
}

TEST(BrowseForms, UpAtTheFirstRowScrollsBackAndStopsAtTheFirstRecord) {
  Office office;
  office.CreateAllTables();
  office.CreateTable(db::kForms, ManyForms(25));
  // PgDn: 20 to 25 from the top row; Up scrolls 19 in above them.
  office.Run("43{PgDn}{Up}{Home}{Up}F00");
  const ScreenMemory& paged = office.AtRead(3);
  const ScreenMemory& up = office.AtRead(4);
  EXPECT_EQ(Listed(paged),
            (std::vector<std::string>{"20.000", "21.000", "22.000", "23.000", "24.000", "25.000"}));
  EXPECT_EQ(Listed(up).front(), "19.000");
  EXPECT_EQ(Listed(up).size(), 7u);
  EXPECT_EQ(Highlighted(up), kListTop);
  for (int row = kListTop + 2; row <= kListTop + 6; ++row)
    EXPECT_EQ(Row(up, row), Row(paged, row - 1)) << "row " << row << " moved down";
  // Up on the first record: nothing moves.
  const ScreenMemory& home = office.AtRead(5);
  const ScreenMemory& stays = office.AtRead(6);
  EXPECT_EQ(Listed(home).front(), "1.000");
  for (int row = 0; row < kScreenRows; ++row) EXPECT_EQ(Row(stays, row), Row(home, row));
  EXPECT_EQ(Highlighted(stays), kListTop);
}

struct PageCase {
  std::string name;
  std::string keys;  // in the browse
  std::string first;
  std::string last;
  int highlightedRow;
};

class PageForms : public ::testing::TestWithParam<PageCase> {};

TEST_P(PageForms, ShowsThePage) {
  const PageCase& c = GetParam();
  Office office;
  office.CreateAllTables();
  office.CreateTable(db::kForms, ManyForms(45));
  office.Run("43" + c.keys + "F00");
  const ScreenMemory& s = LastBrowse(office);
  const std::vector<std::string> listed = Listed(s);
  ASSERT_FALSE(listed.empty());
  EXPECT_EQ(listed.front(), c.first);
  EXPECT_EQ(listed.back(), c.last);
  EXPECT_EQ(Highlighted(s), c.highlightedRow);
}

INSTANTIATE_TEST_SUITE_P(
    Tqdata, PageForms,
    ::testing::Values(
        PageCase{"First", "", "1.000", "19.000", kListTop},
        PageCase{"PgDn", "{PgDn}", "20.000", "38.000", kListTop},
        PageCase{"PgDnTwice", "{PgDn}{PgDn}", "39.000", "45.000", kListTop},
        PageCase{"PgDnPastTheEnd", "{PgDn}{PgDn}{PgDn}", "39.000", "45.000", kListTop},
        PageCase{"PgUp", "{PgDn}{PgDn}{PgUp}", "20.000", "38.000", kListTop},
        PageCase{"PgUpAtTheTop", "{Down}{PgUp}", "1.000", "19.000", kListTop + 1},
        PageCase{"End", "{End}", "27.000", "45.000", kListBottom},
        PageCase{"DownPastTheLast", "{End}{Down}", "27.000", "45.000", kListBottom},
        PageCase{"UpWithinThePage", "{Down}{Down}{Up}", "1.000", "19.000", kListTop + 1},
        PageCase{"Home", "{End}{Home}", "1.000", "19.000", kListTop},
        PageCase{"DownThenEnd", "{Down}{Down}{End}", "27.000", "45.000", kListBottom},
        PageCase{"GotoTop", "{End}GT", "1.000", "19.000", kListTop},
        PageCase{"GotoBottom", "GB", "45.000", "45.000", kListTop},
        PageCase{"GotoRecord", "GR30{Enter}", "30.000", "45.000", kListTop}),
    [](const auto& info) { return info.param.name; });

TEST(BrowseForms, EditsTheHighlightedRecord) {
  Office office;
  office.CreateAllTables();
  office.CreateTable(db::kForms, FiveForms());
  // The third listed form is 10.000; its description is changed in the edit loop.
  office.Run(
      "43{Down}{Down}E"
      "E{^Y}Answer to complaint{CtrlW}F"
      "F00");
  const std::vector<RecordValues> records = office.Records(db::kForms);
  EXPECT_EQ(Trim(records[4].text[1]), "Answer to complaint");
  const ScreenMemory& edit = office.AtRead(5);  // the loop's first prompt
  EXPECT_EQ(NumberShown(edit), "10.000");
  const ScreenMemory& back = LastBrowse(office);
  EXPECT_EQ(Trim(Row(back, 4).substr(9, 30)), "Answer to complaint");
  EXPECT_EQ(Highlighted(back), kListTop + 2);
}

TEST(BrowseForms, EditTakingTheTopRecordOutOfTheIsolatedOnesListsTheNext) {
  Office office;
  office.CreateAllTables();
  office.CreateTable(db::kForms, FiveForms());
  // Forms above 10: 12.500 and 20.000; 12.500 becomes 5.000 in the edit.
  office.Run(
      "43I3310{Enter}0E"
      "E{Enter}{Enter}5{Enter}{CtrlW}F"
      "F00");
  EXPECT_EQ(Listed(LastBrowse(office)), std::vector<std::string>{"20.000"});
  EXPECT_EQ(Highlighted(LastBrowse(office)), kListTop);
}

TEST(BrowseForms, HelpWindowClosesAtTheNextKey) {
  Office office;
  office.CreateAllTables();
  office.CreateTable(db::kForms, FiveForms());
  office.Run("43H{Down}{Up}F00");
  const ScreenMemory& before = office.AtRead(2);
  const ScreenMemory& help = office.AtRead(3);
  const ScreenMemory& after = office.AtRead(4);
  EXPECT_EQ(Trim(Row(help, 5).substr(14, 53)),
            "You may not be familiar with the {I}solate option.");
  for (int row = 0; row < kScreenRows; ++row) EXPECT_EQ(Row(after, row), Row(before, row));
  // The key that closes the window is not taken as a move.
  EXPECT_EQ(Highlighted(after), kListTop);
  EXPECT_EQ(Highlighted(office.AtRead(5)), kListTop);
}

TEST(BrowseForms, IsolateStaysInForceForThePages) {
  Office office;
  office.CreateAllTables();
  office.CreateTable(db::kForms, ManyForms(45));
  office.Run("43I3320{Enter}0{PgDn}{Home}{End}F00");
  std::vector<std::vector<std::string>> pages;
  for (const ScreenMemory& s : office.Reads())
    if (Row(s, 22).rfind("BROWSE:", 0) == 0) pages.push_back(Listed(s));
  ASSERT_EQ(pages.size(), 5u);  // at I, then after it, PgDn, Home and End
  EXPECT_EQ(pages[1].front(), "21.000");
  EXPECT_EQ(pages[1].back(), "39.000");
  EXPECT_EQ(pages[2],
            (std::vector<std::string>{"40.000", "41.000", "42.000", "43.000", "44.000", "45.000"}));
  EXPECT_EQ(pages[3].front(), "21.000");
  EXPECT_EQ(pages[4].front(), "27.000");
  EXPECT_EQ(pages[4].back(), "45.000");
}

// ---------------------------------------------------------------------------
// The deletion confirmation.

struct ConfirmCase {
  std::string name;
  std::string keys;  // from the forms menu to the confirmation's answer
  std::string heading;
};

class ConfirmForms : public ::testing::TestWithParam<ConfirmCase> {};

TEST_P(ConfirmForms, HeadingNumberAndDescription) {
  const ConfirmCase& c = GetParam();
  Office office;
  office.CreateAllTables();
  office.CreateTable(db::kForms, {Form("2.5", "Deposition notice", "DEPNOT.WP", "L")});
  office.Run("4" + c.keys + "00");
  const ScreenMemory* s = LastWith(office, 23, "OK to permanently delete this record? (y/n)");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Trim(Row(*s, 18)), c.heading);
  EXPECT_EQ(Trim(Row(*s, 20)), "     FORM NUMBER:  2.500");
  EXPECT_EQ(Trim(Row(*s, 21)), "MENU DESCRIPTION: Deposition notice");
}

INSTANTIATE_TEST_SUITE_P(
    Tqdata, ConfirmForms,
    ::testing::Values(
        ConfirmCase{"AfterEdit", "2{Del}FN", "The following record is marked for deletion:"},
        ConfirmCase{"AfterBrowse", "3E{Del}FFN", "The following record is marked for deletion:"},
        // Kept marked after the edit, asked about again after adding.
        ConfirmCase{"AfterAdd", "2{Del}FN1{Esc}FN", "The following form is marked for deletion:"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tq::tqdata::testing

namespace tq::tqdata::testing {
namespace {

// An edit that gives a form another form's number is refused as an add would
// be; the number is typed again, or Esc keeps the form as it was.
TEST(EditForms, ANumberThatAnotherFormHasIsAskedForAgain) {
  struct Case {
    const char* name;
    std::string keys;  // after E on the first form (1.000), to the end of its entry
    std::vector<std::string> expected;
  } cases[] = {
      // Description, file name, then the number.
      {"Esc", "{Down}{Down}2.5{Enter}{CtrlW}{Esc}", {"2.500", "1.000"}},
      {"Another", "{Down}{Down}2.5{Enter}{CtrlW}{Down}{Down}3{Enter}{CtrlW}", {"2.500", "3.000"}},
      {"NumberKept", "{Down}{^Y}NEW.WP{Enter}{CtrlW}", {"2.500", "1.000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Office office;
    office.CreateAllTables();
    office.CreateTable(db::kForms, {Form("2.5", "Deposition notice"), Form("1", "Complaint")});
    office.Run("42E" + c.keys + "F00");
    EXPECT_EQ(Numbers(office.Records(db::kForms)), c.expected);
    if (std::string(c.name) != "NumberKept") {
      EXPECT_TRUE(Shown(office, "DUPLICATE FORM NUMBER exists.  Record not added."));
    }
  }
}

}  // namespace
}  // namespace tq::tqdata::testing
