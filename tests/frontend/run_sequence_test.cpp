#include "frontend/run_sequence.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/console/memory_console.h"
#include "platform/files/host_file_system.h"
#include "temp_office.h"
#include "textui/text.h"

namespace tq {
namespace {

using testing::TempOffice;

// Compared byte for byte, so a change to the help text has to be made here as well. The line ends
// are bare line feeds, as HelpText returns them; tests of terminal output pass the text through
// OnTheScreen first.
constexpr std::string_view kExpectedHelp =
    "Usage: tquill51 [WORD ...]   (words in any case and order, a blank between)\n"
    "Without a word it runs tqdata, then rewrites the WordPerfect files of each\n"
    "database that tqdata changed. Run it in the product directory.\n"
    "\n"
    "Enter: 'TQUILL51 CONFIGURE'  to set the paths used by Torvanquillet.\n"
    "Enter: 'TQUILL51 NOCOLOR'    if the normal colors don't look right.\n"
    "Enter: 'TQUILL51 COURTS'     to rewrite your courts menu for WP.\n"
    "Enter: 'TQUILL51 CAPTIONS'   to rewrite your captions menu for WP.\n"
    "Enter: 'TQUILL51 SIGNATURES' to rewrite your signatures menus for WP.\n"
    "Enter: 'TQUILL51 FORMS'      to rewrite your forms menu & forms report for WP.\n"
    "                                and optionally check your forms\n"
    "Enter: 'TQUILL51 ATTORNEY'   to rewrite your pleading start for WP.\n"
    "Enter: 'TQUILL51 HELP'       for this text (-h, --help, /? too); --version.\n"
    "Multiple options are ok as long as a space separates each one.\n"
    "Example: 'tquill51 courts forms' rewrites those menus without running tqdata.\n"
    "\n"
    "Drive C: is the folder that TQ_DRIVE_C names (TQ_DRIVE_D for D:, and so on),\n"
    "or a line 'C: /office/c' in ~/.config/tquill51/drives or /etc/tquill51/drives.\n"
    "Without any, C: is found from the current directory when that is the product\n"
    "directory: C:\\TQUILL\\ run in /office/c/TQUILL makes C: the folder /office/c.\n"
    "Exit status: 0 when every rewrite was done; 2 when a word is no option; 1 when\n"
    "a database or form is missing, a file, hook or Tquill.CFG could not be written,\n"
    "a drive has no folder or there is no configuration.\n";

// The help as the screen gets it: CR LF, as DOS writes a line end.
std::string OnTheScreen(std::string_view text) {
  std::string screen;
  // "a\nb" becomes "a\r\nb"; a carriage return already in the text would be kept and not merged.
  for (char c : text) screen += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return screen;
}

// Drives one run on a memory console with stand-in rewrites and child; every
// rewrite and the child note themselves in `log`.
class RunSequenceTest : public ::testing::Test {
 protected:
  // The three arrays run in parallel, and their index is also the index into results: 1 is the
  // courts in names, options, tags and results alike. The order is the table order that the tests
  // expect in the log.
  void SetUp() override {
    SetDefaultPaths(configuration);
    Save();
    const char* names[5] = {"ATTORNEY.DBF", "COURTS.DBF", "CAPTIONS.DBF", "FORMS.DBF", "SIGS.DBF"};
    // Pointers to members let each table row name the flag that asks for it, without a switch over
    // the databases.
    bool OptionFlags::*options[5] = {&OptionFlags::attorney, &OptionFlags::courts,
                                     &OptionFlags::captions, &OptionFlags::forms,
                                     &OptionFlags::signatures};
    const char* tags[5] = {"attorney", "courts", "captions", "forms", "signatures"};
    for (int i = 0; i < 5; ++i) {
      // The lambda keeps its own copy of i and of the tag, since both loop variables are gone when
      // it runs. It reads results[i] only when called, so a test may set a result after SetUp. The
      // row's remaining fields are left at their defaults.
      rewrites.push_back(
          {names[i], options[i], [this, i, tag = std::string(tags[i])](RewriteContext& context) {
             // Addresses are compared, not contents: the rewrite has to get the run's own session
             // and paths, and an equal copy would fail.
             EXPECT_EQ(&context.session, session.get());
             EXPECT_EQ(&context.paths, &paths);
             log.push_back(tag);
             return results[i];
           }});
    }
  }

