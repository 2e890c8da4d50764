// tquill51 COURTS and FORMS cut by a power failure after each of their file
// operations, on the in-memory disk that keeps only what was synced: every
// generated file is then its old version or its new one, whole; what the run
// said it wrote before the cut is new; and the next run mends the rest.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/forms_check.h"
#include "frontend/run_sequence.h"
#include "frontend/standard_rewrites.h"
#include "platform/console/memory_console.h"
#include "platform/files/tallied_file_system.h"
#include "tests/support/dbf_builder.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/power_cut.h"

namespace tq {
namespace {

using testing::TableBytes;

const std::string kDocument =
    std::string("\xFFWPC\x10\0\0\0\x01\x0A\0\x01\0\0\0\0", 16) + "A form.\n";

// Every file a DOS directory search would show, by full name.
using Files = std::map<std::string, std::string>;

Files DosFiles(const MemoryFileSystem& disk) {
  Files files;
  for (const std::string& name : disk.FileNames()) {
    if (name[name.rfind('\\') + 1] == '.') continue;  // a temporary
    files[name] = *disk.FileBytes(name);
  }
  return files;
}

std::string Courts(const std::string& version) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 1; i <= 25; ++i)  // two menu pages: the page finder is patched
    rows.push_back({version + " court " + std::to_string(i), "COURT " + version});
  return TableBytes(db::kCourts, rows);
}

std::string Forms(const std::string& version) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 1; i <= 22; ++i)
    rows.push_back({std::to_string(i) + ".000", version + " form", "", "WILL.WP", "P"});
  return TableBytes(db::kForms, rows);
}

// What one run of tquill51 said and how it ended.
struct RunOutcome {
  int exitCode = 0;
  std::string told;
};

RunOutcome RunTquill(FileSystem& files, std::string_view tail) {
  MemoryConsole console;
  console.SetHasTerminal(false);
  std::ostringstream errors;
  TalliedFileSystem tallied(files);
  Session session(console, false, tallied);
  ConfigurationRecord configuration;
  SetDefaultPaths(configuration);
  WorkingPaths paths;
  FormsChecker formsCheck(session, configuration, paths);
  formsCheck.ReplaceFormsThrough(files);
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
      .errors = &errors,
      .drives = nullptr,
      .currentFolder = {},
      .tally = &tallied,
      .driveMapError = {},
  };
  RunOutcome outcome;
  outcome.exitCode = RunFrontEnd(environment);
  outcome.told = console.Output() + errors.str();
  return outcome;
}

struct CutCase {
  const char* name;
  const char* tail;
  const char* table;
  std::string (*bytes)(const std::string& version);
  const char* account;  // what a whole run tells of it
  CutMode mode;
};

const CutCase kCases[] = {
    {"courts", "COURTS ", "COURTS.DBF", Courts,
     "COURTS.DBF: the courts menu rewritten, 31 files written", CutMode::kStrict},
    {"courts, names kept", "COURTS ", "COURTS.DBF", Courts,
     "COURTS.DBF: the courts menu rewritten, 31 files written", CutMode::kNamesKept},
    {"forms", "FORMS ", "FORMS.DBF", Forms, "FORMS.DBF: the forms menu and report rewritten",
     CutMode::kStrict},
    {"forms, names kept", "FORMS ", "FORMS.DBF", Forms,
     "FORMS.DBF: the forms menu and report rewritten", CutMode::kNamesKept},
    {"courts, out of order", "COURTS ", "COURTS.DBF", Courts,
     "COURTS.DBF: the courts menu rewritten, 31 files written", CutMode::kOutOfOrder},
    {"forms, out of order", "FORMS ", "FORMS.DBF", Forms,
     "FORMS.DBF: the forms menu and report rewritten", CutMode::kOutOfOrder},
};

class PowerCutTest : public ::testing::TestWithParam<CutCase> {
 protected:
  // The office as the old version of the table left it, all on disk, with
  // the new version of the table in place.
  std::unique_ptr<MemoryFileSystem> OldOffice() const {
    const CutCase& c = GetParam();
    auto disk = std::make_unique<MemoryFileSystem>("C:\\TQUILL");
    ConfigurationRecord configuration;
    SetDefaultPaths(configuration);
    EXPECT_TRUE(SaveConfigurationFile(*disk, configuration).ok());
    disk->SetFile("Plead51.FMT", kDocument);
    disk->SetFile("Report.FMT", kDocument);
    disk->SetFile("C:\\FORMS\\WILL.WP", kDocument);
    disk->SetFile(c.table, c.bytes("OLD"));
    EXPECT_EQ(RunTquill(*disk, c.tail).exitCode, 0);
    disk->SetFile("C:\\FORMS\\WILL.WP", kDocument);  // unhooked again: the new run hooks it
    disk->SetFile(c.table, c.bytes("NEW"));
    disk->PowerCut();  // what the old run wrote is on disk from here on
    return disk;
  }
};

