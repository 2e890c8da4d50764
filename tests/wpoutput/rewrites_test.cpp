/*
 * Runs the rewrites that turn the office's databases into menu macros and item files, and checks
 * the result by decoding those macros again. A test writes a database into the office folder,
 * takes a context on the shared session and paths, and calls one rewrite. It then looks in the
 * product folder for the menu pages, their choice macros and the menu start, and in the office
 * folder for the item files and the page finder. The database must be in place before the call,
 * and loops over several cases rebuild the whole office between them so that no file carries over.
 */
#include "wpoutput/rewrites.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "fake_forms_check.h"
#include "menu_fixture.h"
#include "platform/console/memory_console.h"
#include "tests/support/dbf_builder.h"
#include "textui/screen.h"
#include "wpd_text.h"
#include "wpoutput/primary_files.h"

namespace tq::testing {
namespace {

// Stops at the first zero; if there is none, find returns the end and the whole array is taken.
std::string PathString(const PathText& path) {
  return std::string(path.data(), std::find(path.begin(), path.end(), '\0') - path.begin());
}

// The suites below are aliases of this class, which gives each group of tests its own suite name
// over a single fixture.
class RewriteOffice : public MenuOffice {
 protected:
  // The session goes with the file system of each SetUp.
  void SetUp() override {
    MenuOffice::SetUp();
    // Built after the base SetUp because it takes the file system that files() returns at that
    // moment.
    session_ = std::make_unique<Session>(console_, false, files());
  }
  void TearDown() override {
    // The reverse of SetUp: the session goes before the base takes down what the session was built
    // on.
    session_.reset();
    MenuOffice::TearDown();
  }
  // Dereferences session_, so it may be called only between SetUp and TearDown. Loops that rebuild
  // the office take a new context in each round. The check may be null.
  RewriteContext Context(FormsCheck* check = nullptr) { return {*session_, paths_, check}; }

