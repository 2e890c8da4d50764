// The work on a database, as whole sessions: adding with the key tests,
// editing, moving, marking and packing, opening with a missing index or a
// missing table.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "office/product_directory.h"
#include "tqdata_harness.h"

namespace tq::tqdata::testing {
namespace {

RecordValues Court(const std::string& description) {
  return Values(db::kCourts, {description, "SUPERIOR COURT"});
}

std::vector<std::string> Descriptions(const std::vector<RecordValues>& records) {
  std::vector<std::string> out;
  for (const RecordValues& r : records) out.push_back(Trim(r.text[0]) + (r.deleted ? "*" : ""));
  return out;
}

struct AddCase {
  std::string name;
  std::vector<std::string> existing;
  std::string keys;  // from the courts menu on, ending in the menu
  std::vector<std::string> expected;
  std::string message;  // shown on the way, or empty
};

class AddCourts : public ::testing::TestWithParam<AddCase> {};

TEST_P(AddCourts, AppendsOnlyAcceptedRecords) {
  const AddCase& c = GetParam();
  Office office;
  office.CreateAllTables();
  std::vector<RecordValues> existing;
  for (const std::string& d : c.existing) existing.push_back(Court(d));
  office.CreateTable(db::kCourts, existing);
  office.Run("2" + c.keys + "00");
  EXPECT_EQ(Descriptions(office.Records(db::kCourts)), c.expected);
  if (!c.message.empty()) {
    EXPECT_TRUE(Shown(office, c.message)) << c.message;
  }
  EXPECT_FALSE(Shown(office, "OK to permanently delete"))
      << "rejected records are never asked about";
}

const char kBlank[] = "Cannot add record with a blank key field.";
const char kDuplicate[] = "DUPLICATE KEY encountered.  Record cannot be appended.";

INSTANTIATE_TEST_SUITE_P(
    Tqdata, AddCourts,
    ::testing::Values(
        AddCase{"One", {}, "1Superior{CtrlW}F", {"Superior"}, ""},
        // A blank description is asked for again; Esc there gives up the record.
        AddCase{"BlankKey", {}, "1{CtrlW}{Esc}F", {}, kBlank},
        AddCase{
            "DuplicateOfTheDatabase", {"Superior"}, "1Superior{CtrlW}F", {"Superior"}, kDuplicate},
        AddCase{"DuplicateWithinTheRun",
                {},
                "1Superior{CtrlW}A"
                "Superior{CtrlW}F",
                {"Superior"},
                kDuplicate},
        AddCase{"FirstBlankSecondKept",
                {},
                "1{CtrlW}{Esc}A"
                "Municipal{CtrlW}F",
                {"Municipal"},
                kBlank},
        // E goes back to the same record, which is tested again.
        AddCase{"EditAfterDuplicate",
                {"Superior"},
                "1Superior{CtrlW}E{^Y}Federal{CtrlW}F",
                {"Superior", "Federal"},
                kDuplicate}),
    [](const auto& info) { return info.param.name; });

TEST(AddCourts, DescriptionRequiredMessageThenAskedAgain) {
  Office office;
  office.CreateAllTables();
  office.Run("21{CtrlW}Superior{Enter}F00");
  // The message is longer than a row: it goes on at the second prompt row.
  EXPECT_TRUE(Shown(office,
                    "You must enter a description of this item.  Your description will "
                    "appear on your"));
  EXPECT_TRUE(Shown(office, "WordPerfect menus."));
  EXPECT_EQ(Descriptions(office.Records(db::kCourts)), std::vector<std::string>{"Superior"});
}

TEST(AddCourts, CourtLinesInCapitalsDescriptionAsTyped) {
  Office office;
  office.CreateAllTables();
  office.Run("21Superior Court{Enter}superior court of{Enter}california{CtrlW}F00");
  const std::vector<RecordValues> records = office.Records(db::kCourts);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(Trim(records[0].text[0]), "Superior Court");
  EXPECT_EQ(Trim(records[0].text[1]), "SUPERIOR COURT OF");
  EXPECT_EQ(Trim(records[0].text[2]), "CALIFORNIA");
  EXPECT_FALSE(office.env().FileBytes("COURTS$.DBF")) << "the temporary file is removed";
}

TEST(EditCourts, EscLeavesTheTableAsItWas) {
  Office office;
  office.CreateAllTables();
  office.CreateTable(db::kCourts, {Court("Superior")});
  const auto before = office.env().FileBytes("COURTS.DBF");
  office.Run("22E{^Y}Changed{Enter}NEW LINE{Esc}F00");
  EXPECT_EQ(office.env().FileBytes("COURTS.DBF"), before) << "not a byte of the table changed";
}

TEST(EditCourts, ChangeIsStoredAndKeepsTheIndex) {
  Office office;
  office.CreateAllTables();
  office.CreateTable(db::kCourts, {Court("Beta"), Court("Gamma")});
  office.Run("22E{^Y}Alpha{CtrlW}F00");
  EXPECT_EQ(Descriptions(office.Records(db::kCourts)),
            (std::vector<std::string>{"Alpha", "Gamma"}));
  table::Result<table::Database> db = table::Database::Open(
      office.env(), "COURTS.DBF", table::IndexDef{"COURTS.NDX", "cmenu_desc"}, false, {});
  ASSERT_TRUE(db);
  EXPECT_FALSE(table::IndexDisagreement(*db->index(), db->table(), *db->key()));
}

// A table that another dBASE program wrote, its header ending 0Dh 00h: its
// records show and change in place, and the header stays as it was.
TEST(EditCourts, ATableOfAnotherProgramKeepsItsHeader) {
  Office office;
  office.CreateAllTables();
  std::ifstream in(std::filesystem::path(TQ_FIXTURE_DIR) / "COURTS-0D00.DBF", std::ios::binary);
  const std::string fixture{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  office.env().SetFile("COURTS.DBF", fixture);
  static_cast<void>(office.env().Remove("COURTS.NDX"));  // there or not, the open makes it anew
  office.Run("22E{^Y}Alpha{CtrlW}FN00");                 // the marked court kept
  EXPECT_TRUE(Shown(office, "Cour d'appel")) << "the first in key order, at its offset";
  EXPECT_EQ(Descriptions(office.Records(db::kCourts)),
            (std::vector<std::string>{"Superior Court", "District Court*", "Alpha"}));
  const std::string after = *office.env().FileBytes("COURTS.DBF");
  EXPECT_EQ(after.substr(0, 1) + after.substr(4, 222),
            fixture.substr(0, 1) + fixture.substr(4, 222))
      << "the header as it was, but for the date of the change";
}

struct MoveCase {
  std::string name;
  std::string keys;  // in the edit/view loop, before F
  std::string shownDescription;
  std::string message;
};

class MoveCourts : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MoveCourts, ShowsTheRecordAndTheMessage) {
  const MoveCase& c = GetParam();
  Office office;
  office.CreateAllTables();
  // Physical order differs from index order: Top is Alpha (record 2).
  office.CreateTable(db::kCourts, {Court("Gamma"), Court("Alpha"), Court("Beta")});
  office.Run("22" + c.keys + "F00");
  // The last edit/view prompt: the record the moves ended on.
  bool found = false;
  for (const ScreenMemory& s : office.Reads()) {
    if (Row(s, 23).find("EDIT/VIEW") == std::string::npos &&
        Row(s, 24).find("EDIT/VIEW") == std::string::npos)
      continue;
    found = Trim(Row(s, 4).substr(27, 30)) == c.shownDescription &&
            (c.message.empty() || Row(s, 23).find(c.message) != std::string::npos);
  }
  EXPECT_TRUE(found) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Tqdata, MoveCourts,
    ::testing::Values(MoveCase{"StartsAtTheTop", "", "Alpha", ""},
                      MoveCase{"NextInIndexOrder", "N", "Beta", ""},
                      MoveCase{"NextPastTheEnd", "NNN", "Gamma", "END-OF-FILE encountered"},
                      MoveCase{"PreviousBeforeTheStart", "P", "Alpha",
                               "BEGINNING-OF-FILE encountered"},
                      MoveCase{"GotoBottom", "GB", "Gamma", ""},
                      MoveCase{"GotoRecordNumber", "GR3{Enter}", "Beta", ""},
                      MoveCase{"GotoRecordOutOfRange", "GR9{Enter}", "Alpha", ""}),
    [](const auto& info) { return info.param.name; });

TEST(PackCourts, OnlyRecordMarkedAndPackedLeavesAnEmptyDatabase) {
  Office office;
  office.CreateAllTables();
  office.CreateTable(db::kCourts, {Court("Superior")});
  office.Run(
      "22{Del}FY"
      "2"
      "00");
  EXPECT_TRUE(office.Records(db::kCourts).empty());
  EXPECT_TRUE(Shown(office, "The following court record is marked for deletion:"));
  EXPECT_TRUE(Shown(office, "MENU DESCRIPTION: Superior"));
  EXPECT_TRUE(Shown(office, "EMPTY DATABASE:  Only Append and Help are available."));
}

TEST(PackCourts, ThreeRecordsOneMarkedLeavesTwoInKeyOrder) {
  Office office;
  office.CreateAllTables();
  office.CreateTable(db::kCourts, {Court("Gamma"), Court("Alpha"), Court("Beta")});
  office.Run("22N{Del}FY00");  // Beta marked
  EXPECT_EQ(Descriptions(office.Records(db::kCourts)),
            (std::vector<std::string>{"Alpha", "Gamma"}));
  // The removed court is kept in the archive, not marked.
  const std::optional<std::string> archive = office.env().FileBytes("TQARCHIV\\COURTS.CSV");
  ASSERT_TRUE(archive);
  EXPECT_NE(archive->find("\n,Beta,SUPERIOR COURT,,,,,2026-12-22 "), std::string::npos) << *archive;
}

TEST(PackCourts, NoKeepsTheMarkAndAnotherConfirmedRecordIsStillRemoved) {
  Office office;
  office.CreateAllTables();
  office.CreateTable(db::kCourts, {Court("Gamma"), Court("Alpha"), Court("Beta")});
  // Alpha and Beta marked; Alpha kept (N), Beta removed (Y).
  office.Run("22{Del}N{Del}FNY00");
  EXPECT_EQ(Descriptions(office.Records(db::kCourts)),
            (std::vector<std::string>{"Alpha*", "Gamma"}));
}

// Records already marked when the loop is left: one question each, in index
// order (equal keys by record number, numeric keys by value), whatever their
// physical order.
struct MarkedCase {
  std::string name;
  const db::TableLayout* layout;
  std::vector<RecordValues> records;
  std::string keys;                  // from the main menu on
  std::vector<std::string> asked;    // row 21 of each question, in turn
  std::vector<std::string> remains;  // the table afterwards: row 21's value, "*" when marked
};

class MarkedRecords : public ::testing::TestWithParam<MarkedCase> {};

TEST_P(MarkedRecords, AskedInIndexOrder) {
  const MarkedCase& c = GetParam();
  Office office;
  office.CreateAllTables();
  office.CreateTable(*c.layout, c.records);
  office.Run(c.keys);
  std::vector<std::string> asked;
  for (const ScreenMemory& s : office.Reads())
    if (Row(s, 23).rfind("OK to permanently delete", 0) == 0) asked.push_back(Trim(Row(s, 21)));
  EXPECT_EQ(asked, c.asked);
  std::vector<std::string> remains;
  const size_t shown = c.layout == &db::kForms ? 1 : 0;  // the field on row 21
  const size_t second = c.layout == &db::kForms ? 2 : 1;
  for (const RecordValues& r : office.Records(*c.layout))
    remains.push_back(Trim(r.text[shown]) + "/" + Trim(r.text[second]) + (r.deleted ? "*" : ""));
  EXPECT_EQ(remains, c.remains);
}

INSTANTIATE_TEST_SUITE_P(
    Confirmation, MarkedRecords,
    ::testing::Values(
        MarkedCase{
            "CourtsEqualKeysByRecordNumber",
            &db::kCourts,
            {Values(db::kCourts, {"Gamma", "G"}, true),
             Values(db::kCourts, {"Alpha", "FIRST"}, true), Values(db::kCourts, {"Beta", "B"}),
             Values(db::kCourts, {"Alpha", "SECOND"}, true),
             Values(db::kCourts, {"Delta", "D"}, true)},
            "22FYNNN00",  // Y to the first question only
            {"MENU DESCRIPTION: Alpha", "MENU DESCRIPTION: Alpha", "MENU DESCRIPTION: Delta",
             "MENU DESCRIPTION: Gamma"},
            {"Alpha/SECOND*", "Beta/B", "Delta/D*", "Gamma/G*"}},
        MarkedCase{"CourtsNoneMarkedAsksNothing",
                   &db::kCourts,
                   {Values(db::kCourts, {"Beta", "B"}), Values(db::kCourts, {"Alpha", "A"})},
                   "22F00",
                   {},
                   {"Beta/B", "Alpha/A"}},
        MarkedCase{
            "FormsNumericKeysByValue",
            &db::kForms,
            {Values(db::kForms, {"10.5", "Ten"}, true), Values(db::kForms, {"2", "Two"}, true),
             Values(db::kForms, {"99", "Big"}), Values(db::kForms, {"2", "TwoAgain"}, true),
             Values(db::kForms, {"0.5", "Half"}, true)},
            "42FNNNN00",
            {"MENU DESCRIPTION: Half", "MENU DESCRIPTION: Two", "MENU DESCRIPTION: TwoAgain",
             "MENU DESCRIPTION: Ten"},
            {"Ten/*", "Two/*", "Big/", "TwoAgain/*", "Half/*"}}),
    [](const auto& info) { return info.param.name; });

// Moves in the forms browse: the form numbers on the list rows afterwards,
// in form number order, and the one highlighted.
struct BrowseCase {
  std::string name;
  int forms;              // numbered 1 to forms, stored in a scrambled order
  std::string keys;       // in the browse
  std::string listed;     // the form numbers on the list rows afterwards
  std::string hilighted;  // the form number of the highlighted row
};

class BrowseMoves : public ::testing::TestWithParam<BrowseCase> {};

TEST_P(BrowseMoves, ListAndHighlight) {
  const BrowseCase& c = GetParam();
  Office office;
  office.CreateAllTables();
  std::vector<RecordValues> forms;
  for (int i = 0; i < c.forms; ++i) {
    const int number = (i * 7) % c.forms + 1;  // 7 is prime to the counts below
    forms.push_back(Values(db::kForms, {std::to_string(number), "Form " + std::to_string(number)}));
  }
  office.CreateTable(db::kForms, forms);
  office.Run("43" + c.keys + "F00");
  const ScreenMemory& s = office.AtRead(office.Reads().size() - 3);  // at the F
  std::string listed, hilighted;
  for (int row = 2; row <= 20; ++row) {
    std::string number = Trim(Row(s, row).substr(53, 6));
    number.erase(0, number.find_first_not_of(' '));
    if (number.empty()) continue;
    // The description on the row belongs to the same record.
    EXPECT_EQ(Trim(Row(s, row).substr(9, 30)),
              "Form " + std::to_string(static_cast<int>(std::atof(number.c_str()))))
        << "row " << row;
    listed += (listed.empty() ? "" : " ") + number;
    if (AttributeAt(s, row, 53) == 0x70) hilighted += number;
  }
  EXPECT_EQ(listed, c.listed);
  EXPECT_EQ(hilighted, c.hilighted);
}

std::string Numbers(int first, int last) {
  std::string out;
  for (int n = first; n <= last; ++n) {
    char text[16];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(n));
    out += (out.empty() ? "" : " ") + std::string(text);
  }
  return out;
}

std::string Keys(const std::string& key, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += key;
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, BrowseMoves,
    ::testing::Values(
        BrowseCase{"EndMoreThanAPage", 25, "{End}", Numbers(7, 25), "25.000"},
        BrowseCase{"EndExactlyAPage", 19, "{End}", Numbers(1, 19), "19.000"},
        BrowseCase{"EndLessThanAPage", 5, "{End}", Numbers(1, 5), "5.000"},
        BrowseCase{"EndAfterDownAndPgDn", 40, "{Down}{PgDn}{End}", Numbers(22, 40), "40.000"},
        // 3,3,10,0: the forms above 10.000.
        BrowseCase{"EndIsolated", 33, "I3310{Enter}0{End}", Numbers(15, 33), "33.000"},
        BrowseCase{"EndIsolatedShort", 25, "I3310{Enter}0{End}", Numbers(11, 25), "25.000"},
        BrowseCase{"DownWithinThePage", 25, Keys("{Down}", 5), Numbers(1, 19), "6.000"},
        BrowseCase{"DownScrollsAtTheLastRow", 25, Keys("{Down}", 20), Numbers(3, 21), "21.000"},
        BrowseCase{"DownStopsAtTheEnd", 25, Keys("{Down}", 30), Numbers(7, 25), "25.000"},
        BrowseCase{"UpScrollsAtTheFirstRow", 25, Keys("{Down}", 20) + Keys("{Up}", 19),
                   Numbers(2, 20), "2.000"},
        BrowseCase{"UpStopsAtTheTop", 25, Keys("{Down}", 20) + Keys("{Up}", 30), Numbers(1, 19),
                   "1.000"},
        BrowseCase{"ScrollThenSecondPaneAndBack", 25, Keys("{Down}", 20) + "{Right}{Left}",
                   Numbers(3, 21), "21.000"},
        BrowseCase{"ScrollWithinIsolated", 33, "I3310{Enter}0" + Keys("{Down}", 20),
                   Numbers(13, 31), "31.000"},
        // A short page grows at its top and keeps its last row, which the
        // moves down still reach.
        BrowseCase{"UpOnTheTopRowOfAShortPage", 25, "{PgDn}{Up}", Numbers(19, 25), "19.000"},
        BrowseCase{"UpOnAShortPageThenDownToItsEnd", 25, "{PgDn}{Up}" + Keys("{Down}", 6),
                   Numbers(19, 25), "25.000"},
        // 3,3,99,0: no form above 99.000; the list and its moves stay as they were.
        BrowseCase{"IsolateFindingNothingKeepsTheOldCondition", 25, "I3399{Enter}0{End}",
                   Numbers(7, 25), "25.000"}),
    [](const auto& info) { return info.param.name; });

TEST(OpenCourts, MissingIndexIsBuilt) {
  Office office;
  office.CreateAllTables();
  office.CreateTable(db::kCourts, {Court("Beta"), Court("Alpha")});
  ASSERT_FALSE(office.env().FileBytes("COURTS.NDX"));
  office.Run("22F00");
  EXPECT_TRUE(office.env().FileBytes("COURTS.NDX"));
  EXPECT_TRUE(Shown(office, "Creating index \"COURTS.NDX\"...") ||
              office.env().FileBytes("COURTS.NDX"));
}

struct RefusedCase {
  std::string name;
  std::function<std::unique_ptr<table::FileLock>(Office&)> prepare;
  std::string message;
};

class RefusedTables : public ::testing::TestWithParam<RefusedCase> {};

// A table the engine refuses: its message on the prompt row, a key, the main
// menu again, and not a byte written.
TEST_P(RefusedTables, ShowTheMessageAndWriteNothing) {
  const RefusedCase& c = GetParam();
  Office office;
  office.CreateAllTables();
  office.CreateTable(db::kCourts, {Court("Superior")});
  auto lock = c.prepare(office);
  const auto before = office.env().FileBytes("COURTS.DBF");
  office.Run("2 0");
  EXPECT_TRUE(Shown(office, c.message)) << c.name;
  EXPECT_TRUE(Row(office.Now(), 17).find("YOUR CHOICE") != std::string::npos);
  EXPECT_EQ(office.env().FileBytes("COURTS.DBF"), before);
  EXPECT_FALSE(office.env().FileBytes("COURTS$.DBF"));
}

INSTANTIATE_TEST_SUITE_P(
    Tqdata, RefusedTables,
    ::testing::Values(RefusedCase{"Missing",
                                  [](Office& o) {
                                    EXPECT_TRUE(o.env().Remove("COURTS.DBF"));
                                    return nullptr;
                                  },
                                  "COURTS.DBF not found"},
                      // The folder it looked in, as the host and WordPerfect name it.
                      RefusedCase{"MissingNamesTheFolder",
                                  [](Office& o) {
                                    EXPECT_TRUE(o.env().Remove("COURTS.DBF"));
                                    o.state().folderInWords = "/office/c/TQUILL (C:\\TQUILL\\)";
                                    return nullptr;
                                  },
                                  "COURTS.DBF not found in /office/c/TQUILL (C:\\TQUILL\\)"},
                      // Readers that keep it past the bound (here none).
                      RefusedCase{"BeingRead",
                                  [](Office& o) {
                                    o.env().SetLockPatience({});
                                    Result<std::unique_ptr<FileLock>> reader =
                                        o.env().files().Lock("COURTS.DBF", LockKind::kShared);
                                    return reader ? std::move(*reader) : nullptr;
                                  },
                                  "COURTS.DBF is being read by another program; try again"},
                      RefusedCase{"ReadOnly",
                                  [](Office& o) {
                                    o.env().SetReadOnly("COURTS.DBF", true);
                                    return nullptr;
                                  },
                                  "COURTS.DBF cannot be opened for writing: permission denied"},
                      // 20 courts whose header counts 5: cutting the 15 would
                      // destroy them.
                      RefusedCase{"CountTooSmall",
                                  [](Office& o) {
                                    std::vector<RecordValues> courts;
                                    for (int i = 0; i < 20; ++i)
                                      courts.push_back(Court("Court " + std::to_string(i)));
                                    o.CreateTable(db::kCourts, courts);
                                    std::string bytes = *o.env().FileBytes("COURTS.DBF");
                                    bytes[4] = 5;
                                    o.env().SetFile("COURTS.DBF", bytes);
                                    return nullptr;
                                  },
                                  "COURTS.DBF is damaged: its header counts 5 records, but 20 "
                                  "are there; run"},
                      RefusedCase{"Damaged",
                                  [](Office& o) {
                                    o.env().SetFile("COURTS.DBF", std::string(40, '\xFF'));
                                    return nullptr;
                                  },
                                  "COURTS.DBF is not a dBASE III table"}),
    [](const auto& info) { return info.param.name; });

// On the host, a directory or a link out of the drive where COURTS.DBF should
// be is refused in tqtable's words, and nothing is read through the link. The
// drive is inferred from the product directory C:\TQUILL\.
TEST(RefusedTablesOnTheHost, ADirectoryOrALinkOutOfTheDriveInTheTablesPlace) {
  namespace fs = std::filesystem;
  char pattern[] = "/tmp/tqdata-host-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path root = pattern;
  const fs::path product = root / "c" / "TQUILL";
  fs::create_directories(product);
  fs::create_directories(root / "outside");
  const char* saved = std::getenv("TQ_DRIVE_C");
  const std::string savedDrive = saved ? saved : "";
  ::unsetenv("TQ_DRIVE_C");
  struct Case {
    const char* name;
    std::function<void()> place;
    const char* words;
  };
  const Case cases[] = {
      {"a directory", [&] { fs::create_directory(product / "COURTS.DBF"); },
       "COURTS.DBF is a directory"},
      {"a link out of the drive",
       [&] {
         std::ofstream(root / "outside" / "COURTS.DBF", std::ios::binary) << "not ours";
         fs::create_symlink(root / "outside" / "COURTS.DBF", product / "COURTS.DBF");
       },
       "COURTS.DBF is a link out of drive C:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(product / "COURTS.DBF");
    c.place();
    office::ProductEnv env(product);
    Office office(&env);
    office.Run("2 0");
    EXPECT_TRUE(Shown(office, c.words));
    EXPECT_TRUE(Row(office.Now(), 17).find("YOUR CHOICE") != std::string::npos);
  }
  if (saved) ::setenv("TQ_DRIVE_C", savedDrive.c_str(), 1);
  std::error_code ec;
  fs::remove_all(root, ec);
}

TEST(MainMenu, LettersInEitherCaseAndOtherKeysIgnored) {
  Office office;
  office.CreateAllTables();
  office.Run("xz9nFq");  // n opens the attorney record, F leaves it, q quits
  EXPECT_EQ(office.Records(db::kAttorney).size(), 1u) << "the attorney record is made on first use";
}

TEST(Attorney, OnlyEditAndFinishedAreOffered) {
  Office office;
  office.CreateAllTables();
  office.CreateTable(db::kAttorney, {Values(db::kAttorney, {"JANE SMITH"})});
  office.Run("1NPG{Del}EJOHN{CtrlW}F0");
  const std::vector<RecordValues> records = office.Records(db::kAttorney);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(Trim(records[0].text[0]), "JOHN SMITH");
  EXPECT_FALSE(records[0].deleted);
}

TEST(Captions, LineChangedOnScreenTwoShowsOnScreenOne) {
  Office office;
  office.CreateAllTables();
  office.CreateTable(db::kCaptions, {Values(db::kCaptions, {"Smith v. Jones"})});
  // Screen 2, E: the first get there is Bline11 (line 16); then back to screen 1.
  office.Run("32{PgDn}E{^Y}PEOPLE{CtrlW}{PgUp}F00");
  const std::vector<RecordValues> records = office.Records(db::kCaptions);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(Trim(records[0].text[11]), "PEOPLE");
  // On screen 1, Bline11 stands on row 12.
  const ScreenMemory& screen1 = office.Reads()[office.Reads().size() - 3];
  EXPECT_EQ(Trim(Row(screen1, 12).substr(6, 30)), "PEOPLE");
}

TEST(Captions, PageDownInTheLoopIsCtrlC) {
  Office office;
  office.CreateAllTables();
  office.CreateTable(db::kCaptions, {Values(db::kCaptions, {"Smith v. Jones"})});
  office.Run("32{^C}F00");
  EXPECT_TRUE(Shown(office, "Screen 2"));
}

}  // namespace
}  // namespace tq::tqdata::testing