  // The file system the program would make now: in the current directory,
  // with the drives the variables name.
  int Run(std::string_view tail) {
    // The old session goes first because it was built on the file system that the next line
    // destroys.
    session.reset();
    files = std::make_unique<HostFileSystem>(DriveFolders::FromEnvironment());
    session = std::make_unique<Session>(console, false, *files);
    // The lock patience is left out and keeps its default. Designated initializers have to follow
    // the order in which the struct declares its fields.
    RunEnvironment environment{
        .session = *session,
        .configuration = configuration,
        .paths = paths,
        .options = ReadOptionFlags(tail),
        .rewrites = rewrites,
        .runChild =
            [this](Console& c) {
              EXPECT_EQ(&c, &console);
              log.push_back("child");
              // Stands for what the user does in the data-entry program: a file changed here
              // changes after the program started and before the front end looks again.
              if (childAction) childAction();
              return childResult;
            },
        .writeLauncherMacros = [this](const WorkingPaths&) { log.push_back("launchers"); },
        .formsCheck = nullptr,
        .errors = &errors,
        .drives = &files->drives(),
        .currentFolder = currentFolder,
        .tally = nullptr,
        .driveMapError = driveMapError,
    };
    return RunFrontEnd(environment);
  }

  // Makes a file system of its own, because `files` is still null until the first Run. A failed
  // ASSERT leaves only this function, and the caller goes on.
  void Save() {
    HostFileSystem here(DriveFolders::FromEnvironment());
    ASSERT_TRUE(SaveConfigurationFile(here, configuration));
  }
  // Replaces the contents, not only the time. It is static so that child actions without a capture
  // can call it.
  static void Touch(const char* name, std::string_view bytes) { TempOffice::Write(name, bytes); }

  // Declared first and so destroyed last: the temporary folder outlives the file system and
  // session that work in it. For the same reason `files` stands before `session`.
  TempOffice office;
  MemoryConsole console;
  std::unique_ptr<HostFileSystem> files;
  std::unique_ptr<Session> session;
  ConfigurationRecord configuration;
  WorkingPaths paths;
  std::vector<DatabaseRewrite> rewrites;
  RewriteResult results[5] = {RewriteResult::kDone, RewriteResult::kDone, RewriteResult::kDone,
                              RewriteResult::kDone, RewriteResult::kDone};
  // Entries pile up over several runs in one test; a test that checks a later run by itself clears
  // the log first.
  std::vector<std::string> log;
  uint16_t childResult = 0;
  std::function<void()> childAction;
  // Catches the messages about the folder and the configuration. Those about drives are read from
  // the real standard error instead, which is why some tests capture that.
  std::ostringstream errors;
  // Empty means that the drive map was read without a complaint; any text here stops a run that
  // needs drives.
  std::string driveMapError;
  std::string currentFolder;  // the host folder the run is told it is in
};

TEST(HelpTextTest, IsTheExactText) {
  EXPECT_EQ(HelpText(), kExpectedHelp);
}

// The loop measures only lines closed by a line feed, so the check of the last character is what
// keeps an unfinished last line from slipping through. For "ab\ncd\n" the ends are 2 and 5 and the
// starts 0 and 3, which gives two widths of 2.
TEST(HelpTextTest, EveryLineFitsTheScreenAndEnds) {
  const std::string text = HelpText();
  // Fatal, because back() on an empty string is undefined.
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  size_t start = 0;
  for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
    start = end + 1;
  }
}

// CONFIGURE stands beside HELP to show that help wins: no path screen opens, no configuration is
// made and the child does not run.
TEST_F(RunSequenceTest, HelpWritesTheTextAndNothingElse) {
  std::filesystem::remove(
      office.Host("Tquill.CFG"));  // no path screen even without a configuration
  EXPECT_EQ(Run("HELP CONFIGURE "), 0);
  EXPECT_EQ(console.Output(), OnTheScreen(kExpectedHelp));
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(office.Exists("Tquill.CFG"));
  EXPECT_FALSE(console.InFullScreen());
}

TEST_F(RunSequenceTest, HelpIsFoundInsideOtherWords) {
  for (const char* tail : {"/HELP ", "XHELP "}) {
    // Output accumulates, so the second word needs an empty console for an exact comparison.
    console = MemoryConsole();
    EXPECT_EQ(Run(tail), 0);
    EXPECT_EQ(console.Output(), OnTheScreen(kExpectedHelp)) << tail;
  }
}

TEST_F(RunSequenceTest, HelpToAFileHasLineFeedsOnly) {
  // Only a terminal gets CR LF; redirected output keeps the line feeds of the text as they are.
  console.SetStandardOutputIsTerminal(false);
  EXPECT_EQ(Run("-H "), 0);
  EXPECT_EQ(console.Output(), kExpectedHelp);
}

// The full stop makes it a different word. RunFrontEnd treats the run as one without any option:
// the child starts and the code is 0.
TEST_F(RunSequenceTest, HelpWithAFullStopIsNoHelp) {
  EXPECT_EQ(Run("HELP. "), 0);
  EXPECT_EQ(console.Output(), "Loading TQDATA.EXE . . .");
  EXPECT_EQ(log, std::vector<std::string>{"child"});
}

// The child changes nothing, so the stamps before and after agree. The other four databases do not
// exist at either time, and that counts as unchanged too.
TEST_F(RunSequenceTest, UnchangedDatabasesAreLeftAlone) {
  Touch("COURTS.DBF", "abc");
  EXPECT_EQ(Run(" "), 0);
  EXPECT_EQ(log, std::vector<std::string>{"child"});
  EXPECT_EQ(console.Output(), "Loading TQDATA.EXE . . .");
}

// The words only set flags, and the run then walks the table: rows 0, 3 and 4 here, although the
// words name them as 4, 3, 0.
TEST_F(RunSequenceTest, RewritesInTableOrderNotInWordOrder) {
  EXPECT_EQ(Run("SIGNATURES FORMS ATTORNEY "), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"attorney", "forms", "signatures"}));
  // Each notice is cleared by the next; the account stays.
  EXPECT_EQ(console.Output(),
            "Do not disturb.  Files in use ...Do not disturb.  Files in use ...Do not disturb.  "
            "Files in use ...ATTORNEY.DBF: its files rewritten\r\nFORMS.DBF: its files "
            "rewritten\r\nSIGS.DBF: its files rewritten\r\n");
}

