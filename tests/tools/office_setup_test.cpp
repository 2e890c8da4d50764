#include "tools/tqsetup/office_setup.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "database/layouts.h"
#include "office/configuration.h"
#include "office/product_directory.h"
#include "platform/dos_text.h"
#include "platform/files/forwarding_file_system.h"
#include "table/dbf_table.h"
#include "table/file_env.h"
#include "tests/support/fault_calls.h"
#include "tests/support/memory_file_system.h"
#include "textui/text.h"
#include "wpoutput/launchers.h"
#include "wpoutput/wpwriter.h"

namespace tq::setup {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a missing file shows up as a
// difference in content.
std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
// Replaces the whole content. The folder must exist already, since opening a stream makes none.
void Write(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// A Tquill.CFG of the given paths, as tquill51's path screen saves it.
std::string ConfigurationBytes(const std::string& macros, const std::string& product,
                               const std::string& forms) {
  ConfigurationRecord record;
  SetDefaultPaths(record);
  SetText(record.WpMacroPath(), macros);
  SetText(record.ProductPath(), product);
  SetText(record.UserFormPath(1), forms);
  const auto bytes = EncodeConfiguration(record);
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

ConfigurationRecord ConfigurationIn(const fs::path& file) {
  ConfigurationRecord record;
  const std::string bytes = Read(file);
  DecodeConfiguration(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                      record);
  return record;
}

class OfficeSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tq-setup-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "c");
    fs::create_directories(root_ / "share");
    fs::create_directories(root_ / "c" / "FORMS" / "LETTERS");
    fs::create_directories(root_ / "d");
    request_.drives.Set('C', (root_ / "c").string());
    Write(root_ / "share" / "TqMenu.WPM", "menu v1");
    Write(root_ / "share" / "Plead51.FMT", "template v1");
    // This folder is not made here; the set-up has to create it.
    request_.directory = root_ / "c" / "OFFICE";
    request_.productFiles = root_ / "share";
    request_.formPaths = {"C:\\FORMS\\", "C:\\FORMS\\LETTERS\\"};
  }
  void TearDown() override {
    // The overload with an error code does not throw, so a failed removal cannot break off the
    // test run.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // file -> what, for the steps of one run; fails the test on any error.
  std::map<std::string, std::string> Run(bool upgrade = false) {
    // Set on every call, so an upgrade asked for in one run does not carry over to the next.
    request_.upgrade = upgrade;
    const SetupReport report = SetUpOffice(request_);
    for (const std::string& e : report.errors) ADD_FAILURE() << e;
    std::map<std::string, std::string> steps;
    for (const SetupStep& s : report.steps) steps[s.file] = s.what;
    return steps;
  }
  fs::path Office(const std::string& name) const { return request_.directory / name; }

  fs::path root_;
  SetupRequest request_;
};

TEST_F(OfficeSetupTest, AFreshOfficeGetsEverything) {
  const auto steps = Run();
  EXPECT_EQ(steps.at("ATTORNEY.DBF"), "created, empty");
  EXPECT_EQ(steps.at("COURTS.DBF"), "created, empty, with its index COURTS.NDX");
  EXPECT_EQ(steps.at("TqMenu.WPM"), "installed");
  EXPECT_EQ(steps.at("Tquill.CFG"), "created: the product path is C:\\OFFICE\\");

  office::ProductEnv env(request_.directory);
  for (const db::TableLayout* layout : db::kAllTables) {
    table::Result<table::Table> t = table::Table::Open(env, layout->fileName, false);
    ASSERT_TRUE(t) << layout->fileName;
    EXPECT_EQ(t->RecordCount(), 0u) << layout->fileName;
    if (!layout->indexFileName.empty()) {
      EXPECT_TRUE(env.Exists(layout->indexFileName)) << layout->indexFileName;
    }
  }
  EXPECT_EQ(Read(Office("TqMenu.WPM")), "menu v1");

  ConfigurationRecord record;
  const std::string cfg = Read(Office("Tquill.CFG"));
  ASSERT_EQ(cfg.size(), kConfigurationSize);
  DecodeConfiguration(std::span(reinterpret_cast<const uint8_t*>(cfg.data()), cfg.size()), record);
  EXPECT_EQ(TextView(record.ProductPath()), "C:\\OFFICE\\");
  EXPECT_EQ(TextView(record.WpMacroPath()), "C:\\OFFICE\\");
  EXPECT_EQ(TextView(record.UserFormPath(1)), "C:\\FORMS\\");
  EXPECT_EQ(TextView(record.UserFormPath(2)), "C:\\FORMS\\LETTERS\\");
}

TEST_F(OfficeSetupTest, ASecondRunLeavesTheOfficeAsItIs) {
  Run();
  Write(Office("COURTS.DBF"), "the office's courts");
  const std::string officePaths = ConfigurationBytes("C:\\OFFICE\\", "C:\\OFFICE\\", "C:\\");
  Write(Office("Tquill.CFG"), officePaths);
  request_.formPaths.clear();
  const auto steps = Run(/*upgrade=*/true);
  EXPECT_EQ(steps.at("COURTS.DBF"), "left alone: a database is never replaced");
  EXPECT_EQ(steps.at("TqMenu.WPM"), "up to date");
  EXPECT_EQ(steps.at("Tquill.CFG"), "left alone: the office's own paths");
  EXPECT_EQ(Read(Office("COURTS.DBF")), "the office's courts");
  EXPECT_EQ(Read(Office("Tquill.CFG")), officePaths);
}

TEST_F(OfficeSetupTest, AMissingIndexIsNamed) {
  Run();
  fs::remove(Office("FORMS.NDX"));
  // The missing index is reported and not rebuilt; the message names the command that does so.
  EXPECT_EQ(Run().at("FORMS.DBF"),
            "left alone: a database is never replaced; its index FORMS.NDX is missing: tqtable "
            "reindex builds it");
}

// A new release of a product file replaces the copy an earlier set-up put
// there, only on --upgrade, and never a copy the office has changed.
TEST_F(OfficeSetupTest, UpgradeReplacesOnlyWhatTheOfficeLeftUnchanged) {
  struct Case {
    const char* name;
    bool officeChanges;
    bool upgrade;
    const char* what;
    const char* content;
  };
  const Case cases[] = {
      {"new release", false, false, "left alone: the installed one is newer; --upgrade replaces it",
       "menu v1"},
      {"new release, upgrade", false, true, "replaced by the installed one", "menu v2"},
      {"changed by the office", true, false, "left alone: changed by the office", "office menu"},
      {"changed by the office, upgrade", true, true, "left alone: changed by the office",
       "office menu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh office, so that nothing the set-up recorded in the last one
    // has a say in this one.
    fs::remove_all(request_.directory);
    Write(root_ / "share" / "TqMenu.WPM", "menu v1");
    Run();
    if (c.officeChanges) Write(Office("TqMenu.WPM"), "office menu");
    // The product file changes only after the first run, so the office holds "menu v1" or its own
    // text while the share holds "menu v2".
    Write(root_ / "share" / "TqMenu.WPM", "menu v2");
    EXPECT_EQ(Run(c.upgrade).at("TqMenu.WPM"), c.what);
    EXPECT_EQ(Read(Office("TqMenu.WPM")), c.content);
  }
  // After an upgrade the list knows the new copy: the next release replaces it.
  fs::remove_all(request_.directory);
  Write(root_ / "share" / "TqMenu.WPM", "menu v1");
  Run();
  Write(root_ / "share" / "TqMenu.WPM", "menu v2");
  Run(true);
  Write(root_ / "share" / "TqMenu.WPM", "menu v3");
  // Had the upgrade to v2 not been recorded, the copy in the office would match nothing the set-up
  // knew and would be taken for the office's own change.
  EXPECT_EQ(Run(true).at("TqMenu.WPM"), "replaced by the installed one");
  EXPECT_EQ(Read(Office("TqMenu.WPM")), "menu v3");
}

TEST_F(OfficeSetupTest, AFileThereBeforeAnySetUpIsTheOffices) {
  fs::create_directories(request_.directory);
  // The office's name differs from the product's only in case, and its content is not one the
  // set-up ever installed.
  Write(Office("tqmenu.wpm"), "someone's own menu");
  Write(Office("plead51.fmt"), "template v1");
  // Even an upgrade must not replace a file that no set-up put there. The second file has the same
  // content as the product's, so it counts as up to date and not as changed.
  const auto steps = Run(true);
  EXPECT_EQ(steps.at("TqMenu.WPM"), "left alone: changed by the office");
  EXPECT_EQ(steps.at("Plead51.FMT"), "up to date");  // found without regard to case
  EXPECT_EQ(Read(Office("tqmenu.wpm")), "someone's own menu");
  int menus = 0;
  for (const auto& e : fs::directory_iterator(request_.directory)) {
    // Each comparison adds 0 or 1. Both spellings are counted because the host's file names tell
    // upper from lower case, so a second copy could lie beside the first.
    menus += e.path().filename() == "tqmenu.wpm" || e.path().filename() == "TqMenu.WPM";
  }
  EXPECT_EQ(menus, 1);  // no second copy beside the office's own
}

TEST_F(OfficeSetupTest, APathWordPerfectCannotUseIsRefusedBeforeAnythingIsMade) {
  struct Case {
    std::string directory;  // under the root
    std::vector<std::string> forms;
    std::string wpMacros;
    std::string message;  // the path and the rule it breaks
  };
  const std::string deep = "c/AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE";
  const Case cases[] = {
      {"c/TQ TWO", {}, "", "C:\\TQ TWO\\ holds a blank, which DOS names cannot hold"},
      {"c/LongProductFolder",
       {},
       "",
       "C:\\LONGPRODUCTFOLDER\\: LONGPRODUCTFOLDER is longer than a DOS name (8 characters, a "
       "dot and 3)"},
      {"c/TQ.ABCD", {}, "", "TQ.ABCD is longer than a DOS name"},
      {"c/A.B.C", {}, "", "A.B.C is no DOS name"},
      {"c/A+B", {}, "", "C:\\A+B\\ holds '+', which DOS names cannot hold"},
      {"c/PROGRA~1", {}, "", "holds '~', which WordPerfect takes for the end of a name"},
      {"elsewhere/TQUILL2", {}, "", "is on no DOS drive: set TQ_DRIVE_C"},
      {deep, {}, "", "is longer than the 45 characters of a configured path"},
      {"c/TQUILL", {"C:\\MY FORMS\\"}, "", "--forms C:\\MY FORMS\\ holds a blank"},
      {"c/TQUILL", {"FORMS\\"}, "", "--forms FORMS\\ is no DOS path"},
      {"c/TQUILL",
       {"C:\\FORMS\\", "C:\\FORMS\\LETTERS\\ANSWERS.OLDX\\"},
       "",
       "ANSWERS.OLDX is longer than a DOS name"},
      {"c/TQUILL",
       {"E:\\FORMS\\"},
       "",
       "Drive E: has no folder: set TQ_DRIVE_E to the host folder of drive E:"},
      {"c/TQUILL", {"F:\\"}, "", "TQ_DRIVE_F names "},
      {"c/TQUILL",
       {"C:\\NOFORMS\\"},
       "",
       "C:\\NOFORMS\\ (" + (root_ / "c" / "NOFORMS").string() +
           ") does not exist: make it (mkdir -p"},
      {"c/TQUILL", {"C:\\TQUILL\\TQUILL.CFG\\"}, "", "is a file, not a folder"},
      {"c/TQUILL", {}, "C:\\WP51\\MAC ROS\\", "--wp-macros C:\\WP51\\MAC ROS\\ holds a blank"},
      {"c/TQUILL",
       {},
       "C:\\NOWP\\",
       "--wp-macros C:\\NOWP\\ (" + (root_ / "c" / "NOWP").string() + ") is no folder"},
      {"c/TQUILL", std::vector<std::string>(10, "C:\\FORMS\\"), "",
       "10 form paths: Tquill.CFG holds nine"},
  };
  request_.drives.Set('F', (root_ / "no" / "such" / "folder").string());
  fs::create_directories(root_ / "c" / "TQUILL");
  Write(root_ / "c" / "TQUILL" / "TQUILL.CFG", "a file where a folder should be");
  for (const Case& c : cases) {
    request_.directory = root_ / c.directory;
    request_.formPaths = c.forms;
    request_.wpMacroPath = c.wpMacros;
    // The product directory holds a Tquill.CFG of its own for the form-path
    // cases; the set-up looks at paths only where it will write a new one.
    if (c.directory == "c/TQUILL") request_.directory = root_ / "c" / "TQ";
    const SetupReport report = SetUpOffice(request_);
    ASSERT_EQ(report.errors.size(), 1u) << c.directory << " " << c.message;
    EXPECT_NE(report.errors[0].find(c.message), std::string::npos) << report.errors[0];
    EXPECT_FALSE(fs::exists(request_.directory)) << c.directory;
  }
}

TEST_F(OfficeSetupTest, OnePathOfEachKindIsAccepted) {
  request_.drives = DriveFolders();  // C: inferred from the product directory
  request_.directory = root_ / "c" / "TQUILL";
  request_.formPaths = {"C:\\FORMS\\LETTERS", "D:\\", "C:\\NEW\\FORMS\\"};
  request_.wpMacroPath = "C:\\WP51\\MACROS";
  fs::create_directories(root_ / "c" / "WP51" / "MACROS");
  request_.makeFormsFolders = true;
  request_.drives.Set('D', (root_ / "d").string());
  const auto steps = Run();
  EXPECT_EQ(steps.at("Tquill.CFG"), "created: the product path is C:\\TQUILL\\");
  EXPECT_EQ(steps.at(fs::canonical(root_ / "c").string() + "/NEW/FORMS"),
            "made, for form documents");
  EXPECT_TRUE(fs::is_directory(root_ / "c" / "NEW" / "FORMS"));
  ConfigurationRecord record;
  const std::string bytes = Read(request_.directory / "Tquill.CFG");
  DecodeConfiguration(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                      record);
  // Each path ends with the '\\' that names are joined to.
  EXPECT_EQ(TextView(record.WpMacroPath()), "C:\\WP51\\MACROS\\");
  EXPECT_EQ(TextView(record.UserFormPath(1)), "C:\\FORMS\\LETTERS\\");
  EXPECT_EQ(TextView(record.UserFormPath(2)), "D:\\");
  EXPECT_EQ(TextView(record.UserFormPath(3)), "C:\\NEW\\FORMS\\");
}

// The five launchers, by name, as the front end's path screen writes them
// when it saves these paths.
std::map<std::string, std::string> PathScreenLaunchers(const std::string& macros,
                                                       const std::string& product) {
  MemoryFileSystem memory;
  memory.AddDirectory(macros.substr(0, macros.size() - 1));
  WorkingPaths paths;
  SetText(paths.wpMacroPath, macros);
  SetText(paths.productPath, product);
  WriteLauncherMacros(memory, paths);
  std::map<std::string, std::string> out;
  for (std::string_view name : kLauncherMacroNames) {
    out[std::string(name)] = memory.FileBytes(macros + std::string(name)).value();
  }
  return out;
}

// The launchers in a host folder, found without regard to case, as DOS
// finds them (new ones are made in capitals, as DOS makes them).
std::map<std::string, std::string> LaunchersIn(const fs::path& folder) {
  std::map<std::string, std::string> out;
  for (std::string_view name : kLauncherMacroNames) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (DosUpper(entry.path().filename().string()) == DosUpper(name)) {
        out[std::string(name)] = Read(entry.path());
      }
    }
  }
  return out;
}