  void WriteDatabase(std::string_view name, const db::TableLayout& layout,
                     const std::vector<DbfRecord>& records, bool endMark = true) {
    // Opening the stream truncates, so a second call with the same name replaces the database.
    // Without the end mark the file stops right behind its last record.
    std::ofstream out(Office() / std::string(name), std::ios::binary);
    const std::string bytes = DbfFile(layout, records, endMark);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  // Files of the office other than the databases.
  std::vector<std::string> Written() const {
    std::vector<std::string> names;
    // The length is tested first because size() - 4 would wrap around for a shorter name. The
    // comparison is case-sensitive and relies on the listing giving names in capitals.
    for (const std::string& n : Listing(Office()))
      if (n.size() < 4 || n.substr(n.size() - 4) != ".DBF") names.push_back(n);
    return names;
  }

  std::vector<uint8_t> Bytes(const fs::path& dir, std::string_view name) const {
    const fs::path path = Find(dir, name);
    // A missing file is reported here and comes back as no bytes, so the caller's comparison goes
    // on instead of trying to read an empty path.
    EXPECT_FALSE(path.empty()) << name << " missing";
    return path.empty() ? std::vector<uint8_t>() : ReadHostFile(path);
  }

  // The menu start macro's words for a given prefix and page count.
  Words MenuStart(std::string_view prefix, std::string_view pages) const {
    // The chain reaches TqMenu through the variable TqPath, not a written-out path, so that
    // assignment has to come before it. For 25 courts, 5 is given -CRT and 7 is given 2.
    return Body()
        .W(word::kAssign)
        .T("TqPath~")
        .T(PathString(paths_.productPath))
        .T("~")
        .W(word::kLineBreak)
        .W(word::kAssign)
        .T("5~")
        .T(prefix)
        .T("~")
        .W(word::kLineBreak)
        .W(word::kAssign)
        .T("7~")
        .T(pages)
        .T("~")
        .W(word::kLineBreak)
        .W(word::kChain)
        .W(word::kVariable)
        .T("TqPath~TqMenu~")
        .W(word::kLineBreak)
        .W(word::kReturn)
        .W(word::kMacroEnd);
  }

  // Declared before session_, which uses it: members are destroyed in reverse order, so the
  // console outlives the session.
  MemoryConsole console_;
  std::unique_ptr<Session> session_;
};

DbfRecord Court(std::string_view description, std::string_view line1 = "SUPERIOR COURT") {
  // Fields 1 and 2 are the first two lines of the court. EachItemFileHoldsItsOwnRecord rebuilds
  // the same two lines by hand, so a change here must be made there too.
  return DbfRecord(db::kCourts).Set(0, description).Set(1, line1).Set(2, "COUNTY OF ALAMEDA");
}

DbfRecord Caption(std::string_view description, std::string_view line1 = "JOHN DOE,") {
  return DbfRecord(db::kCaptions).Set(0, description).Set(1, line1).Set(2, "  Plaintiff,");
}

std::vector<DbfRecord> Courts(size_t count) {
  std::vector<DbfRecord> records;
  for (size_t i = 1; i <= count; ++i)
    records.push_back(Court("Court " + std::to_string(i), "COURT LINE " + std::to_string(i)));
  return records;
}

std::string Padded(std::string_view text, size_t width) {
  std::string s(text);
  // Cuts a longer text as well as padding a short one, so the result has exactly the given width.
  s.resize(width, ' ');
  return s;
}

// What the menu shows for a position: its number and its text.
std::vector<std::string> Numbers(const std::vector<PageItem>& items) {
  std::vector<std::string> out;
  for (const PageItem& i : items) out.push_back(i.number);
  return out;
}

std::vector<std::string> Range(size_t first, size_t last) {
  std::vector<std::string> out;
  // Both ends are included, and a first number above the last gives an empty list.
  for (size_t n = first; n <= last; ++n) out.push_back(std::to_string(n));
  return out;
}

using CourtsRewrite = RewriteOffice;

TEST_F(CourtsRewrite, TwentyFiveCourtsMakeTwoPages) {
  WriteDatabase("COURTS.DBF", db::kCourts, Courts(25));
  RewriteContext context = Context();
  ASSERT_EQ(RewriteCourts(context), RewriteResult::kDone);

  // Each page is a pair, the menu page and its choice macro with a C in front, and one menu start
  // serves them all: two pages make five files.
  EXPECT_EQ(Listing(Product()), (std::vector<std::string>{"-CRT1.WPM", "-CRT2.WPM", "C-CRT1.WPM",
                                                          "C-CRT2.WPM", "GETCRT.WPM"}));
  std::vector<std::string> office = {"GT-CRTPG.WPM"};
  for (int n = 1; n <= 25; ++n) office.push_back("-CRT" + std::to_string(n) + ".PF");
  // Counting order is not listing order: sorted as text, -CRT10.PF comes before -CRT2.PF.
  std::sort(office.begin(), office.end());
  EXPECT_EQ(Written(), office);

  // The finder has one clause for each page after the first. Its bound is that page's first number
  // with 000 behind it, 21 giving 21000, and it is paired with the number of the page before.
  EXPECT_EQ(MacroWords(Office(), "Gt-CRTPg.WPM"),
            Concat({PageFinderClause("21000", "1"), kReturnEnd}));
  EXPECT_EQ(MacroWords(Product(), "GetCRT.WPM"), MenuStart("-CRT", "2"));

  const std::vector<PageItem> page2 = ReadMenuPage(MacroWords(Product(), "-CRT2.wpm"));
  ASSERT_EQ(page2.size(), 20u);
  EXPECT_EQ(Numbers(page2), Range(21, 40));
  EXPECT_EQ(page2[4].text, "  " + Padded("Court 25", 30));
  // Pages have 20 positions however few records are left. Court 25 is the fifth on page 2;
  // position 26 keeps its number but has 32 blanks for text, the two in front and the 30 of the
  // description.
  EXPECT_EQ(page2[5].text, std::string(32, ' '));

  const std::vector<ChoiceClause> choices = ReadChoiceMacro(MacroWords(Product(), "c-CRT2.wpm"));
  ASSERT_EQ(choices.size(), 20u);
  EXPECT_EQ(choices[0], (ChoiceClause{"21", "C:\\TQUILL\\-CRT21.PF"}));
  EXPECT_EQ(choices[4], (ChoiceClause{"25", "C:\\TQUILL\\-CRT25.PF"}));
  // A position without a record still has its clause, with an empty file name.
  EXPECT_EQ(choices[5], (ChoiceClause{"26", ""}));
}

TEST_F(CourtsRewrite, EachItemFileHoldsItsOwnRecord) {
  WriteDatabase("COURTS.DBF", db::kCourts, Courts(22));
  RewriteContext context = Context();
  ASSERT_EQ(RewriteCourts(context), RewriteResult::kDone);

  // The first record, one inside page 1, and both records of page 2, so that a count restarting at
  // the page break would show.
  for (int n : {1, 7, 21, 22}) {
    SCOPED_TRACE(n);
    CourtLines lines{};
    for (auto& line : lines) line.fill(' ');
    const std::string line1 = "COURT LINE " + std::to_string(n);
    std::copy(line1.begin(), line1.end(), lines[0].begin());
    const std::string line2 = "COUNTY OF ALAMEDA";
    std::copy(line2.begin(), line2.end(), lines[1].begin());
    // The expected file comes from the same writer, so this checks which record went into which
    // file; the bytes themselves are tested with the writer. Each round overwrites EXPECTED.PF.
    EXPECT_TRUE(WriteCourtFile(files(), paths_.productPath, lines, "EXPECTED.PF"));
    EXPECT_EQ(Bytes(Office(), "-CRT" + std::to_string(n) + ".PF"), Bytes(Office(), "EXPECTED.PF"));
  }
}

TEST_F(CourtsRewrite, ItemFilesReadBackAsTheirRecordsText) {
  WriteDatabase("COURTS.DBF", db::kCourts, Courts(8));
  RewriteContext context = Context();
  ASSERT_EQ(RewriteCourts(context), RewriteResult::kDone);
  using tq::test::WpdText;
  TQ_WPD_TEXT(text, Find(Office(), "-CRT7.PF"));
  // The first court line stands behind the > sign, so its centring prints as a tab. The second
  // starts its own line and prints without one.
  EXPECT_EQ(text, ">\tCOURT LINE 7\nCOUNTY OF ALAMEDA\n\n<\nC:\\TQUILL\\-Lin8&11.WPM~\n");
}

// Courts and captions walk their files the same way; the edge cases of page
// breaks hold for both.
struct TitleFamily {
  const char* name;
  const char* database;
  const db::TableLayout* layout;
  // Begins or forms part of the generated names: -CRT gives -CRT1.wpm, c-CRT1.wpm, -CRT1.PF and
  // Gt-CRTPg.WPM.
  const char* prefix;
  // Held separately because it cannot be built from the prefix: it has no hyphen.
  const char* startName;
  std::function<RewriteResult(RewriteContext&)> rewrite;
  std::function<DbfRecord(std::string_view)> record;
};

// Lambdas wrap Court and Caption because their default arguments are lost when the functions
// themselves are stored in a std::function of one parameter.
const TitleFamily kFamilies[] = {
    {"courts", "COURTS.DBF", &db::kCourts, "-CRT", "GetCRT.WPM", RewriteCourts,
     [](std::string_view d) { return Court(d); }},
    {"captions", "CAPTIONS.DBF", &db::kCaptions, "-BOX", "GetBOX.WPM", RewriteCaptions,
     [](std::string_view d) { return Caption(d); }},
};

using TitleMenus = RewriteOffice;

TEST_F(TitleMenus, PageBreaks) {
  struct Case {
    size_t records;
    size_t pages;
  };
  for (const TitleFamily& family : kFamilies) {
    // The page count is records / 20 + 1 in whole numbers, so a full last page is followed by an
    // empty one: 19 records give 1 page, 20 give 2 and 40 give 3. No records still give one page.
    for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{19, 1}, Case{20, 2}, Case{21, 2},
                          Case{40, 3}, Case{41, 3}}) {
      SCOPED_TRACE(std::string(family.name) + " with " + std::to_string(c.records));
      // Starts each case with a fresh office. The framework has already called SetUp once and
      // calls TearDown at the end, so the calls stay paired.
      TearDown();
      SetUp();
      std::vector<DbfRecord> records;
      for (size_t i = 1; i <= c.records; ++i)
        records.push_back(family.record("Item " + std::to_string(i)));
      WriteDatabase(family.database, *family.layout, records);
      RewriteContext context = Context();
      ASSERT_EQ(family.rewrite(context), RewriteResult::kDone);
      // The form path is back to what it was.
      EXPECT_EQ(PathString(paths_.currentFormPath), "C:\\FORMS\\");

      EXPECT_EQ(MacroWords(Product(), family.startName),
                MenuStart(family.prefix, std::to_string(c.pages)));
      EXPECT_EQ(Listing(Product()).size(), 2 * c.pages + 1);
      for (size_t p = 1; p <= c.pages; ++p) {
        const std::string pageName = family.prefix + std::to_string(p) + ".wpm";
        const std::vector<PageItem> items = ReadMenuPage(MacroWords(Product(), pageName));
        // Page 2 runs from 20 * 2 - 19 = 21 to 40, whether or not there are records for those
        // numbers.
        EXPECT_EQ(Numbers(items), Range(20 * p - 19, 20 * p));
        const std::vector<ChoiceClause> choices =
            ReadChoiceMacro(MacroWords(Product(), "c" + pageName));
        ASSERT_EQ(choices.size(), 20u);
        for (size_t k = 0; k < 20; ++k) {
          // The record number behind a position: page 2, k = 4 gives 20 + 4 + 1 = 25.
          const size_t n = 20 * (p - 1) + k + 1;
          const std::string file = std::string(family.prefix) + std::to_string(n) + ".PF";
          EXPECT_EQ(choices[k].fullName, n <= c.records ? "C:\\TQUILL\\" + file : "");
          EXPECT_EQ(Has(Office(), file), n <= c.records) << file;
          EXPECT_EQ(items[k].text,
                    "  " + Padded(n <= c.records ? "Item " + std::to_string(n) : "", 30));
        }
      }
      const std::string finder = "Gt" + std::string(family.prefix) + "Pg.WPM";
      Words expected;
      // Starts at page 2, so with a single page nothing is added and the finder is just its return
      // and end. Page 3 adds the bound 41000 paired with 2.
      for (size_t p = 2; p <= c.pages; ++p)
        expected = Concat({expected, PageFinderClause(std::to_string(20 * (p - 1) + 1) + "000",
                                                      std::to_string(p - 1))});
      EXPECT_EQ(MacroWords(Office(), finder), Concat({expected, kReturnEnd}));
    }
  }
}

TEST_F(TitleMenus, DeletedRecordsAreListed) {
  std::vector<DbfRecord> records = Courts(3);
  // The deletion flag has no effect on the menu. If flagged records were skipped, the third court
  // would move up to position 1 and -CRT3.PF would not exist.
  records[0].Deleted();
  records[1].Deleted();
  WriteDatabase("COURTS.DBF", db::kCourts, records);
  RewriteContext context = Context();
  ASSERT_EQ(RewriteCourts(context), RewriteResult::kDone);
  const std::vector<ChoiceClause> choices = ReadChoiceMacro(MacroWords(Product(), "c-CRT1.wpm"));
  ASSERT_EQ(choices.size(), 20u);
  EXPECT_EQ(choices[1].fullName, "C:\\TQUILL\\-CRT2.PF");
  EXPECT_EQ(choices[2].fullName, "C:\\TQUILL\\-CRT3.PF");
  EXPECT_TRUE(Has(Office(), "-CRT3.PF"));
}

TEST_F(TitleMenus, LaterRunWithFewerRecordsLeavesOldFilesAlone) {
  WriteDatabase("COURTS.DBF", db::kCourts, Courts(25));
  RewriteContext context = Context();
  ASSERT_EQ(RewriteCourts(context), RewriteResult::kDone);
  WriteDatabase("COURTS.DBF", db::kCourts, Courts(2));
  ASSERT_EQ(RewriteCourts(context), RewriteResult::kDone);
  // Files of the longer run are neither removed nor emptied. What shrinks is the page count in the
  // menu start, now 1, and the finder, which no longer has a clause for page 2.
  EXPECT_TRUE(Has(Product(), "-CRT2.wpm"));
  EXPECT_TRUE(Has(Office(), "-CRT25.PF"));
  EXPECT_EQ(MacroWords(Office(), "Gt-CRTPg.WPM"), kReturnEnd);
  EXPECT_EQ(MacroWords(Product(), "GetCRT.WPM"), MenuStart("-CRT", "1"));
}

using UnavailableDatabase = RewriteOffice;

// Missing, read-only, or there but not sound (records without the 1Ah after
// them, which the walk would read one short for courts and captions and
// whole for signatures): nothing of it is read, nothing written.
TEST_F(UnavailableDatabase, EndsTheRunAndWritesNothing) {
  struct Case {
    const char* name;
    const char* database;
    const db::TableLayout* layout;
    std::function<RewriteResult(RewriteContext&)> rewrite;
  };
  const std::vector<Case> cases = {
      {"courts", "COURTS.DBF", &db::kCourts, RewriteCourts},
      {"captions", "CAPTIONS.DBF", &db::kCaptions, RewriteCaptions},
      {"forms", "FORMS.DBF", &db::kForms, RewriteForms},
      {"pleading signatures", "SIGS.DBF", &db::kSignatures,
       [](RewriteContext& c) { return RewriteSignatures(c, 'P'); }},
      {"letter signatures", "SIGS.DBF", &db::kSignatures,
       [](RewriteContext& c) { return RewriteSignatures(c, 'L'); }},
  };
  enum class State { kMissing, kReadOnly, kWithoutEndMark };
  for (const Case& c : cases) {
    for (State state : {State::kMissing, State::kReadOnly, State::kWithoutEndMark}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(static_cast<int>(state)));
      // A new office for each state, so that neither a database nor a permission set in the round
      // before is still there.
      TearDown();
      SetUp();
      if (state == State::kReadOnly) {
        // The database is empty but complete, so its permissions are all that can stop the run.
        WriteDatabase(c.database, *c.layout, {});
        ::chmod(Find(Office(), c.database).c_str(), 0444);
      }
      if (state == State::kWithoutEndMark) {
        WriteDatabase(c.database, *c.layout, {DbfRecord(*c.layout), DbfRecord(*c.layout)},
                      /*endMark=*/false);
      }
      // Made anew in each round, so its two logs start empty and any entry comes from this
      // rewrite.
      FakeFormsCheck check(paths_);
      RewriteContext context = Context(&check);
      if (state == State::kWithoutEndMark) {
        EXPECT_EQ(c.rewrite(context), RewriteResult::kDatabaseRefused);
        // The refusal names the database and the reason. It is filled in only for a database that
        // was there but not sound; a missing or read-only one leaves it empty.
        EXPECT_EQ(context.refusal, std::string(c.database) + ": no 1Ah after the last record");
      } else {
        EXPECT_EQ(c.rewrite(context), RewriteResult::kDatabaseUnavailable);
        EXPECT_EQ(context.refusal, "");
      }
      // Not even the menu start may appear, which sets this apart from a sound database without
      // records.
      EXPECT_TRUE(Listing(Product()).empty());
      EXPECT_TRUE(Written().empty());
      EXPECT_TRUE(check.found.empty());
      EXPECT_TRUE(check.checked.empty());
      EXPECT_EQ(PathString(paths_.currentFormPath), "C:\\FORMS\\");
    }
  }
}