// No COURTS.DBF exists here and nothing has changed, yet the rewrite is called: a word asks for it
// outright, without comparing stamps.
TEST_F(RunSequenceTest, DatabaseOptionSuppressesTheChild) {
  EXPECT_EQ(Run("COURTS "), 0);
  EXPECT_EQ(log, std::vector<std::string>{"courts"});
}

// Covers both kinds of change: the captions grow from 3 to 11 bytes, and the signatures did not
// exist before the child ran. A file that appears counts as changed.
TEST_F(RunSequenceTest, ChangedFilesAreRewrittenAfterTheChild) {
  Touch("CAPTIONS.DBF", "old");
  childAction = [] {
    Touch("CAPTIONS.DBF", "new content");
    Touch("SIGS.DBF", "created during the run");
  };
  EXPECT_EQ(Run(" "), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"child", "captions", "signatures"}));
}

TEST_F(RunSequenceTest, AChangeInSizeAloneIsEnough) {
  Touch("COURTS.DBF", "0123456789");
  struct stat before {};
  ASSERT_EQ(stat("COURTS.DBF", &before), 0);
  childAction = [&] {
    Touch("COURTS.DBF", "01234567890");
    // The order is access time, then modification time, as utimensat expects. Putting both back
    // after the write leaves the size, 10 against 11 bytes, as the difference to be noticed.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, "COURTS.DBF", times, 0), 0);
  };
  EXPECT_EQ(Run(" "), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"child", "courts"}));
}

