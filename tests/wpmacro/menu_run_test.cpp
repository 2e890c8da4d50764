// The generated menus run with the real TqMenu in the macro interpreter: key
// scripts to the file that WordPerfect would merge.
#include <gtest/gtest.h>

#include <optional>

#include "menu_office.h"

namespace tq::testing {
namespace {

DbfRecord Court(std::string_view description, std::string_view line1 = "SUPERIOR COURT") {
  return DbfRecord(db::kCourts).Set(0, description).Set(1, line1);
}

DbfRecord Caption(std::string_view description) {
  return DbfRecord(db::kCaptions).Set(0, description).Set(1, "JOHN DOE,");
}

DbfRecord Form(std::string_view number, std::string_view description, std::string_view file) {
  return DbfRecord(db::kForms).Set(0, number).Set(1, description).Set(3, file).Set(4, "N");
}

DbfRecord Signature(std::string_view description, std::string_view type) {
  return DbfRecord(db::kSignatures).Set(0, description).Set(1, type).Set(2, "JOHN SMITH");
}

struct KeyCase {
  const char* name;
  wpm::Words keys;
  std::optional<std::string> merged;  // nullopt: nothing is merged
  const char* shown = nullptr;        // a text the screen shows at some key read
};

void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << c.name;
}

// The run ended by TqMenu's {QUIT}, having typed the merge of the expected
// file and no other keystroke (or none at all).
void ExpectOutcome(const MenuOfficeTest::Run& run, const KeyCase& c) {
  ASSERT_EQ(run.result.outcome, wpm::Outcome::kQuit) << run.result.error;
  if (c.merged) {
    EXPECT_EQ(run.typed, MenuOfficeTest::MergeKeys(*c.merged));
  } else {
    EXPECT_EQ(run.typed, wpm::Words{});
  }
  if (c.shown) {
    EXPECT_TRUE(MenuOfficeTest::EverShows(run, c.shown)) << c.shown;
  }
}

class CourtsMenu : public MenuOfficeTest, public ::testing::WithParamInterface<KeyCase> {
 protected:
  void SetUp() override {
    MenuOfficeTest::SetUp();
    std::vector<DbfRecord> courts;
    for (int i = 1; i <= 45; ++i) courts.push_back(Court("Court " + std::to_string(i)));
    WriteDatabase("COURTS.DBF", db::kCourts, courts);
    RewriteContext context = Context();
    ASSERT_EQ(RewriteCourts(context), RewriteResult::kDone);
  }
};

TEST_P(CourtsMenu, KeysToTheMergedFile) {
  const KeyCase& c = GetParam();
  const Run run = RunMacro("C:\\TQUILL\\GetCRT", c.keys);
  ExpectOutcome(run, c);
}

const wpm::Words kCancel = {macro::key::kCancel};
const wpm::Words kEnter = {macro::key::kEnter};

wpm::Words Then(wpm::Words a, const wpm::Words& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, CourtsMenu,
    ::testing::Values(
        KeyCase{"FirstPage", Lines({"3"}), "C:\\TQUILL\\-CRT3.PF", "Court 20"},
        // The page finder, not the page on the screen, picks the choice macro.
        KeyCase{"PageTwoTypedOnPageOne", Lines({"23"}), "C:\\TQUILL\\-CRT23.PF"},
        // Numbers on the last page pass every clause of the page finder.
        KeyCase{"LastPageTypedOnPageOne", Lines({"45"}), "C:\\TQUILL\\-CRT45.PF"},
        KeyCase{"LastPageTypedOnTheLastPage", Lines({"+", "+", "45"}), "C:\\TQUILL\\-CRT45.PF",
                "Court 41"},
        KeyCase{"PlusAndMinus", Lines({"+", "+", "+", "-", "21"}), "C:\\TQUILL\\-CRT21.PF",
                "Court 21"},
        KeyCase{"MinusOnPageOneStays", Lines({"-", "2"}), "C:\\TQUILL\\-CRT2.PF"},
        KeyCase{"LeadingZero", Lines({"07"}), "C:\\TQUILL\\-CRT7.PF"},
        // Position 50 is on the menu's last page but holds no court.
        KeyCase{"EmptyPositionThenEnter", Then(Lines({"50"}), kEnter), std::nullopt,
                "not on the menu"},
        KeyCase{"NotANumberThenAChoice", Lines({"x1", "1.5", "61", "4"}), "C:\\TQUILL\\-CRT4.PF",
                "not on the menu"},
        // Quotes and tildes typed are read as characters, never as
        // part of an expression.
        KeyCase{"QuotesAndTildesAreNotOnTheMenu", Lines({"\"", "\"1\"", "2~", "+\"", "5"}),
                "C:\\TQUILL\\-CRT5.PF", "not on the menu"},
        KeyCase{"SevenDigitsAreNotOnTheMenu", Then(Lines({"0000003"}), kEnter), std::nullopt,
                "not on the menu"},
        KeyCase{"EnterAloneEnds", kEnter, std::nullopt},
        KeyCase{"CancelEnds", kCancel, std::nullopt},
        KeyCase{"CancelWhileTyping", Then(wpm::ScriptedKeys::Typed("4", false), kCancel),
                std::nullopt},
        KeyCase{"BackspaceCorrects",
                Then(Then(wpm::ScriptedKeys::Typed("49", false), {macro::key::kBackspace}),
                     Lines({"1"})),
                "C:\\TQUILL\\-CRT41.PF"}),
    [](const auto& info) { return std::string(info.param.name); });

// Past fifty pages the page finder's bounds have seven digits.
TEST_F(MenuOfficeTest, ALongMenuFindsEveryPage) {
  std::vector<DbfRecord> courts;
  for (int i = 1; i <= 1005; ++i) courts.push_back(Court("Court " + std::to_string(i)));
  WriteDatabase("COURTS.DBF", db::kCourts, courts);
  RewriteContext context = Context();
  ASSERT_EQ(RewriteCourts(context), RewriteResult::kDone);
  for (const char* choice : {"999", "1000", "1001", "1005", "21"}) {
    const Run run = RunMacro("C:\\TQUILL\\GetCRT", Lines({choice}));
    ASSERT_EQ(run.result.outcome, wpm::Outcome::kQuit) << run.result.error;
    EXPECT_EQ(run.typed, MergeKeys("C:\\TQUILL\\-CRT" + std::string(choice) + ".PF")) << choice;
  }
}

TEST_F(MenuOfficeTest, AccentedAndTildeDescriptionsShowWholeAndChooseRight) {
  WriteDatabase("COURTS.DBF", db::kCourts,
                {Court("QU\x90"
                       "BEC SUPERIOR COURT"),
                 Court("Smith ~ Jones ~ Co"), Court("Third")});
  RewriteContext context = Context();
  ASSERT_EQ(RewriteCourts(context), RewriteResult::kDone);
  const Run run = RunMacro("C:\\TQUILL\\GetCRT", Lines({"3"}));
  ASSERT_EQ(run.result.outcome, wpm::Outcome::kQuit) << run.result.error;
  ASSERT_FALSE(run.screens.empty());
  // Items 1 and 2 at rows 2 and 4 from column 1: number, two blanks, text.
  EXPECT_EQ(RowText(run.screens[0], 2).substr(1, 24),
            "1  QU\x90"
            "BEC SUPERIOR COURT");
  EXPECT_EQ(RowText(run.screens[0], 4).substr(1, 21), "2  Smith ~ Jones ~ Co");
  EXPECT_EQ(RowText(run.screens[0], 6).substr(1, 8), "3  Third");
  EXPECT_EQ(run.typed, MergeKeys("C:\\TQUILL\\-CRT3.PF"));
}

class FormsMenu : public MenuOfficeTest, public ::testing::WithParamInterface<KeyCase> {
 protected:
  void SetUp() override {
    MenuOfficeTest::SetUp();
    std::vector<DbfRecord> forms = {
        Form(" 0.500", "Half", "HALF.WP"), Form(" 1.000", "One", "ONE.WP"),
        Form(" 2.250", "Two and a quarter", "TWOQ.WP"), Form(" 3.000", "Pleadings", "CATEGORY"),
        Form(" 4.000", "Letter", "LETTER~1.WP")};
    for (int i = 5; i <= 20; ++i) forms.push_back(Form(" 5.000", "Filler", "FILL.WP"));
    forms.push_back(Form("12.500", "On page two", "PAGE2.WP"));
    WriteDatabase("FORMS.DBF", db::kForms, forms);
    RewriteContext context = Context();
    ASSERT_EQ(RewriteForms(context), RewriteResult::kDone);
  }
};

TEST_P(FormsMenu, KeysToTheMergedFile) {
  const KeyCase& c = GetParam();
  const Run run = RunMacro("C:\\TQUILL\\GetForm", c.keys);
  ExpectOutcome(run, c);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, FormsMenu,
    ::testing::Values(KeyCase{"AsShown", Lines({"2.250"}), "C:\\FORMS\\TWOQ.WP"},
                      KeyCase{"TypedShort", Lines({"2.25"}), "C:\\FORMS\\TWOQ.WP"},
                      KeyCase{"HalfWithoutZero", Lines({".5"}), "C:\\FORMS\\HALF.WP", " .500"},
                      KeyCase{"HalfWithZero", Lines({"0.5"}), "C:\\FORMS\\HALF.WP"},
                      KeyCase{"WholeNumber", Lines({"1"}), "C:\\FORMS\\ONE.WP"},
                      KeyCase{"OnPageTwo", Lines({"12.5"}), "C:\\FORMS\\PAGE2.WP"},
                      // A short name's '~' reaches the merge whole.
                      KeyCase{"TildeInAFileName", Lines({"4"}), "C:\\FORMS\\LETTER~1.WP"},
                      KeyCase{"CategoryIsNeverMerged", Then(Lines({"3"}), kEnter), std::nullopt,
                              "not a form"},
                      // The choice macro leaves {VAR 1} alone when nothing matches: a
                      // number after a heading must not find the heading again.
                      KeyCase{"AbsentNumberAfterACategory", Then(Lines({"3", "7.5"}), kEnter),
                              std::nullopt, "That number is not on the menu"},
                      KeyCase{"FourDecimalsAreNotOnTheMenu", Then(Lines({"2.2500"}), kEnter),
                              std::nullopt, "not on the menu"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuOfficeTest, PleadingSignatureThroughTheLauncherAndTheHook) {
  WriteDatabase("SIGS.DBF", db::kSignatures,
                {Signature("Smith", "P"), Signature("Jones letter", "L"), Signature("Doe", "P")});
  WriteLauncherMacros(files(), paths_);
  RewriteContext context = Context();
  ASSERT_EQ(RewriteSignatures(context, 'P'), RewriteResult::kDone);
  const Run run = RunMacro("C:\\WP51\\PSig", Lines({"2"}));
  ASSERT_EQ(run.result.outcome, wpm::Outcome::kQuit) << run.result.error;
  EXPECT_EQ(run.result.macros, (std::vector<std::string>{
                                   "C:\\WP51\\PSig", "TqPath", "C:\\TQUILL\\B4PSig",
                                   "C:\\TQUILL\\GetPSig", "C:\\TQUILL\\TqMenu", "C:\\TQUILL\\PSig1",
                                   "C:\\TQUILL\\GtPSigPg", "C:\\TQUILL\\cPSig1"}));
  // B4PSig goes to the end of the document before the menu.
  EXPECT_EQ(run.typed, Then({0x8008, 0x8008, 0x801A}, MergeKeys("C:\\TQUILL\\PSig2.PF")));
  EXPECT_TRUE(EverShows(run, "2  Pld  Doe"));
}

TEST_F(MenuOfficeTest, LetterSignatureThroughTheLauncherAndAnEmptyMenu) {
  WriteLauncherMacros(files(), paths_);
  RewriteContext context = Context();
  WriteDatabase("SIGS.DBF", db::kSignatures, {Signature("Smith", "P")});
  ASSERT_EQ(RewriteSignatures(context, 'L'), RewriteResult::kDone);
  // No letter signature: the menu start macro gives page count 0.
  Run run = RunMacro("C:\\WP51\\LSig", {});
  ASSERT_EQ(run.result.outcome, wpm::Outcome::kQuit) << run.result.error;
  EXPECT_EQ(RowText(run.last, 24).substr(0, 27), "This menu has no items yet.");
  EXPECT_EQ(run.typed, (wpm::Words{0x8008, 0x8008, 0x801A}));  // B4LSig's move only

  WriteDatabase("SIGS.DBF", db::kSignatures,
                {Signature("Smith", "P"), Signature("Jones", "L"), Signature("Brown", "L")});
  ASSERT_EQ(RewriteSignatures(context, 'L'), RewriteResult::kDone);
  run = RunMacro("C:\\WP51\\LSig", Lines({"2"}));
  ASSERT_EQ(run.result.outcome, wpm::Outcome::kQuit) << run.result.error;
  EXPECT_EQ(run.typed, Then({0x8008, 0x8008, 0x801A}, MergeKeys("C:\\TQUILL\\LSig2.PF")));
  EXPECT_TRUE(EverShows(run, "2  Ltr  Brown"));
}

// The hooks at the ends of the generated files, as WordPerfect runs them after
// each merge: the start file's hook takes the product path from TqPath.WPM
// and starts the courts menu; the court file's hook the captions menu; the
// caption file's hook leaves the cursor on a new line.
TEST_F(MenuOfficeTest, APleadingRunsThroughTheHooksOfTheStartCourtAndCaptionFiles) {
  WriteDatabase("COURTS.DBF", db::kCourts, {Court("One"), Court("Two"), Court("Three")});
  WriteDatabase("CAPTIONS.DBF", db::kCaptions, {Caption("Doe"), Caption("Roe"), Caption("Poe")});
  WriteLauncherMacros(files(), paths_);
  RewriteContext context = Context();
  ASSERT_EQ(RewriteCourts(context), RewriteResult::kDone);
  ASSERT_EQ(RewriteCaptions(context), RewriteResult::kDone);
  const wpm::Words toTheEnd = {0x8008, 0x8008, 0x801A};

  Run run = RunMacro("C:\\TQUILL\\-GetClnt", Lines({"2"}));
  ASSERT_EQ(run.result.outcome, wpm::Outcome::kQuit) << run.result.error;
  EXPECT_EQ(run.result.macros,
            (std::vector<std::string>{"C:\\TQUILL\\-GetClnt", "TqPath", "C:\\TQUILL\\GetCRT",
                                      "C:\\TQUILL\\TqMenu", "C:\\TQUILL\\-CRT1",
                                      "C:\\TQUILL\\Gt-CRTPg", "C:\\TQUILL\\c-CRT1"}));
  EXPECT_EQ(run.typed, Then(toTheEnd, MergeKeys("C:\\TQUILL\\-CRT2.PF")));

  run = RunMacro("C:\\TQUILL\\-Lin8&11", Lines({"3"}), {{"TqPath", "C:\\TQUILL\\"}});
  ASSERT_EQ(run.result.outcome, wpm::Outcome::kQuit) << run.result.error;
  EXPECT_EQ(run.typed, Then(toTheEnd, MergeKeys("C:\\TQUILL\\-BOX3.PF")));
  EXPECT_TRUE(EverShows(run, "3  Poe"));

  run = RunMacro("C:\\TQUILL\\-Parens", {});
  ASSERT_EQ(run.result.outcome, wpm::Outcome::kEnded) << run.result.error;
  EXPECT_EQ(run.typed, Then(toTheEnd, {macro::key::kEnter}));
}

// Alt-C merges the start file named through TqPath; Alt-F starts the forms
// menu.
TEST_F(MenuOfficeTest, TheAltLaunchersStartTheStartFileAndTheFormsMenu) {
  WriteDatabase("FORMS.DBF", db::kForms, {Form(" 1.000", "One", "ONE.WP")});
  WriteLauncherMacros(files(), paths_);
  RewriteContext context = Context();
  ASSERT_EQ(RewriteForms(context), RewriteResult::kDone);
  Run run = RunMacro("C:\\WP51\\AltC", {});
  ASSERT_EQ(run.result.outcome, wpm::Outcome::kEnded) << run.result.error;
  EXPECT_EQ(run.typed, MergeKeys("C:\\TQUILL\\-Start.pf"));
  run = RunMacro("C:\\WP51\\AltF", Lines({"1"}));
  ASSERT_EQ(run.result.outcome, wpm::Outcome::kQuit) << run.result.error;
  EXPECT_EQ(run.typed, MergeKeys("C:\\FORMS\\ONE.WP"));
}

TEST_F(MenuOfficeTest, TheSignatureHooksLeaveTheCursorAtTheEnd) {
  Run run = RunMacro("C:\\TQUILL\\AftPSig", {});
  ASSERT_EQ(run.result.outcome, wpm::Outcome::kEnded) << run.result.error;
  EXPECT_EQ(run.typed, (wpm::Words{0x8008, 0x8008, 0x801A}));
  EXPECT_EQ(RowText(run.last, 24).substr(0, 34), "Type the client names after \"for\".");
  run = RunMacro("C:\\TQUILL\\AftLSig", {});
  ASSERT_EQ(run.result.outcome, wpm::Outcome::kEnded) << run.result.error;
  EXPECT_EQ(run.typed, (wpm::Words{0x8008, 0x8008, 0x801A}));
}

// WordPerfect's current directory is seldom the product directory.
TEST_F(MenuOfficeTest, MenusRunFromAnyCurrentDirectory) {
  std::vector<DbfRecord> courts;
  for (int i = 1; i <= 30; ++i) courts.push_back(Court("Court " + std::to_string(i)));
  WriteDatabase("COURTS.DBF", db::kCourts, courts);
  RewriteContext context = Context();
  ASSERT_EQ(RewriteCourts(context), RewriteResult::kDone);
  fs::current_path(root_);
  const Run run = RunMacro("C:\\TQUILL\\GetCRT", Lines({"25"}));
  ASSERT_EQ(run.result.outcome, wpm::Outcome::kQuit) << run.result.error;
  EXPECT_EQ(run.typed, MergeKeys("C:\\TQUILL\\-CRT25.PF"));
}

// The path screen refuses such a path; written anyway, the menus still work.
TEST_F(MenuOfficeTest, ATildeInTheProductPath) {
  MakeOffice("PROGRA~1");
  WriteDatabase("COURTS.DBF", db::kCourts, {Court("One"), Court("Two")});
  RewriteContext context = Context();
  ASSERT_EQ(RewriteCourts(context), RewriteResult::kDone);
  const Run run = RunMacro("C:\\PROGRA~1\\GetCRT", Lines({"2"}));
  ASSERT_EQ(run.result.outcome, wpm::Outcome::kQuit) << run.result.error;
  EXPECT_EQ(run.typed, MergeKeys("C:\\PROGRA~1\\-CRT2.PF"));
}

}  // namespace
}  // namespace tq::testing