TEST_F(OfficeSetupTest, TheLaunchersAreThePathScreensBytes) {
  fs::create_directories(root_ / "c" / "WP51");
  request_.directory = root_ / "c" / "TQUILL";
  request_.wpMacroPath = "C:\\WP51\\";
  const auto steps = Run();
  EXPECT_EQ(steps.at("C:\\WP51\\AltF.WPM"), "written: Alt-F starts the forms menu");
  const auto launchers = LaunchersIn(root_ / "c" / "WP51");
  EXPECT_EQ(launchers, PathScreenLaunchers("C:\\WP51\\", "C:\\TQUILL\\"));
  // The worked example: TqPath.WPM for C:\TQUILL\ is 99 bytes, its body
  // Assign "TqPath~" "C:\TQUILL\" "~" Return MacroEnd.
  const std::string& tqPath = launchers.at("TqPath.WPM");
  ASSERT_EQ(tqPath.size(), 99u);
  std::string body = "\x01\xFC";
  for (char c : std::string("TqPath~C:\\TQUILL\\~")) body += std::string{c, '\0'};
  body += std::string("\x22\xFC\0\0", 4);
  EXPECT_EQ(tqPath.substr(kMacroPrefixSize), body);
  EXPECT_FALSE(fs::exists(request_.directory / "AltF.WPM"));  // only in the macro folder
}