// Forms

DbfRecord Form(std::string_view number, std::string_view description, std::string_view file,
               std::string_view flag = "N") {
  // The number is given as the six stored bytes, leading blank included. Field 3 is the file name
  // and may be empty; field 4 is the flag handed on to the forms check.
  return DbfRecord(db::kForms)
      .Set(0, number)
      .Set(1, description)
      .Set(2, "Full text")
      .Set(3, file)
      .Set(4, flag);
}

using FormsRewrite = RewriteOffice;

TEST_F(FormsRewrite, ListsFormNumbersAndAsksTheFormsCheck) {
  WriteDatabase(
      "FORMS.DBF", db::kForms,
      {Form(" 1.000", "Lease", "LEASE.WP", "P"), Form(" 0.500", "Motion", "MOTION.WP", "L"),
       Form("12.250", "Pleadings", "CATEGORY"), Form(" 2.000", "Nothing", "")});
  FakeFormsCheck check(paths_);
  // Finding MOTION.WP switches the form path. The choices show that each file is looked up before
  // its name is written: LEASE.WP is still under FORMS, while MOTION.WP itself and those after it
  // are under FORMS2.
  check.MoveOn("MOTION.WP", "C:\\FORMS2\\");
  RewriteContext context = Context(&check);
  ASSERT_EQ(RewriteForms(context), RewriteResult::kDone);

  const std::vector<PageItem> items = ReadMenuPage(MacroWords(Product(), "-FRM1.wpm"));
  ASSERT_EQ(items.size(), 20u);
  EXPECT_EQ(items[0].number, " 1.000");
  // The zero before the point is shown as a blank, so 0.500 keeps its six columns. The choice
  // macro compares the same number without outer blanks, as .500.
  EXPECT_EQ(items[1].number, "  .500");
  EXPECT_EQ(items[2].number, "12.250");
  EXPECT_EQ(items[1].text, "  " + Padded("Motion", 30));
  // Form numbers come from the records, so positions past the end have none and show six blanks,
  // whereas courts count on to the end of the page.
  EXPECT_EQ(items[4].number, "      ");
  EXPECT_EQ(items[4].text, std::string(32, ' '));

  const std::vector<ChoiceClause> choices = ReadChoiceMacro(MacroWords(Product(), "c-FRM1.wpm"));
  ASSERT_EQ(choices.size(), 20u);
  EXPECT_EQ(choices[0], (ChoiceClause{"1.000", "C:\\FORMS\\LEASE.WP"}));
  EXPECT_EQ(choices[1], (ChoiceClause{".500", "C:\\FORMS2\\MOTION.WP"}));
  EXPECT_EQ(choices[2], (ChoiceClause{"12.250", "C:\\FORMS2\\CATEGORY"}));
  // A record without a file name names the form path alone.
  EXPECT_EQ(choices[3], (ChoiceClause{"2.000", "C:\\FORMS2\\"}));
  // Positions past the end of the file have no name.
  EXPECT_EQ(choices[4], (ChoiceClause{"", ""}));

  // The fourth record has no file name and is not looked up.
  EXPECT_EQ(check.found, (std::vector<std::string>{"LEASE.WP", "MOTION.WP", "CATEGORY"}));
  ASSERT_EQ(check.checked.size(), 1u);
  // The page check gets all 20 positions at once, with empty names from the fourth on.
  std::vector<std::string> names(20);
  names[0] = "LEASE.WP";
  names[1] = "MOTION.WP";
  names[2] = "CATEGORY";
  EXPECT_EQ(check.checked[0].names, names);
  // Four records give four flags, including that of the record without a file name; 16 blanks fill
  // up the 20.
  EXPECT_EQ(check.checked[0].flags, "PLNN" + std::string(16, ' '));

  // The forms rewrite leaves the form path where the forms check put it.
  EXPECT_EQ(PathString(paths_.currentFormPath), "C:\\FORMS2\\");
  EXPECT_EQ(MacroWords(Product(), "GetForm.WPM"), MenuStart("-FRM", "1"));
  // Forms have no item files of their own, so the page finder is the one thing written to the
  // office.
  EXPECT_EQ(Written(), (std::vector<std::string>{"GT-FRMPG.WPM"}));
}