TEST_F(RunSequenceTest, AChangeWithinOneDosTickIsSeen) {
  Touch("FORMS.DBF", "0123456789");
  struct stat before {};
  ASSERT_EQ(stat("FORMS.DBF", &before), 0);
  childAction = [&] {
    Touch("FORMS.DBF", "9876543210");  // same size
    struct timespec times[2] = {before.st_atim, before.st_mtim};
    // Moves the time by one microsecond while the second stays the same. The remainder keeps the
    // field below 1000000000, which utimensat requires: 999999500 becomes 500, an earlier time but
    // still a different one. DOS file times count in steps of two seconds and could not show this,
    // so the stamp has to keep the host's finer time.
    times[1].tv_nsec = (times[1].tv_nsec + 1000) % 1000000000;  // same DOS words
    ASSERT_EQ(utimensat(AT_FDCWD, "FORMS.DBF", times, 0), 0);
  };
  EXPECT_EQ(Run(" "), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"child", "forms"}));
}

// No key is queued although the console is a terminal: a missing database is told in the closing
// account and opens no box. The courts fail in the middle of the table, so the rows after them
// show that the run went on.
TEST_F(RunSequenceTest, AnUnavailableDatabaseIsAFailureAndTheOthersAreStillRewritten) {
  results[1] = RewriteResult::kDatabaseUnavailable;
  EXPECT_EQ(Run("ATTORNEY COURTS FORMS SIGNATURES "), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"attorney", "courts", "forms", "signatures"}));
  EXPECT_NE(console.Output().find("COURTS.DBF not found in C:\\TQUILL\\: its files were not "
                                  "rewritten\r\nFORMS.DBF: its files rewritten\r\n"),
            std::string::npos)
      << console.Output();
}

// The message holds at most three digits of the number, the leading ones: 1000 is shown as 100 and
// 65535 as 655.
struct RunResultCase {
  uint16_t result;
  const char* message;
};

class RunResultTest : public RunSequenceTest,
                      public ::testing::WithParamInterface<RunResultCase> {};

TEST_P(RunResultTest, ShowsTheNumberInTheErrorBox) {
  childResult = GetParam().result;
  bool boxSeen = false;
  // Called when the front end reads a key, which is while the box is still on the screen; after
  // Run returns it would be too late to look. The search goes row by row, so the message has to
  // fit on one row.
  console.OnKeyRead([&](const MemoryConsole& c) {
    for (int row = 0; row < kScreenRows; ++row) {
      if (c.RowText(row).find(GetParam().message) != std::string::npos) boxSeen = true;
    }
  });
  console.AddKeys(MemoryConsole::Keys({key::kEsc}));
  EXPECT_EQ(Run(" "), 1);
  EXPECT_EQ(RunErrorMessage(GetParam().result), GetParam().message);
  EXPECT_TRUE(boxSeen) << GetParam().message;
  // The queued Esc was used, so the box did wait for a key.
  EXPECT_EQ(console.KeysLeft(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Results, RunResultTest,
    ::testing::Values(RunResultCase{1, "Error trying to run tqdata.exe. Error No. 1"},
                      RunResultCase{2, "Error trying to run tqdata.exe. Error No. 2"},
                      RunResultCase{256, "Error trying to run tqdata.exe. Error No. 256"},
                      RunResultCase{1000, "Error trying to run tqdata.exe. Error No. 100"},
                      RunResultCase{65535, "Error trying to run tqdata.exe. Error No. 655"}));

// The run compares the databases even after the child reports an error, since it may have saved
// changes before failing. The successful rewrite does not turn the exit code back to 0.
TEST_F(RunSequenceTest, AFailedChildStillLetsChangedDatabasesBeRewritten) {
  childResult = 1;
  childAction = [] { Touch("ATTORNEY.DBF", "x"); };
  console.AddKeys(MemoryConsole::Keys({key::kEsc}));
  EXPECT_EQ(Run(" "), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"child", "attorney"}));
}

// F7 leaves the path screen. The launcher macros come before the child in the log, so they are
// already written when the data-entry program starts.
TEST_F(RunSequenceTest, ConfigureShowsThePathScreenThenRunsTheChild) {
  console.AddKeys(MemoryConsole::Keys({key::kF7}));
  EXPECT_EQ(Run("CONFIGURE "), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"launchers", "child"}));
  EXPECT_EQ(console.KeysLeft(), 0u);
}

// Started in a folder that holds nothing of an office: it says where it is
// and where the product directory is, and leaves the folder as it was.
struct WrongFolderCase {
  // Becomes part of the test's name, so it has to be unique and made of letters, digits or
  // underscores.
  const char* name;
  // Also decides where the test looks for the message: in the box on the screen or in the error
  // stream.
  bool terminal;
  const char* tail;
  bool productDirectoryKnown;  // C:\TQUILL\ holds a Tquill.CFG
  const char* pointer;         // the end of the message
};