// A second run with new paths changes a Tquill.CFG that the set-up wrote and
// the office left alone, and the launchers with it; the office's own paths
// are refused.
TEST_F(OfficeSetupTest, RunAgainWithNewPaths) {
  struct Case {
    const char* name;
    bool officeChanges;  // Tquill.CFG saved by the path screen since
    bool forgetRecord;   // TQSETUP.LST of a set-up that kept no record of it
    std::vector<std::string> forms;
    std::string macros;
    std::string error;      // empty: the run succeeds
    std::string what;       // Tquill.CFG's step when it succeeds
    std::string formPath1;  // afterwards
    std::string macroPath;  // afterwards
  };
  const std::string refused = "Tquill.CFG holds the office's own paths";
  const Case cases[] = {
      {"new forms",
       false,
       false,
       {"C:\\FORMS\\LETTERS\\"},
       "",
       "",
       "rewritten: the product path is C:\\OFFICE\\, the WordPerfect macro path C:\\OFFICE\\",
       "C:\\FORMS\\LETTERS\\",
       "C:\\OFFICE\\"},
      {"new macro path",
       false,
       false,
       {},
       "C:\\WP51\\",
       "",
       "rewritten: the product path is C:\\OFFICE\\, the WordPerfect macro path C:\\WP51\\",
       "C:\\FORMS\\",
       "C:\\WP51\\"},
      {"nothing new",
       false,
       false,
       {},
       "",
       "",
       "up to date: the product path is C:\\OFFICE\\",
       "C:\\FORMS\\",
       "C:\\OFFICE\\"},
      {"office changed it, new forms",
       true,
       false,
       {"C:\\FORMS\\LETTERS\\"},
       "",
       refused,
       "",
       "C:\\",
       "C:\\OFFICE\\"},
      {"office changed it, new macro path",
       true,
       false,
       {},
       "C:\\WP51\\",
       refused,
       "",
       "C:\\",
       "C:\\OFFICE\\"},
      {"office changed it, nothing new",
       true,
       false,
       {},
       "",
       "",
       "left alone: the office's own paths",
       "C:\\",
       "C:\\OFFICE\\"},
      {"no record of it",
       false,
       true,
       {"C:\\FORMS\\LETTERS\\"},
       "",
       refused,
       "",
       "C:\\FORMS\\",
       "C:\\OFFICE\\"},
  };
  fs::create_directories(root_ / "c" / "WP51");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(request_.directory);
    request_.formPaths = {"C:\\FORMS\\"};
    request_.wpMacroPath.clear();
    Run();
    if (c.officeChanges) {
      Write(Office("Tquill.CFG"), ConfigurationBytes("C:\\OFFICE\\", "C:\\OFFICE\\", "C:\\"));
    }
    if (c.forgetRecord) {
      std::string list = Read(Office(kInstalledList));
      list.erase(list.find("TQUILL.CFG"),
                 list.find('\n', list.find("TQUILL.CFG")) + 1 - list.find("TQUILL.CFG"));
      Write(Office(kInstalledList), list);
    }
    const std::string before = Read(Office("Tquill.CFG"));
    request_.formPaths = c.forms;
    request_.wpMacroPath = c.macros;
    const SetupReport report = SetUpOffice(request_);
    std::map<std::string, std::string> steps;
    for (const SetupStep& step : report.steps) steps[step.file] = step.what;
    if (c.error.empty()) {
      EXPECT_TRUE(report.errors.empty()) << report.errors.front();
      EXPECT_EQ(steps["Tquill.CFG"], c.what);
    } else {
      ASSERT_EQ(report.errors.size(), 1u);
      EXPECT_NE(report.errors[0].find(c.error), std::string::npos) << report.errors[0];
      EXPECT_NE(report.errors[0].find("tquill51 CONFIGURE"), std::string::npos);
      EXPECT_EQ(Read(Office("Tquill.CFG")), before);
    }
    ConfigurationRecord record = ConfigurationIn(Office("Tquill.CFG"));
    EXPECT_EQ(TextView(record.UserFormPath(1)), c.formPath1);
    EXPECT_EQ(TextView(record.WpMacroPath()), c.macroPath);
    // The launchers follow the macro path wherever the run left it.
    const fs::path macros = c.macroPath == "C:\\WP51\\" ? root_ / "c" / "WP51" : Office("");
    EXPECT_EQ(LaunchersIn(macros), PathScreenLaunchers(c.macroPath, "C:\\OFFICE\\"));
    fs::remove_all(root_ / "c" / "WP51");
    fs::create_directories(root_ / "c" / "WP51");
  }
}