TEST_F(FormsRewrite, RunsWithoutAFormsCheck) {
  WriteDatabase("FORMS.DBF", db::kForms, {Form(" 1.000", "Lease", "LEASE.WP")});
  RewriteContext context = Context(nullptr);
  ASSERT_EQ(RewriteForms(context), RewriteResult::kDone);
  // With no check to move it, the form path stays as the fixture set it.
  EXPECT_EQ(ReadChoiceMacro(MacroWords(Product(), "c-FRM1.wpm"))[0].fullName,
            "C:\\FORMS\\LEASE.WP");
}

TEST_F(FormsRewrite, TwentyFormsMakeASecondEmptyPage) {
  std::vector<DbfRecord> records;
  for (int i = 1; i <= 20; ++i)
    records.push_back(Form(Padded(std::to_string(i) + ".000", 6), "Form", "F.WP"));
  WriteDatabase("FORMS.DBF", db::kForms, records);
  FakeFormsCheck check(paths_);
  RewriteContext context = Context(&check);
  ASSERT_EQ(RewriteForms(context), RewriteResult::kDone);

  // As with courts, a full page is followed by an empty one: 20 / 20 + 1 = 2.
  EXPECT_EQ(MacroWords(Product(), "GetForm.WPM"), MenuStart("-FRM", "2"));
  const std::vector<PageItem> page2 = ReadMenuPage(MacroWords(Product(), "-FRM2.wpm"));
  ASSERT_EQ(page2.size(), 20u);
  for (const PageItem& item : page2) EXPECT_EQ(item.number, "      ");
  // The empty page is still handed to the page check, though it adds no lookups: 20 records, 20
  // files found.
  ASSERT_EQ(check.checked.size(), 2u);
  EXPECT_EQ(check.checked[1].pageNumber, 2);
  EXPECT_EQ(check.found.size(), 20u);
  // The empty page's first number is empty: its bound is 000.
  EXPECT_EQ(MacroWords(Office(), "Gt-FRMPg.WPM"),
            Concat({PageFinderClause("000", "1"), kReturnEnd}));
}