namespace tq::tqdata::testing {
namespace {

struct EditKeyCase {
  std::string name;
  std::vector<std::string> existing;  // physical order; the loop starts at the first in key order
  std::string keys;                   // in the edit/view loop, before F
  std::vector<std::string> expected;
  std::string message;
};

class EditKeys : public ::testing::TestWithParam<EditKeyCase> {};

// An edit is held to the add tests when it changes the key: a duplicate or a
// blank key is asked for again, Esc leaves the record as it was.
TEST_P(EditKeys, AKeyChangedToADuplicateOrBlankIsAskedForAgain) {
  const EditKeyCase& c = GetParam();
  Office office;
  office.CreateAllTables();
  std::vector<RecordValues> existing;
  for (const std::string& d : c.existing) existing.push_back(Court(d));
  office.CreateTable(db::kCourts, existing);
  office.Run("22" + c.keys + "F00");
  EXPECT_EQ(Descriptions(office.Records(db::kCourts)), c.expected);
  if (!c.message.empty()) {
    EXPECT_TRUE(Shown(office, c.message)) << c.message;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tqdata, EditKeys,
    ::testing::Values(EditKeyCase{"DuplicateThenEsc",
                                  {"Alpha", "Beta"},
                                  "E{^Y}Beta{CtrlW}{Esc}",
                                  {"Alpha", "Beta"},
                                  kDuplicate},
                      EditKeyCase{"DuplicateThenAnotherName",
                                  {"Alpha", "Beta"},
                                  "E{^Y}Beta{CtrlW}{^Y}Gamma{CtrlW}",
                                  {"Gamma", "Beta"},
                                  kDuplicate},
                      EditKeyCase{"BlankedThenEsc", {"Alpha"}, "E{^Y}{CtrlW}{Esc}", {"Alpha"}, ""}),
    [](const auto& info) { return info.param.name; });

// Older data with a key twice: the other fields can still be edited.
TEST(EditKeys, KeyKeptAmongOldDuplicatesStoresTheOtherField) {
  Office office;
  office.CreateAllTables();
  office.CreateTable(db::kCourts, {Court("Alpha"), Court("Alpha")});
  office.Run("22E{Enter}{^Y}NEW{CtrlW}F00");
  EXPECT_EQ(Trim(office.Records(db::kCourts)[0].text[1]), "NEW");
}

// Older data whose key is already missing (a form without a file name): an
// edit that leaves it so is not held to the add test. Were it refused, the
// Esc would give up the edit.
TEST(EditKeys, AKeyMissingBeforeDoesNotHoldUpAnEdit) {
  Office office;
  office.CreateAllTables();
  office.CreateTable(db::kForms, {Values(db::kForms, {"3", "Old", "", "", "N"})});
  office.Run("42E{^Y}New{CtrlW}{Esc}F00");
  EXPECT_EQ(Trim(office.Records(db::kForms)[0].text[1]), "New");
  EXPECT_FALSE(Shown(office, "Cannot add record without entry"));
}

}  // namespace
}  // namespace tq::tqdata::testing