TEST_P(PowerCutTest, EveryFileIsOldOrNewWholeAndTheNextRunMendsIt) {
  const CutCase& c = GetParam();
  const Files old = DosFiles(*OldOffice());
  const Files fresh = [&] {
    std::unique_ptr<MemoryFileSystem> disk = OldOffice();
    const RunOutcome whole = RunTquill(*disk, c.tail);
    EXPECT_EQ(whole.exitCode, 0);
    EXPECT_NE(whole.told.find(c.account), std::string::npos) << whole.told;
    disk->PowerCut(c.mode);
    return DosFiles(*disk);
  }();
  size_t changed = 0;
  for (const auto& [name, bytes] : fresh) changed += old.count(name) == 0 || old.at(name) != bytes;
  ASSERT_GT(changed, 3u) << "the new table changes the generated files";

  const uint64_t operations = testing::ForEachPowerCut(
      [&] { return OldOffice(); },
      [&](FileSystem& files) { static_cast<void>(RunTquill(files, c.tail)); },
      [&](MemoryFileSystem& survivors, uint64_t cutAfter, uint64_t total) {
        const Files now = DosFiles(survivors);
        for (const auto& [name, bytes] : now) {
          const auto was = old.find(name);
          const auto is = fresh.find(name);
          const bool isOld = was != old.end() && was->second == bytes;
          const bool isNew = is != fresh.end() && is->second == bytes;
          EXPECT_TRUE(isOld || isNew) << "torn: " << name;
          // A run that ended has made everything it wrote durable.
          if (cutAfter == total) {
            EXPECT_TRUE(isNew) << "not durable: " << name;
          }
        }
        for (const auto& [name, bytes] : old) EXPECT_EQ(now.count(name), 1u) << "lost: " << name;
        // The next run puts every file in its new version.
        const RunOutcome next = RunTquill(survivors, c.tail);
        EXPECT_EQ(next.exitCode, 0) << next.told;
        EXPECT_EQ(DosFiles(survivors), fresh);
      },
      c.mode);
  EXPECT_GT(operations, 20u);
}

INSTANTIATE_TEST_SUITE_P(Runs, PowerCutTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CutCase>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

}  // namespace
}  // namespace tq

namespace tq {
namespace {

// A file that WordPerfect on another machine holds open cannot be renamed
// over: the run says so, counts it as left as it was and the others as
// written, ends with 1, and keeps its new version beside it.
TEST(RunAccountTest, AFileInUseIsLeftAsItWasAndTheOthersAreWritten) {
  MemoryFileSystem disk("C:\\TQUILL");
  ConfigurationRecord configuration;
  SetDefaultPaths(configuration);
  ASSERT_TRUE(SaveConfigurationFile(disk, configuration).ok());
  disk.SetFile("COURTS.DBF", Courts("OLD"));
  ASSERT_EQ(RunTquill(disk, "COURTS ").exitCode, 0);
  const std::string old = *disk.FileBytes("-CRT3.PF");
  disk.SetFile("COURTS.DBF", Courts("NEW"));
  disk.SetInUse("-CRT3.PF", true);
  const size_t before = disk.FileNames().size();

  const RunOutcome run = RunTquill(disk, "COURTS ");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.told.find("COURTS.DBF: the courts menu was not rewritten whole: -CRT3.PF: is in "
                          "use by another program or machine; it was left as it was; 30 files "
                          "written, 1 left as it was"),
            std::string::npos)
      << run.told;
  EXPECT_EQ(disk.FileBytes("-CRT3.PF"), old);
  EXPECT_NE(disk.FileBytes("-CRT4.PF"), std::nullopt);
  EXPECT_NE(*disk.FileBytes("-CRT4.PF"), old);
  EXPECT_EQ(disk.FileNames().size(), before + 1) << "the new -CRT3.PF waits beside the old";
}

}  // namespace
}  // namespace tq