TEST_F(FormsRewrite, EveryShapeOfFormNumberGivesAWellFormedMenu) {
  struct Case {
    std::string stored;  // the 6 bytes of Form_num
    // What the menu page displays, always six characters wide.
    std::string shown;
    // What the choice macro compares with: the shown form without its leading and trailing blanks.
    std::string compared;
  };
  // A zero byte ends the number, so 12, 00, 45, FF shows as 12 and four blanks. FFh becomes a
  // question mark. 1Ah turns blank at the end of the number but stays between digits. A point with
  // a blank behind it turns blank too. Literals are split where the next character would be read
  // into the escape, and those with zeros carry their length.
  const std::vector<Case> cases = {
      {"      ", "      ", ""},
      {"99.999", "99.999", "99.999"},
      {" 0.500", "  .500", ".500"},
      {" 1.500", " 1.500", "1.500"},
      {"1. 5  ", "1  5  ", "1  5"},
      {"\x1A\x1A\x1A\x1A\x1A\x1A", "      ", ""},
      {" 1\x1A\x1A\x1A\x1A", " 1    ", "1"},
      {"1\x1A"
       "2   ",
       "1\x1A"
       "2   ",
       "1\x1A"
       "2"},
      {std::string(6, '\0'), "      ", ""},
      {std::string("12\0"
                   "45\xFF",
                   6),
       "12    ", "12"},
      {"ab~c\xFF!", "ab~c?!", "ab~c?!"},
      {"-0.001", "-0.001", "-0.001"},
  };
  std::vector<DbfRecord> records;
  for (const Case& c : cases) records.push_back(Form(c.stored, "Form", "F.WP"));
  // Page 2 starts with a number that needs its leading blank turned.
  while (records.size() < 20) records.push_back(Form(" 9.000", "Filler", "F.WP"));
  records.push_back(Form(" 0.500", "Second page", "G.WP"));
  WriteDatabase("FORMS.DBF", db::kForms, records);
  RewriteContext context = Context();
  ASSERT_EQ(RewriteForms(context), RewriteResult::kDone);

  const std::vector<PageItem> items = ReadMenuPage(MacroWords(Product(), "-FRM1.wpm"));
  const std::vector<ChoiceClause> choices = ReadChoiceMacro(MacroWords(Product(), "c-FRM1.wpm"));
  ASSERT_EQ(items.size(), 20u);
  ASSERT_EQ(choices.size(), 20u);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(items[i].number, cases[i].shown);
    EXPECT_EQ(items[i].text, "  " + Padded("Form", 30));
    EXPECT_EQ(choices[i].number, cases[i].compared);
    EXPECT_EQ(choices[i].fullName, "C:\\FORMS\\F.WP");
  }
  // The bound is written without the point: .500 gives 500, just as 21 gives 21000 for courts.
  EXPECT_EQ(MacroWords(Office(), "Gt-FRMPg.WPM"),
            Concat({PageFinderClause("500", "1"), kReturnEnd}));
  EXPECT_EQ(MacroWords(Product(), "GetForm.WPM"), MenuStart("-FRM", "2"));
}

