// The run with the real rewrites: the fixed table, the forms report after the
// forms menu, both signature passes, a database that cannot be opened, and the
// account of each run.
#include "frontend/standard_rewrites.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "frontend/forms_check.h"
#include "platform/console/memory_console.h"
#include "platform/files/tallied_file_system.h"
#include "temp_office.h"
#include "tests/support/dbf_builder.h"

namespace tq {
namespace {

using testing::Bytes;
using testing::TableBytes;
using testing::TempOffice;

// Runs the whole front end in-process against a temporary office and compares its exit status,
// files and messages with exact expectations. The fixture lays down a configuration, a form
// document and two tables; a test adds or spoils what it needs, then calls the fixture's run
// helper with an option string. Files are then looked for on the host, and the messages are taken
// from the memory console and captured standard error. The last test makes many runs over one
// office, so what one run writes decides which files count as new in the next.
const std::string kDocument =
    Bytes({0xFF, 'W', 'P', 'C', 16, 0, 0, 0, 1, 0x0A, 0, 1, 0, 0, 0, 0}) + "A form.\n";

// Each test gets its own instance, hence a fresh office. Run may be called repeatedly within a
// test: the office, console, configuration and paths carry over, while the session, tally and
// forms checker are rebuilt each time.
class StandardRewritesTest : public ::testing::Test {
 protected:
  // Writes only FORMS.DBF and SIGS.DBF. A test that asks for the attorney, courts or captions
  // rewrite must supply that table itself, or rely on its absence. The one form's row ends in P
  // and its document exists, so a plain forms run has nothing to complain of and ends 0.
  void SetUp() override {
    SetDefaultPaths(configuration);
    ASSERT_TRUE(SaveConfigurationFile(office.files(), configuration));
    TempOffice::Write("Report.FMT", kDocument);
    TempOffice::Write(
        "FORMS.DBF", TableBytes(db::kForms, {{" 1.000", "Will", "A simple will", "WILL.WP", "P"}}));
    TempOffice::Write(office.DriveC() / "FORMS" / "WILL.WP", kDocument);
    TempOffice::Write("SIGS.DBF",
                      TableBytes(db::kSignatures, {{"Pleading", "P", "Dated: ?"},
                                                   {"Letter", "L", "Very truly yours,"}}));
  }

  // Builds the environment for one run and returns the exit status. The session writes through a
  // new tally, so file counts start at zero each time, while forms are replaced through the
  // office's own file system: the expected count stays at 5 files whether or not a hook is added.
  // The environment holds pointers to the tally and the checker, so both are declared before it
  // and outlive the call. With errors null, messages are expected on the process's standard error,
  // where the tests capture them.
  int Run(std::string_view tail) {
    TalliedFileSystem tallied(office.files());
    Session session(console, false, tallied);
    FormsChecker formsCheck(session, configuration, paths);
    formsCheck.ReplaceFormsThrough(office.files());  // as the program does
    const auto rewrites = StandardRewrites();
    RunEnvironment environment{
        .session = session,
        .configuration = configuration,
        .paths = paths,
        .options = ReadOptionFlags(tail),
        .rewrites = rewrites,
        .runChild = [](Console&) { return uint16_t{0}; },
        .writeLauncherMacros = {},
        .formsCheck = &formsCheck,
        .errors = nullptr,
        .drives = &office.files().drives(),
        .currentFolder = {},
        .tally = &tallied,
        .driveMapError = {},
    };
    return RunFrontEnd(environment);
  }

  // Turns a name in the DOS folder C:\TQUILL into its host path, so that tests can use
  // std::filesystem on it.
  std::filesystem::path Product(std::string_view name) const {
    return office.Host(std::string("C:\\TQUILL\\") + std::string(name));
  }