// The drives move under the product directory: the set-up's own Tquill.CFG
// and the launchers it wrote take the new product path; a launcher of the
// office's own in the macro folder is kept, and named.
TEST_F(OfficeSetupTest, TheProductPathMovesAndTheLaunchersFollow) {
  Run();
  request_.drives = DriveFolders();
  request_.drives.Set('C', root_.string());
  request_.formPaths.clear();
  Write(Office("ALTC.WPM"), "the office's own Alt-C");
  const SetupReport report = SetUpOffice(request_);
  std::map<std::string, std::string> steps;
  for (const SetupStep& step : report.steps) steps[step.file] = step.what;
  EXPECT_EQ(steps["Tquill.CFG"],
            "rewritten: the product path is C:\\C\\OFFICE\\, the WordPerfect macro path "
            "C:\\C\\OFFICE\\");
  EXPECT_EQ(steps["C:\\C\\OFFICE\\AltF.WPM"],
            "rewritten for the new paths: Alt-F starts the forms menu");
  ASSERT_EQ(report.errors.size(), 1u);
  EXPECT_NE(report.errors[0].find("C:\\C\\OFFICE\\AltC.WPM (" + Office("ALTC.WPM").string() +
                                  ") is not a launcher tquill51 or tqsetup wrote"),
            std::string::npos)
      << report.errors[0];
  auto expected = PathScreenLaunchers("C:\\C\\OFFICE\\", "C:\\C\\OFFICE\\");
  expected["AltC.WPM"] = "the office's own Alt-C";
  EXPECT_EQ(LaunchersIn(request_.directory), expected);
}