TEST_F(FormsRewrite, EndOfFileMarkInAFileNameEndsThatPagesChoices) {
  WriteDatabase("FORMS.DBF", db::kForms,
                {Form(" 1.000", "One", "A.WP"), Form(" 2.000", "Two", "B\x1A.WP"),
                 Form(" 3.000", "Three", "C.WP")});
  FakeFormsCheck check(paths_);
  RewriteContext context = Context(&check);
  ASSERT_EQ(RewriteForms(context), RewriteResult::kDone);
  // The second name holds 1Ah, so the choices stop after the first record. The third form is lost
  // to them as well, though its own name is sound, and it is not looked up either.
  EXPECT_EQ(ReadChoiceMacro(MacroWords(Product(), "c-FRM1.wpm")).size(), 1u);
  EXPECT_EQ(check.found, (std::vector<std::string>{"A.WP"}));
  // The page itself still shows every position.
  EXPECT_EQ(ReadMenuPage(MacroWords(Product(), "-FRM1.wpm")).size(), 20u);
}

// Signatures

DbfRecord Signature(char type, std::string_view description, std::string_view line1) {
  // Field 1 holds the kind, by which a rewrite picks its records; the signature's lines start at
  // field 2.
  return DbfRecord(db::kSignatures)
      .Set(0, description)
      .Set(1, std::string(1, type))
      .Set(2, line1)
      .Set(3, "Attorney(s) for");
}