class WrongFolderTest : public RunSequenceTest,
                        public ::testing::WithParamInterface<WrongFolderCase> {};

TEST_P(WrongFolderTest, SaysSoWritesNothingAndPointsToTheProductDirectory) {
  const WrongFolderCase& c = GetParam();
  // SetUp saved this file, and it is the only one in the folder. Without it nothing marks the
  // folder as an office, and the check for an empty folder at the end can hold.
  std::filesystem::remove(office.Host("Tquill.CFG"));
  if (c.productDirectoryKnown)
    TempOffice::Write(office.DriveC() / "TQUILL" / "TQUILL.CFG", std::string(495, '\0'));
  currentFolder = office.Office().string();
  console.SetHasTerminal(c.terminal);
  std::string box;
  console.OnKeyRead([&](const MemoryConsole& shown) {
    for (int row = 0; row < kScreenRows; ++row) box += shown.RowText(row);
  });
  if (c.terminal) console.AddKeys(MemoryConsole::Keys({key::kEsc}));
  EXPECT_EQ(Run(c.tail), 1);
  const std::string said = c.terminal ? box : errors.str();
  // The temporary office lies outside the folder mapped as C:, so the message has no DOS name to
  // give for it.
  const std::string expected = currentFolder + " (on no DOS drive) is no product directory";
  std::string flat;  // the box breaks its lines at blanks
  for (char ch : said) {
    // Drops leading blanks and shrinks each run of blanks to one, so "no    product" across two
    // rows of the box reads "no product" and the phrases can be found.
    if (ch != ' ' || (!flat.empty() && flat.back() != ' ')) flat += ch;
  }
  EXPECT_NE(flat.find(expected), std::string::npos) << said;
  EXPECT_NE(flat.find(c.pointer), std::string::npos) << said;
  EXPECT_TRUE(log.empty()) << "neither the child nor a rewrite ran";
  EXPECT_TRUE(std::filesystem::is_empty(office.Office())) << "nothing written there";
}