// A path typed with letters past ASCII is kept in Tquill.CFG as DOS reads it.
TEST_F(OfficeSetupTest, AFormPathPastAsciiIsStoredInCp437) {
  request_.formPaths = {"C:\\F\x99RMS\\"};  // C:\FÖRMS\ in CP437
  request_.makeFormsFolders = true;
  const auto steps = Run();
  EXPECT_EQ(steps.at("Tquill.CFG"), "created: the product path is C:\\OFFICE\\");
  const std::string cfg = Read(Office("Tquill.CFG"));
  EXPECT_EQ(cfg.substr(90, 10), std::string("C:\\F\x99RMS\\\0", 10));
  EXPECT_TRUE(fs::is_directory(root_ / "c" / "F\x99RMS"));  // as DOS makes it on the host
}

}  // namespace
}  // namespace tq::setup

namespace tq::setup {
namespace {

// Every file of the office with its bytes; the hidden temporaries apart.
std::map<std::string, std::string> Contents(const fs::path& dir, size_t* temporaries = nullptr) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.front() == '.') {
      if (temporaries != nullptr && name.find(".tq-") != std::string::npos) ++*temporaries;
      continue;  // the tables' lock files too
    }
    files[name] = Read(e.path());
  }
  return files;
}

// Each file the set-up replaces has its bytes synced before its rename and
// its folder synced after it, before the set-up says it was written.
TEST_F(OfficeSetupTest, EveryFileItWritesIsSyncedRenamedAndItsFolderSynced) {
  Write(Office("x"), "");  // the folder exists, so that every write is logged
  fs::remove(Office("x"));
  testing::FaultCalls calls;
  request_.calls = &calls;
  Run();
  const std::vector<std::string>& log = calls.Log();
  size_t renames = 0;
  for (size_t i = 0; i < log.size(); ++i) {
    if (!log[i].starts_with("rename ")) continue;
    // The indexes are the table engine's to install (its rename syncs the
    // folder itself, tested with the engine).
    if (log[i].ends_with(".NDX")) continue;
    ++renames;
    SCOPED_TRACE(log[i]);
    ASSERT_GE(i, 2u);
    EXPECT_TRUE(log[i - 2].starts_with("fsync .")) << log[i - 2];
    EXPECT_TRUE(log[i - 1].starts_with("close .")) << log[i - 1];
    ASSERT_LT(i + 1, log.size());
    EXPECT_EQ(log[i + 1], "fsync folder");
  }
  // The five databases and their files of typed records, two product files,
  // Tquill.CFG with the list written before it and after it, and the five
  // launchers.
  EXPECT_EQ(renames, 20u);
}