using SignaturesRewrite = RewriteOffice;

TEST_F(SignaturesRewrite, NumbersCountOnlyTheKindCollected) {
  // The kinds alternate so that a signature's number differs from its record's position: the third
  // pleading is the fifth record and must still become number 3.
  WriteDatabase(
      "SIGS.DBF", db::kSignatures,
      {Signature('P', "Smith pleading", "P ONE"), Signature('L', "Smith letter", "L ONE"),
       Signature('P', "Jones pleading", "P TWO"), Signature('L', "Jones letter", "L TWO"),
       Signature('P', "Brown pleading", "P THREE"), Signature('L', "Brown letter", "L THREE")});
  RewriteContext context = Context();
  ASSERT_EQ(RewriteSignatures(context, 'P'), RewriteResult::kDone);
  ASSERT_EQ(RewriteSignatures(context, 'L'), RewriteResult::kDone);

  const std::vector<PageItem> pleading = ReadMenuPage(MacroWords(Product(), "PSig1.wpm"));
  ASSERT_EQ(pleading.size(), 20u);
  // The kind is written in front of the description, Pld or Ltr and two blanks, and counts towards
  // the 30 columns.
  EXPECT_EQ(pleading[2].text, "  " + Padded("Pld  Brown pleading", 30));
  EXPECT_EQ(pleading[3].text, std::string(32, ' '));
  EXPECT_EQ(Numbers(pleading), Range(1, 20));
  const std::vector<PageItem> letter = ReadMenuPage(MacroWords(Product(), "LSig1.wpm"));
  ASSERT_EQ(letter.size(), 20u);
  EXPECT_EQ(letter[1].text, "  " + Padded("Ltr  Jones letter", 30));

  EXPECT_EQ(ReadChoiceMacro(MacroWords(Product(), "cPSig1.wpm"))[2],
            (ChoiceClause{"3", "C:\\TQUILL\\PSig3.PF"}));
  // The two runs share the office without touching each other's files: three item files and one
  // finder for each kind.
  EXPECT_EQ(Written(),
            (std::vector<std::string>{"GTLSIGPG.WPM", "GTPSIGPG.WPM", "LSIG1.PF", "LSIG2.PF",
                                      "LSIG3.PF", "PSIG1.PF", "PSIG2.PF", "PSIG3.PF"}));

  // PSig3.PF is the third pleading signature, the fifth record.
  SignatureLines lines{};
  for (auto& line : lines) line.fill(' ');
  std::copy_n("P THREE", 7, lines[0].begin());
  std::copy_n("Attorney(s) for", 15, lines[1].begin());
  EXPECT_TRUE(WriteSignatureFile(files(), paths_.productPath, lines, "EXPECTED.PF", 'P'));
  EXPECT_EQ(Bytes(Office(), "PSig3.PF"), Bytes(Office(), "EXPECTED.PF"));
  EXPECT_EQ(MacroWords(Product(), "GetPSig.WPM"), MenuStart("PSig", "1"));
  EXPECT_EQ(MacroWords(Product(), "GetLSig.WPM"), MenuStart("LSig", "1"));
  EXPECT_EQ(PathString(paths_.currentFormPath), "C:\\FORMS\\");
}