// CONFIGURE is refused here as well, because without a terminal there is no path screen to set up
// the folder with. The last case has no configuration in C:\TQUILL\, so the message points to
// tqsetup instead of a folder.
INSTANTIATE_TEST_SUITE_P(
    Folders, WrongFolderTest,
    ::testing::Values(
        WrongFolderCase{"NoTerminal", false, " ", true, "run tquill51 there."},
        WrongFolderCase{"NoTerminalCourts", false, "COURTS ", true, "run tquill51 there."},
        WrongFolderCase{"NoTerminalConfigure", false, "CONFIGURE ", true, "run tquill51 there."},
        WrongFolderCase{"Terminal", true, " ", true, "run tquill51 there."},
        WrongFolderCase{"NoneKnown", false, " ", false, "(tqsetup DIR makes one)."}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a terminal the message is not broken into rows, so the long sentence with the host path
// can be searched for as it is.
TEST_F(RunSequenceTest, TheKnownProductDirectoryIsNamedByItsHostFolder) {
  std::filesystem::remove(office.Host("Tquill.CFG"));
  TempOffice::Write(office.DriveC() / "TQUILL" / "TQUILL.CFG", std::string(495, '\0'));
  currentFolder = office.Office().string();
  console.SetHasTerminal(false);
  EXPECT_EQ(Run(" "), 1);
  EXPECT_NE(errors.str().find("The product directory C:\\TQUILL\\ is " +
                              (office.DriveC() / "TQUILL").string() + ": run tquill51 there."),
            std::string::npos)
      << errors.str();
}

// Any one file of an office makes the folder its product directory: the run
// goes on (here to the missing configuration, without a terminal).
class ProductFolderSignTest : public RunSequenceTest,
                              public ::testing::WithParamInterface<const char*> {};

// The exit code is 1 here as in a wrong folder, so only the message tells the two apart: the run
// got past the folder check and stopped at the configuration.
TEST_P(ProductFolderSignTest, MakesTheRunGoOn) {
  std::filesystem::remove(office.Host("Tquill.CFG"));
  Touch(GetParam(), "x");
  currentFolder = office.Office().string();
  console.SetHasTerminal(false);
  EXPECT_EQ(Run(" "), 1);
  EXPECT_EQ(errors.str().find("is no product directory"), std::string::npos) << errors.str();
  EXPECT_NE(errors.str().find("the path screen needs a terminal"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Signs, ProductFolderSignTest,
                         ::testing::Values("COURTS.DBF", "SIGS.DBF", "TQDATA.EXE", "REPORT.FMT"));

// The opposite of the refused CONFIGURE without a terminal: the same bare folder is accepted, and
// leaving the path screen with F7 saves the configuration there.
TEST_F(RunSequenceTest, OnATerminalConfigureMakesAnyFolderTheProductDirectory) {
  std::filesystem::remove(office.Host("Tquill.CFG"));
  currentFolder = office.Office().string();
  console.AddKeys(MemoryConsole::Keys({key::kF7}));
  EXPECT_EQ(Run("CONFIGURE "), 0);
  EXPECT_TRUE(office.Exists("Tquill.CFG"));
}

// A database that is not there is named with the folder it was looked for
// in, and no lock file is left beside its name.
TEST_F(RunSequenceTest, AMissingDatabaseNamesTheFolderAndLeavesNoLockFile) {
  // Maps D: to the folder above the office, which gives the office the DOS name D:\OFFICE\. It has
  // to be set before Run, which reads the drives from the environment.
  setenv("TQ_DRIVE_D", office.Office().parent_path().c_str(), 1);
  currentFolder = office.Office().string();
  results[1] = RewriteResult::kDatabaseUnavailable;
  console.SetHasTerminal(false);
  EXPECT_EQ(Run("COURTS "), 1);
  // The variable belongs to the whole process and would reach later tests. The check before it is
  // an EXPECT, so a failure there still gets to this line.
  unsetenv("TQ_DRIVE_D");
  EXPECT_NE(errors.str().find("COURTS.DBF not found in " + currentFolder + " (D:\\OFFICE\\)"),
            std::string::npos)
      << errors.str();
  for (const auto& entry : std::filesystem::directory_iterator(office.Office()))
    EXPECT_EQ(entry.path().filename().string().find(".lck"), std::string::npos) << entry.path();
}

TEST_F(RunSequenceTest, WithoutATerminalAMissingConfigurationEndsWithOneAndOneLine) {
  std::filesystem::remove(office.Host("Tquill.CFG"));
  console.SetHasTerminal(false);
  EXPECT_EQ(Run(" "), 1);
  const std::string message = errors.str();
  EXPECT_NE(message.find("Tquill.CFG"), std::string::npos) << message;
  EXPECT_NE(message.find("CONFIGURE"), std::string::npos) << message;
  // One line feed means one line, so a log gets a single entry for the failure.
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(office.Exists("Tquill.CFG"));
}

TEST_F(RunSequenceTest, WithoutATerminalAConfiguredRunWorks) {
  console.SetHasTerminal(false);
  childAction = [] { Touch("COURTS.DBF", "new"); };
  EXPECT_EQ(Run(" "), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"child", "courts"}));
  EXPECT_TRUE(errors.str().empty());
}

TEST_F(RunSequenceTest, TheExitCodeSaysWhetherTheRunDidWhatItWasAskedWithOrWithoutATerminal) {
  struct Case {
    const char* name;
    const char* tail;
    uint16_t child;
    RewriteResult courts;
    int exitCode;
  };
  const Case cases[] = {
      {"all done", "COURTS CAPTIONS ", 0, RewriteResult::kDone, 0},
      {"a database missing", "COURTS CAPTIONS ", 0, RewriteResult::kDatabaseUnavailable, 1},
      {"a file not written", "COURTS CAPTIONS ", 0, RewriteResult::kWriteFailed, 1},
      {"the data-entry program failing", " ", 2, RewriteResult::kDone, 1},
      {"the data-entry program ending well", " ", 0, RewriteResult::kDone, 0},
  };
  // The passes share one fixture, so each sets the terminal, the child's result and the courts'
  // result anew and empties the log. A key left over from one pass would also spoil the next,
  // hence the check of KeysLeft.
  for (bool terminal : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (terminal ? " on a terminal" : ""));
      console.SetHasTerminal(terminal);
      // On a terminal each failure's box waits for a key.
      if (terminal && c.exitCode != 0 && c.courts != RewriteResult::kDatabaseUnavailable)
        console.AddKeys(MemoryConsole::Keys({key::kEsc}));
      childResult = c.child;
      results[1] = c.courts;
      log.clear();
      ::testing::internal::CaptureStderr();
      const int code = Run(c.tail);
      ::testing::internal::GetCapturedStderr();
      EXPECT_EQ(code, c.exitCode);
      EXPECT_EQ(console.KeysLeft(), 0u);
    }
  }
}