// A product directory the set-up makes is synced into its parent before
// anything is written in it: else a power cut takes it and all it holds.
TEST_F(OfficeSetupTest, ANewProductDirectoryIsDurableBeforeItsFiles) {
  request_.directory = root_ / "c" / "LAW" / "OFFICE";
  testing::FaultCalls calls;
  request_.calls = &calls;
  Run();
  const std::vector<std::string>& log = calls.Log();
  ASSERT_GE(log.size(), 3u);
  // OFFICE into LAW, LAW into C's folder.
  EXPECT_EQ(log[0], "fsync folder");
  EXPECT_EQ(log[1], "fsync folder");
  EXPECT_FALSE(log[2].starts_with("fsync")) << log[2];
}

// A set-up killed at any write or rename of its files leaves each file whole
// (as a clean run makes it) or not there, and the next run finishes the
// office as a clean run does.
TEST_F(OfficeSetupTest, AKillAtAnyStepLeavesWholeFilesAndTheNextRunFinishes) {
  using Kind = testing::FaultCalls::Kind;
  testing::FaultCalls counting;
  request_.calls = &counting;
  Run();
  const auto clean = Contents(request_.directory);
  for (const Kind kind : {Kind::kWrite, Kind::kRename}) {
    for (int n = 1; n <= counting.Count(kind); ++n) {
      SCOPED_TRACE((kind == Kind::kWrite ? "write " : "rename ") + std::to_string(n));
      fs::remove_all(request_.directory);
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        testing::FaultCalls calls;
        calls.KillAt(kind, n);
        request_.calls = &calls;
        static_cast<void>(SetUpOffice(request_));
        ::_exit(3);  // not reached: the kill comes first
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
      for (const auto& [name, bytes] : Contents(request_.directory)) {
        // An index is built in place under a name of its own, which the
        // next build writes anew: a kill may cut that one short.
        if (name.ends_with("$.NDX")) continue;
        EXPECT_EQ(bytes, clean.at(name)) << "torn: " << name;
      }
      request_.calls = nullptr;
      Run();
      size_t temporaries = 0;
      EXPECT_EQ(Contents(request_.directory, &temporaries), clean);
      EXPECT_EQ(temporaries, 0u) << "the killed run's temporary is gone";
    }
  }
}