TEST_F(SignaturesRewrite, NoLetterSignaturesWritesOnlyTheMenuStart) {
  // What an earlier run left behind stays as it was.
  const std::string old = "earlier page";
  // Laid down under the name that page 1 of the letter menu would have, so a page written by
  // mistake would replace it.
  std::ofstream(Product() / "LSIG1.WPM", std::ios::binary) << old;
  WriteDatabase("SIGS.DBF", db::kSignatures,
                {Signature('P', "Smith", "P ONE"), Signature('P', "Jones", "P TWO")});
  RewriteContext context = Context();
  ASSERT_EQ(RewriteSignatures(context, 'L'), RewriteResult::kDone);

  EXPECT_EQ(Listing(Product()), (std::vector<std::string>{"GETLSIG.WPM", "LSIG1.WPM"}));
  const std::vector<uint8_t> kept = ReadHostFile(Product() / "LSIG1.WPM");
  EXPECT_EQ(std::string(kept.begin(), kept.end()), old);
  EXPECT_TRUE(Written().empty());
  // With no signature of the kind there is no page, and the start says 0, where courts and
  // captions would still write one empty page.
  EXPECT_EQ(MacroWords(Product(), "GetLSig.WPM"), MenuStart("LSig", "0"));
}

TEST_F(SignaturesRewrite, PageBreaks) {
  struct Case {
    size_t pleading;
    size_t pages;
  };
  // Each count runs twice, the second time with letters mixed in, and both passes have the same
  // expected results.
  for (bool letters : {false, true})
    for (const Case& c :
         {Case{0, 0}, Case{1, 1}, Case{20, 1}, Case{21, 2}, Case{40, 2}, Case{41, 3}}) {
      SCOPED_TRACE(std::to_string(c.pleading) + (letters ? " with letters" : ""));
      TearDown();
      SetUp();
      // Letter signatures between and after the pleading ones change nothing.
      std::vector<DbfRecord> records;
      for (size_t i = 1; i <= c.pleading; ++i) {
        records.push_back(Signature('P', "P" + std::to_string(i), "LINE"));
        if (letters && i % 7 == 0) records.push_back(Signature('L', "L", "LINE"));
      }
      // A letter after the last pleading means records are left when a page is full. With exactly
      // 20 pleadings it must not open a second page.
      if (letters) records.push_back(Signature('L', "Last letter", "LINE"));
      WriteDatabase("SIGS.DBF", db::kSignatures, records);
      RewriteContext context = Context();
      ASSERT_EQ(RewriteSignatures(context, 'P'), RewriteResult::kDone);

      EXPECT_EQ(MacroWords(Product(), "GetPSig.WPM"), MenuStart("PSig", std::to_string(c.pages)));
      // With no pages this comes to 1, the menu start alone.
      EXPECT_EQ(Listing(Product()).size(), 2 * c.pages + 1);
      for (size_t p = 1; p <= c.pages; ++p) {
        const std::vector<ChoiceClause> choices =
            ReadChoiceMacro(MacroWords(Product(), "cPSig" + std::to_string(p) + ".wpm"));
        ASSERT_EQ(choices.size(), 20u);
        for (size_t k = 0; k < 20; ++k) {
          const size_t n = 20 * (p - 1) + k + 1;
          EXPECT_EQ(choices[k].number, std::to_string(n));
          EXPECT_EQ(choices[k].fullName,
                    n <= c.pleading ? "C:\\TQUILL\\PSig" + std::to_string(n) + ".PF" : "");
        }
      }
      // The finder is written only when there is a page; for courts it exists even without
      // records.
      EXPECT_EQ(Has(Office(), "GtPSigPg.WPM"), c.pages > 0);
      if (c.pages > 0) {
        Words expected;
        for (size_t p = 2; p <= c.pages; ++p)
          expected = Concat({expected, PageFinderClause(std::to_string(20 * (p - 1) + 1) + "000",
                                                        std::to_string(p - 1))});
        EXPECT_EQ(MacroWords(Office(), "GtPSigPg.WPM"), Concat({expected, kReturnEnd}));
      }
      // One item file for each pleading signature, plus the finder if there is one; letters add
      // nothing.
      EXPECT_EQ(Written().size(), c.pleading + (c.pages > 0 ? 1 : 0));
    }
}

TEST_F(SignaturesRewrite, ChangedFormPathIsSavedAndRestored) {
  // Differs from the path the fixture sets, so a rewrite that put back a fixed value, not the one
  // it found, would fail here.
  SetPath(paths_.currentFormPath, "C:\\FORMS7\\");
  WriteDatabase("SIGS.DBF", db::kSignatures, {Signature('L', "Smith", "L ONE")});
  RewriteContext context = Context();
  ASSERT_EQ(RewriteSignatures(context, 'L'), RewriteResult::kDone);
  // The choice names the product path although the form path was something else when the run
  // began, and that one is back in place afterwards.
  EXPECT_EQ(ReadChoiceMacro(MacroWords(Product(), "cLSig1.wpm"))[0].fullName,
            "C:\\TQUILL\\LSig1.PF");
  EXPECT_EQ(PathString(paths_.currentFormPath), "C:\\FORMS7\\");
}

}  // namespace
}  // namespace tq::testing