TEST_F(RunSequenceTest, AnUnmappedDriveIsInferredFromTheProductDirectoryOrStopsTheRun) {
  // Sends the messages to standard error, where they can be captured, instead of to a box that
  // would wait for a key.
  console.SetHasTerminal(false);
  ::unsetenv("TQ_DRIVE_C");
  // Run elsewhere, C: cannot be told: nothing runs, and the message names the variable.
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Run("COURTS "), 1);
  const std::string message = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(message.find("set TQ_DRIVE_C"), std::string::npos) << message;
  EXPECT_TRUE(log.empty());

  // Run in C:\TQUILL\ of the drive, the drive is the folder above it.
  std::filesystem::rename(office.Host("Tquill.CFG"), office.DriveC() / "TQUILL" / "Tquill.CFG");
  // Has to come before Run, which makes its file system anew from the current directory. The
  // configuration was moved here too, so this folder now passes for the product directory.
  std::filesystem::current_path(office.DriveC() / "TQUILL");
  EXPECT_EQ(Run("COURTS "), 0);
  EXPECT_EQ(log, std::vector<std::string>{"courts"});
  // Set in the run's drive map, and in the variable that the data-entry
  // program inherits.
  const std::string* folder = files->drives().Folder('C');
  ASSERT_NE(folder, nullptr);
  // Both sides are resolved because the temporary folder may itself be reached through a symbolic
  // link.
  EXPECT_EQ(*folder, std::filesystem::canonical(office.DriveC()).string());
  const char* variable = std::getenv("TQ_DRIVE_C");
  // Fatal, because the next line builds a path from the pointer.
  ASSERT_NE(variable, nullptr);
  EXPECT_EQ(std::filesystem::canonical(variable), std::filesystem::canonical(office.DriveC()));

  // A second drive that only a form path names is never guessed.
  log.clear();
  SetText(configuration.UserFormPath(2), "F:\\FORMS\\");
  // The run takes its paths from the saved file, so changing the record in memory alone would have
  // no effect.
  Save();
  ::unsetenv("TQ_DRIVE_F");
  ::testing::internal::CaptureStderr();
  // The courts do not use the form path, yet the run stops: a drive without a folder is refused
  // before any rewrite starts.
  EXPECT_EQ(Run("COURTS "), 1);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("set TQ_DRIVE_F"), std::string::npos);
  EXPECT_TRUE(log.empty());
}

TEST_F(RunSequenceTest, AMalformedDriveMapStopsTheRunBeforeAnythingIsWritten) {
  console.SetHasTerminal(false);
  // Handed to the run ready-made; no such file is read here. The test checks that the text reaches
  // the user unchanged.
  driveMapError = "/etc/tquill51/drives:3: no folder after the drive";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Run("COURTS "), 1);
  const std::string message = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(message.find(driveMapError), std::string::npos) << message;
  EXPECT_TRUE(log.empty());
  // The help needs no drives.
  EXPECT_EQ(Run("HELP "), 0);
}

TEST_F(RunSequenceTest, TheWorkingPathsComeFromTheConfiguration) {
  SetText(configuration.UserFormPath(1), "C:\\TQUILL\\");
  Save();
  // Puts the record in memory back to the defaults after the save, so the paths checked below come
  // from what the run loads and not from what the test left behind.
  SetDefaultPaths(configuration);
  EXPECT_EQ(Run("COURTS "), 0);
  EXPECT_EQ(TextView(paths.currentFormPath), "C:\\TQUILL\\");
  EXPECT_EQ(TextView(paths.productPath), "C:\\TQUILL\\");
}

}  // namespace
}  // namespace tq