// A file of the office that is there but cannot be read is not taken for
// missing: it is named, and left as it was.
TEST_F(OfficeSetupTest, AFileThatCannotBeReadIsLeftAsItWas) {
  // Every open of one file name fails, as a bad sector would make it.
  class Unreadable : public ForwardingFileSystem {
   public:
    Unreadable(FileSystem& base, std::string name)
        : ForwardingFileSystem(base), name_(std::move(name)) {}
    Result<std::unique_ptr<File>> Open(std::string_view dosName, OpenMode mode) override {
      const std::string_view last = dosName.substr(dosName.find_last_of('\\') + 1);
      if (DosUpper(last) == DosUpper(name_)) return Status::Failure(dosName, EIO);
      return ForwardingFileSystem::Open(dosName, mode);
    }

   private:
    std::string name_;
  };
  const struct {
    const char* file;
    const char* error;
  } cases[] = {
      {"TqMenu.WPM", "cannot read TqMenu.WPM: input/output error; it was left as it was"},
      {"AltC.WPM", "cannot read C:\\OFFICE\\AltC.WPM: input/output error; it was left as it was"},
      {"Tquill.CFG", "cannot read Tquill.CFG: input/output error"},
      // Written anew, the list would forget what was installed.
      {"TQSETUP.LST", "cannot read TQSETUP.LST: input/output error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    MemoryFileSystem disk("C:\\OFFICE");
    disk.AddDirectory("C:\\OFFICE");
    disk.SetFile(c.file, "the office's own");
    Unreadable files(disk, c.file);
    request_.files = &files;
    const SetupReport report = SetUpOffice(request_);
    EXPECT_NE(std::find(report.errors.begin(), report.errors.end(), c.error), report.errors.end())
        << ::testing::PrintToString(report.errors);
    EXPECT_EQ(disk.FileBytes(c.file), "the office's own");
  }
}

// An empty file under a database's name holds nothing to keep: it is what a
// power cut leaves of a database being made, and it is made again.
TEST_F(OfficeSetupTest, AnEmptyDatabaseFileIsMadeAgain) {
  Run();
  Write(Office("COURTS.DBF"), "");
  EXPECT_EQ(Run().at("COURTS.DBF"), "created, empty, with its index COURTS.NDX");
  office::ProductEnv env(request_.directory);
  table::Result<table::Table> t = table::Table::Open(env, "COURTS.DBF", false);
  ASSERT_TRUE(t) << t.error();
  EXPECT_EQ(t->RecordCount(), 0u);
}

}  // namespace
}  // namespace tq::setup