  TempOffice office;
  MemoryConsole console;
  ConfigurationRecord configuration;
  WorkingPaths paths;
};

TEST_F(StandardRewritesTest, TheTableIsInTheFixedOrder) {
  const auto rewrites = StandardRewrites();
  const char* names[5] = {"ATTORNEY.DBF", "COURTS.DBF", "CAPTIONS.DBF", "FORMS.DBF", "SIGS.DBF"};
  // Pointers to members compare which flag a rewrite is tied to, not whether that flag is set.
  bool OptionFlags::*options[5] = {&OptionFlags::attorney, &OptionFlags::courts,
                                   &OptionFlags::captions, &OptionFlags::forms,
                                   &OptionFlags::signatures};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(rewrites[i].fileName, names[i]);
    EXPECT_EQ(rewrites[i].forcingOption, options[i]);
  }
}

TEST_F(StandardRewritesTest, FormsWriteMenuReportAndHook) {
  EXPECT_EQ(Run("FORMS "), 0);
  EXPECT_TRUE(std::filesystem::exists(Product("-FRM1.wpm")));
  EXPECT_TRUE(std::filesystem::exists(Product("GetForm.WPM")));
  const std::string report = TempOffice::Read(office.Host("TqForms.RPT"));
  // SetUp gave Report.FMT the bytes of kDocument, so the report must open with them unchanged
  // before any form is listed.
  EXPECT_EQ(report.substr(0, kDocument.size()), kDocument);
  EXPECT_NE(report.find("WILL.WP"), std::string::npos);
  EXPECT_NE(report.find("Will; A simple will\n\n"), std::string::npos);
  const std::string form = TempOffice::Read(office.DriveC() / "FORMS" / "WILL.WP");
  // The hook is appended and nothing else changes length: the 24 bytes of kDocument plus the hook.
  // Its ending PSig~ goes with the P in the form's row.
  EXPECT_EQ(form.size(), kDocument.size() + kSignatureHookSize);
  EXPECT_EQ(form.substr(form.size() - 5), "PSig~");
}

// SIGS.DBF holds one P row and one L row, so each pass has one signature to write: a start macro
// in the product folder and a first numbered file in the office.
TEST_F(StandardRewritesTest, SignaturesRunBothPasses) {
  EXPECT_EQ(Run("SIGNATURES "), 0);
  EXPECT_TRUE(std::filesystem::exists(Product("GetPSig.WPM")));
  EXPECT_TRUE(std::filesystem::exists(Product("GetLSig.WPM")));
  EXPECT_TRUE(office.Exists("PSig1.PF"));
  EXPECT_TRUE(office.Exists("LSig1.PF"));
}

TEST_F(StandardRewritesTest, AMissingDatabaseIsAFailureAndTheLaterRewritesStillRun) {
  // No COURTS.DBF: the courts files stay as they were, the forms and the
  // signatures are rewritten all the same.
  EXPECT_EQ(Run("COURTS FORMS SIGNATURES "), 1);
  EXPECT_TRUE(office.Exists("TqForms.RPT"));
  EXPECT_TRUE(std::filesystem::exists(Product("GetForm.WPM")));
  EXPECT_TRUE(std::filesystem::exists(Product("GetPSig.WPM")));
  EXPECT_FALSE(std::filesystem::exists(Product("GetCRT.WPM")));
}

TEST_F(StandardRewritesTest, ADirectoryInADatabasesPlaceIsRefusedInTheTableCommandsWords) {
  std::filesystem::create_directory("COURTS.DBF");
  // Must come before Run, which builds the session on this console; the refusal is then expected
  // as a plain line on standard error.
  console.SetHasTerminal(false);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Run("COURTS "), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "tquill51: COURTS.DBF is a directory: the courts menu was not rewritten\n");
}

// Without a terminal: each run's lines on standard output (the notices, then
// one line per database) and on standard error, and its exit status.
TEST_F(StandardRewritesTest, WithoutATerminalEachRunSaysWhatItDidInLinesAndInItsExitStatus) {
  TempOffice::Write("ATTORNEY.DBF",
                    TableBytes(db::kAttorney, {{"Ann Attorney", "1 Main St", "", "", "", "", "", "",
                                                "", "", "", "", ""}}));
  TempOffice::Write("COURTS.DBF",
                    TableBytes(db::kCourts, {{"District", "DISTRICT COURT", "", "", "", ""}}));
  TempOffice::Write("CAPTIONS.DBF", TableBytes(db::kCaptions, {{"Smith v. Jones", "SMITH", "", "",
                                                                "", "", "", "", "", "", "", ""}}));
  // Replaces SetUp's table with one whose second form has no document, so every run below that
  // reads FORMS.DBF reports GONE.WP and ends 1.
  TempOffice::Write("FORMS.DBF",
                    TableBytes(db::kForms, {{" 1.000", "Will", "A simple will", "WILL.WP", "P"},
                                            {" 2.000", "Gone", "A lost form", "GONE.WP", "N"}}));
  TempOffice::Write("Plead51.FMT", kDocument);
  const std::string notices(5, '\n');  // each notice ends its line
  // Expected once per rewrite, five in all, even when a database is missing.
  const std::string kNotice = "Do not disturb.  Files in use ...\n";
  // One run: what is spoiled beforehand and what must come out. The lines are held without their
  // line ends. An empty out means that nothing at all is expected on standard output, not even the
  // notices.
  struct Case {
    const char* name;
    const char* missing;         // a database taken away, or null
    bool courtsStartUnwritable;  // GETCRT.WPM is a directory
    bool driveWithoutFolder;     // TQ_DRIVE_C names no folder
    bool formReadOnly = false;   // WILL.WP, which needs its hook, cannot take it
    int exitCode = 0;
    std::vector<std::string> out;  // lines after the notices
    std::vector<std::string> err;
  };
  const std::string product = "C:\\TQUILL\\";
  const std::string courtsDone = "COURTS.DBF: the courts menu rewritten, 5 files written";
  const std::string others[] = {
      "ATTORNEY.DBF: the pleading start file rewritten, 1 file written",
      courtsDone,
      "CAPTIONS.DBF: the captions menu rewritten, 5 files written",
      "FORMS.DBF: the forms menu and report rewritten, 5 files written; 1 form not found: "
      "GONE.WP; 1 signature hook added",
      "SIGS.DBF: the signature menus rewritten, 10 files written",
  };
  std::vector<std::string> all(std::begin(others), std::end(others));
  // Copies the five good account lines and replaces the one at index i, so i follows the table's
  // order: 1 is the courts, 3 the forms.
  const auto without = [&](size_t i, const std::string& line) {
    std::vector<std::string> lines = all;
    lines[i] = line;
    return lines;
  };
  // Each text is used twice: as the account line on standard output and, after "tquill51: ", on
  // standard error.
  const std::string missingLine[] = {
      "ATTORNEY.DBF not found in " + product + ": the pleading start file was not rewritten",
      "COURTS.DBF not found in " + product + ": the courts menu was not rewritten",
      "CAPTIONS.DBF not found in " + product + ": the captions menu was not rewritten",
      "FORMS.DBF not found in " + product + ": the forms menu and report were not rewritten",
      "SIGS.DBF not found in " + product + ": the signature menus were not rewritten",
  };
  const char* names[] = {"ATTORNEY.DBF", "COURTS.DBF", "CAPTIONS.DBF", "FORMS.DBF", "SIGS.DBF"};
  std::vector<Case> cases = {
      // GONE.WP is missing: said in its box and the account, and the run
      // is not done.
      {"all present", nullptr, false, false, false, 1, all, {"Cannot find your form : GONE.WP"}},
  };
  const std::string hookRefused =
      "FORMS.DBF: the forms menu and report rewritten, 5 files written; 1 form not found: "
      "GONE.WP; 1 signature hook not added: C:\\FORMS\\WILL.WP (permission denied)";
  // The refused hook leaves the menu and report written, so only the end of the forms line
  // differs, and the whole line is repeated on standard error.
  cases.push_back({"a read-only form",
                   nullptr,
                   false,
                   false,
                   true,
                   1,
                   without(3, hookRefused),
                   {"Cannot find your form : GONE.WP", "tquill51: " + hookRefused}});
  for (size_t i = 0; i < 5; ++i) {
    std::vector<std::string> err;
    // With FORMS.DBF itself gone (i = 3) no form is looked up, so GONE.WP is not mentioned.
    if (i != 3) err.push_back("Cannot find your form : GONE.WP");
    // Keeps the messages in run order. For i = 1 the courts line goes in front of the GONE.WP
    // line; for i = 4 the signatures line goes after it; for i = 3 the list is empty and it stands
    // alone.
    err.insert(err.begin() + (i < 3 ? 0 : static_cast<std::ptrdiff_t>(err.size())),
               "tquill51: " + missingLine[i]);
    cases.push_back({names[i], names[i], false, false, false, 1, without(i, missingLine[i]), err});
  }
  // A directory in the start macro's place blocks one of the five courts files; the other four are
  // still written, and the later rewrites go on.
  cases.push_back({"a write failure",
                   nullptr,
                   true,
                   false,
                   false,
                   1,
                   without(1,
                           "COURTS.DBF: the courts menu was not rewritten whole: "
                           "C:\\TQUILL\\GETCRT.WPM: is a directory; 4 files written, 1 left "
                           "as it was"),
                   {"Could not write C:\\TQUILL\\GETCRT.WPM: is a directory",
                    "Cannot find your form : GONE.WP"}});
  // The run stops before any rewrite, so out is empty and the drive message is the only output.
  cases.push_back({"a drive variable naming no folder",
                   nullptr,
                   false,
                   true,
                   false,
                   1,
                   {},
                   {"TQ_DRIVE_C names " + (office.DriveC().parent_path() / "nowhere").string() +
                    ", which is no folder: drive C: has nothing to read or write; make the "
                    "folder, or set TQ_DRIVE_C to the host folder of drive C:"}});

  console.SetHasTerminal(false);
  const std::filesystem::path courtsStart = office.DriveC() / "TQUILL" / "GETCRT.WPM";
  // The first run makes every file; each later one only the courts' start
  // macro, removed before it, where the courts are rewritten.
  bool first = true;
  // All cases share one office, so each turn must undo its own damage: a removed table or a
  // redirected drive left behind would spoil the cases after it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string saved = c.missing ? TempOffice::Read(c.missing) : "";
    if (c.missing) std::filesystem::remove(c.missing);
    // The path may hold a macro from an earlier run or the directory made by the write failure
    // case; remove_all clears either, and does nothing if neither is there.
    std::filesystem::remove_all(courtsStart);
    if (c.courtsStartUnwritable) std::filesystem::create_directory(courtsStart);
    const std::string driveC = office.DriveC().string();
    if (c.driveWithoutFolder)
      office.files().drives().Set('C', (office.DriveC().parent_path() / "nowhere").string());
    // The form document as it was, so that each run adds its hook.
    const std::filesystem::path will = office.DriveC() / "FORMS" / "WILL.WP";
    // The read-only case leaves WILL.WP unwritable, so permission is given back before the
    // document is written anew.
    std::filesystem::permissions(will, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    TempOffice::Write(will, kDocument);
    if (c.formReadOnly)
      std::filesystem::permissions(will, std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::remove);
    // A new console drops the previous run's output, but also its terminal setting, which must
    // therefore be set again.
    console = MemoryConsole();
    console.SetHasTerminal(false);

    ::testing::internal::CaptureStderr();
    const int code = Run("ATTORNEY COURTS CAPTIONS FORMS SIGNATURES ");
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(code, c.exitCode);
    std::string out;
    if (!c.out.empty()) {
      for (int i = 0; i < 5; ++i) out += kNotice;
      for (const std::string& line : c.out) out += line + "\n";
      // Finds the courts line by its opening words. Both "not found" and "was not rewritten whole"
      // fail the match, and then no new file is expected, since the start macro was not made.
      bool courtsWritten = false;
      for (const std::string& line : c.out)
        courtsWritten |= line.rfind("COURTS.DBF: the courts menu rewritten", 0) == 0;
      // The first run creates 1 + 5 + 5 + 5 + 10 = 26 files. Later runs overwrite these, leaving
      // GETCRT.WPM, removed above, as the one new file, or none, in which case the RESCAN line is
      // left out.
      const char* created = first ? "26 files are" : courtsWritten ? "1 file is" : nullptr;
      if (created)
        out += std::string(created) +
               " new: WordPerfect opens them by name at once, but in DOSBox DIR, COPY and List "
               "Files show them only after RESCAN at the DOS prompt (or Ctrl-F4)\n";
    }
    first = false;
    EXPECT_EQ(console.Output(), out);
    std::string expectedErr;
    for (const std::string& line : c.err) expectedErr += line + "\n";
    EXPECT_EQ(err, expectedErr);

    // Puts the table back byte for byte for the next case.
    if (c.missing) TempOffice::Write(c.missing, saved);
    if (c.driveWithoutFolder) office.files().drives().Set('C', driveC);
  }
}

}  // namespace
}  // namespace tq
