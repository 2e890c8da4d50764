// The rewrites of the five databases against failing and killed writes: at
// every open, write, close and rename of a rewrite under the host file system,
// and at every mutating operation of the file system itself, a failure leaves
// each generated file the old one or the new one, stops that database's
// rewrite and is told once; a kill at any of those moments leaves no torn
// file; a link out of the drive is never written through.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/forms_check.h"
#include "frontend/run_sequence.h"
#include "frontend/standard_rewrites.h"
#include "platform/console/memory_console.h"
#include "platform/dos_text.h"
#include "platform/files/host_file_system.h"
#include "temp_office.h"
#include "tests/support/dbf_builder.h"
#include "tests/support/fault_calls.h"
#include "tests/support/fault_file_system.h"
#include "textui/text.h"
#include "wpoutput/codes.h"
#include "wpoutput/launchers.h"

namespace tq {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::FaultCalls;
using testing::TableBytes;
using testing::TempOffice;
using Kind = FaultCalls::Kind;

const std::string kDocument =
    Bytes({0xFF, 'W', 'P', 'C', 16, 0, 0, 0, 1, 0x0A, 0, 1, 0, 0, 0, 0}) + "A form.\n";

// Every file of the office and its drive, by path, with its bytes.
using Snapshot = std::map<fs::path, std::string>;

// The five databases in two versions, so that a rewrite of the second over the
// files of the first changes every item file and menu page.
std::string DatabaseBytes(size_t index, const std::string& version) {
  std::vector<std::vector<std::string>> rows;
  switch (index) {
    case 0:
      return TableBytes(db::kAttorney, {{"JOHN " + version, "ATTORNEY AT LAW"}});
    case 1:
      for (int i = 1; i <= 25; ++i)
        rows.push_back({version + " court " + std::to_string(i), "COURT " + version});
      return TableBytes(db::kCourts, rows);
    case 2:
      for (int i = 1; i <= 3; ++i)
        rows.push_back({version + " caption " + std::to_string(i), "JOHN " + version});
      return TableBytes(db::kCaptions, rows);
    case 3:
      for (int i = 1; i <= 22; ++i)
        rows.push_back({std::to_string(i) + ".000", version + " form", "", "WILL.WP", "N"});
      return TableBytes(db::kForms, rows);
    default:
      for (const char* kind : {"P", "L", "P", "L", "P"})
        rows.push_back({version + " sig", kind, "Yours, " + version});
      return TableBytes(db::kSignatures, rows);
  }
}

class SafeWritesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Messages go to standard error unless a test gives the run a terminal.
    console_.SetHasTerminal(false);
    SetDefaultPaths(configuration_);
    SetWorkingPaths(configuration_, paths_);
    ASSERT_TRUE(SaveConfigurationFile(office_.files(), configuration_));
    TempOffice::Write("Plead51.FMT", kDocument);
    TempOffice::Write("Report.FMT", kDocument);
    TempOffice::Write(office_.DriveC() / "FORMS" / "WILL.WP", kDocument);
    for (size_t i = 0; i < 5; ++i) WriteDatabase(i, "OLD");
    for (size_t i = 0; i < 5; ++i)
      ASSERT_EQ(Rewrite(i, office_.files()), RewriteResult::kDone) << failure_.Message();
    old_ = Take();
  }

  void WriteDatabase(size_t index, const std::string& version) {
    TempOffice::Write(db::kAllTables[index]->fileName, DatabaseBytes(index, version));
  }

  // The rewrite of database `index` with everything going through `files`.
  RewriteResult Rewrite(size_t index, FileSystem& files) {
    Session session(console_, false, files);
    FormsChecker formsCheck(session, configuration_, paths_);
    RewriteContext context(session, paths_, &formsCheck);
    const RewriteResult result = rewrites_[index].rewrite(context);
    failure_ = context.failure;
    return result;
  }
  // The same on the host file system whose generated files go through `calls`.
  RewriteResult Rewrite(size_t index, HostCalls& calls) {
    HostFileSystem files(office_.files().drives(), {}, calls);
    return Rewrite(index, files);
  }

  fs::path Root() const { return office_.Office().parent_path(); }

  Snapshot Take() const {
    Snapshot files;
    for (const auto& e : fs::recursive_directory_iterator(Root()))
      if (e.is_regular_file()) files[e.path()] = TempOffice::Read(e.path());
    return files;
  }

  // Puts the office back as `snapshot` has it, with database `index` in its
  // new version.
  void Restore(const Snapshot& snapshot, size_t index) {
    for (const auto& [path, bytes] : Take()) {
      auto it = snapshot.find(path);
      if (it == snapshot.end()) {
        fs::remove(path);
      } else if (it->second != bytes) {
        TempOffice::Write(path, it->second);
      }
    }
    for (const auto& [path, bytes] : snapshot)
      if (!fs::exists(path)) TempOffice::Write(path, bytes);
    WriteDatabase(index, "NEW");
  }

  // Each file now is the old one or the new one; a file that the run renamed
  // into place is the new one, every other the old one (when `exact`). A
  // temporary stays only where its rename failed (`renameFailed`).
  void ExpectOldOrNew(const Snapshot& fresh, const std::vector<std::string>& renamed, bool exact,
                      bool renameFailed = false) {
    const std::set<std::string> placed(renamed.begin(), renamed.end());
    ExpectOldOrNew(fresh, placed, exact, renameFailed);
  }
  void ExpectOldOrNew(const Snapshot& fresh, const std::set<std::string>& placed, bool exact,
                      bool renameFailed = false) {
    const Snapshot now = Take();
    size_t temporaries = 0;
    for (const auto& [path, bytes] : now) {
      const std::string name = path.filename().string();
      if (name.front() == '.') {
        ++temporaries;
        EXPECT_TRUE(!exact || renameFailed) << "a temporary was left: " << path;
        continue;
      }
      if (name.ends_with(".DBF")) continue;
      const auto old = old_.find(path);
      const auto fresh1 = fresh.find(path);
      const bool isOld = old != old_.end() && old->second == bytes;
      const bool isNew = fresh1 != fresh.end() && fresh1->second == bytes;
      EXPECT_TRUE(isOld || isNew) << "torn or foreign: " << path;
      if (exact) {
        EXPECT_TRUE(placed.count(name) > 0 ? isNew : isOld) << path;
      }
    }
    for (const auto& [path, bytes] : old_)
      EXPECT_TRUE(now.count(path) > 0) << "an old file went missing: " << path;
    if (exact && renameFailed) {
      EXPECT_EQ(temporaries, 1u) << "the one whose rename failed";
    }
  }

  TempOffice office_;
  MemoryConsole console_;
  ConfigurationRecord configuration_;
  WorkingPaths paths_;
  const std::array<DatabaseRewrite, 5> rewrites_ = StandardRewrites();
  Status failure_;
  Snapshot old_;
};

struct FaultKind {
  Kind kind;
  const char* name;
  int error;
};
constexpr FaultKind kFaults[] = {
    {Kind::kOpen, "open", EACCES},
    {Kind::kWrite, "write (disk full)", ENOSPC},
    {Kind::kClose, "close", EIO},
    {Kind::kRename, "rename", EIO},
};

TEST_F(SafeWritesTest, AFailureAtAnyStepLeavesTheOldFilesAndIsReported) {
  for (size_t index = 0; index < 5; ++index) {
    SCOPED_TRACE(db::kAllTables[index]->fileName);
    Restore(old_, index);
    FaultCalls counting;
    ASSERT_EQ(Rewrite(index, counting), RewriteResult::kDone);
    const Snapshot fresh = Take();
    ASSERT_NE(fresh, old_);
    for (const FaultKind& fault : kFaults) {
      ASSERT_GT(counting.Count(fault.kind), 0) << fault.name;
      for (int n = 1; n <= counting.Count(fault.kind); ++n) {
        SCOPED_TRACE(std::string(fault.name) + " " + std::to_string(n));
        Restore(old_, index);
        FaultCalls calls;
        calls.FailAt(fault.kind, n, fault.error);
        ASSERT_EQ(Rewrite(index, calls), RewriteResult::kWriteFailed);
        EXPECT_EQ(failure_.hostErrno(), fault.error);
        EXPECT_FALSE(failure_.dosName().empty());
        ExpectOldOrNew(fresh, calls.Renamed(), true, fault.kind == Kind::kRename);
        // The rewrite stopped: no file was begun or put in place after the
        // failed call.
        const std::vector<std::string>& log = calls.Log();
        auto failed = std::find_if(log.begin(), log.end(),
                                   [](const std::string& s) { return s.ends_with(" failed"); });
        ASSERT_NE(failed, log.end());
        for (auto it = failed + 1; it != log.end(); ++it)
          EXPECT_TRUE(it->starts_with("close ")) << *it;
      }
    }
  }
}

TEST_F(SafeWritesTest, AKillAtAnyStepLeavesNoTornFile) {
  for (size_t index : {size_t{1}, size_t{3}}) {  // courts; forms with the report
    SCOPED_TRACE(db::kAllTables[index]->fileName);
    Restore(old_, index);
    FaultCalls counting;
    ASSERT_EQ(Rewrite(index, counting), RewriteResult::kDone);
    const Snapshot fresh = Take();
    // Before each write a temporary is open, before each rename one is whole.
    for (const FaultKind& fault : {kFaults[1], kFaults[3]}) {
      for (int n = 1; n <= counting.Count(fault.kind); ++n) {
        SCOPED_TRACE(std::string(fault.name) + " " + std::to_string(n));
        Restore(old_, index);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
          FaultCalls calls;
          calls.KillAt(fault.kind, n);
          Rewrite(index, calls);
          ::_exit(3);  // not reached: the kill comes first
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        ExpectOldOrNew(fresh, std::set<std::string>{}, false);
      }
    }
  }
}

// What a run through the fault-injecting file system did: the host names of
// the files whose replacement was renamed into place, and the DOS name and
// kind of the operation that failed (empty when none did).
struct FaultRun {
  std::set<std::string> committed;
  std::string failedName;
  std::string failedWhat;
};

FaultRun ReadLog(const FaultFileSystem& faults, const TempOffice& office) {
  FaultRun run;
  for (const std::string& entry : faults.log()) {
    const size_t blank = entry.find(' ');
    std::string what = entry.substr(0, blank);
    std::string name = entry.substr(blank + 1);
    if (entry.starts_with("sync directory ")) {
      what = "sync directory";
      name = entry.substr(what.size() + 1);
    }
    if (name.ends_with(" failed")) {
      run.failedName = name.substr(0, name.size() - 7);
      run.failedWhat = what;
    } else if (what == "rename") {
      run.committed.insert(office.Host(name).filename().string());
    }
  }
  return run;
}

// Every mutating operation of a clean rewrite is failed in turn, through the
// file system the rewrite is given, as a full disk.
TEST_F(SafeWritesTest, AFailureAtEveryFileSystemOperationLeavesOldOrNewAndIsReported) {
  for (size_t index = 0; index < 5; ++index) {
    SCOPED_TRACE(db::kAllTables[index]->fileName);
    Restore(old_, index);
    HostFileSystem clean(office_.files().drives());
    FaultFileSystem counting(clean, 0, false);
    ASSERT_EQ(Rewrite(index, counting), RewriteResult::kDone);
    const Snapshot fresh = Take();
    const uint64_t operations = counting.operations();
    ASSERT_GT(operations, 1u);
    for (uint64_t failAt = 1; failAt <= operations; ++failAt) {
      SCOPED_TRACE("operation " + std::to_string(failAt) + " of " + std::to_string(operations));
      Restore(old_, index);
      HostFileSystem host(office_.files().drives());
      FaultFileSystem faults(host, failAt, false);
      ASSERT_EQ(Rewrite(index, faults), RewriteResult::kWriteFailed);
      ASSERT_TRUE(faults.failed());
      const FaultRun run = ReadLog(faults, office_);
      ASSERT_FALSE(run.failedName.empty());
      EXPECT_EQ(failure_.hostErrno(), ENOSPC);
      EXPECT_EQ(failure_.dosName(), run.failedName);
      // A failure the user was shown in the program's own words names no
      // file; any other does.
      if (!failure_.shown()) {
        EXPECT_NE(WriteFailureMessage(failure_).find(DosUpper(run.failedName)), std::string::npos)
            << WriteFailureMessage(failure_);
      }
      // Exactly the renamed files are new, and no temporary is left: a
      // failure here reaches nothing, a failed rename included.
      ExpectOldOrNew(fresh, run.committed, true);
      // Nothing was begun after the failure.
      EXPECT_EQ(faults.log().back(), faults.log()[failAt - 1]);
    }
  }
}

// The launcher macros pass a failure over in silence, as they always have:
// the macro that failed stays as it was and the others are still written.
TEST_F(SafeWritesTest, AFailedLauncherMacroStaysOldAndTheOthersAreWritten) {
  WorkingPaths paths = paths_;
  WriteLauncherMacros(office_.files(), paths);
  const Snapshot before = Take();
  SetText(paths.productPath, "C:\\NEW\\");
  {
    HostFileSystem host(office_.files().drives());
    WriteLauncherMacros(host, paths);
  }
  const Snapshot fresh = Take();
  ASSERT_NE(fresh, before);
  for (const auto& [path, bytes] : before) TempOffice::Write(path, bytes);
  HostFileSystem clean(office_.files().drives());
  FaultFileSystem counting(clean, 0, false);
  WriteLauncherMacros(counting, paths);
  const uint64_t operations = counting.operations();
  ASSERT_GE(operations, 25u);  // five steps for each of the five
  for (uint64_t failAt = 1; failAt <= operations; ++failAt) {
    SCOPED_TRACE("operation " + std::to_string(failAt));
    for (const auto& [path, bytes] : before) TempOffice::Write(path, bytes);
    HostFileSystem host(office_.files().drives());
    FaultFileSystem faults(host, failAt, false);
    WriteLauncherMacros(faults, paths);
    const FaultRun run = ReadLog(faults, office_);
    ASSERT_FALSE(run.failedName.empty());
    const std::string failed = office_.Host(run.failedName).filename().string();
    // A failed sync of the folder comes after the rename: that file is new,
    // only not known to be durable.
    const bool renamed = run.failedWhat == "sync directory";
    EXPECT_EQ(run.committed.size(), kLauncherMacroNames.size() - (renamed ? 0 : 1));
    EXPECT_EQ(run.committed.count(failed), renamed ? 1u : 0u) << failed;
    for (const auto& [path, bytes] : Take()) {
      const std::string name = path.filename().string();
      EXPECT_NE(name.front(), '.') << "a temporary was left: " << path;
      const auto old = before.find(path);
      const auto made = fresh.find(path);
      ASSERT_TRUE(old != before.end() && made != fresh.end()) << "a foreign file: " << path;
      if (old->second == made->second) continue;  // not a launcher macro
      EXPECT_EQ(bytes, name == failed && !renamed ? old->second : made->second) << path;
    }
  }
}

// The form with the hook that the forms check appends replaces the old one
// whole: a failure while hooking leaves the form as it was, and is silent as
// it always was; any other failure of the forms rewrite is reported.
TEST_F(SafeWritesTest, AFailureWhileHookingAFormLeavesItWholeOrHooked) {
  const fs::path form = office_.DriveC() / "FORMS" / "WILL.WP";
  const std::string hooked =
      kDocument + std::string(code::kPleadingHook.begin(), code::kPleadingHook.end());
  const auto writeForms = [&] {
    TempOffice::Write(form, kDocument);
    TempOffice::Write(db::kForms.fileName,
                      TableBytes(db::kForms, {{"1.000", "will", "", "WILL.WP", "P"}}));
  };
  writeForms();
  HostFileSystem clean(office_.files().drives());
  FaultFileSystem counting(clean, 0, false);
  ASSERT_EQ(Rewrite(3, counting), RewriteResult::kDone);
  ASSERT_EQ(TempOffice::Read(form), hooked);
  const uint64_t operations = counting.operations();
  bool hookFailed = false;
  for (uint64_t failAt = 1; failAt <= operations; ++failAt) {
    SCOPED_TRACE("operation " + std::to_string(failAt));
    writeForms();
    HostFileSystem host(office_.files().drives());
    FaultFileSystem faults(host, failAt, false);
    const RewriteResult result = Rewrite(3, faults);
    const FaultRun run = ReadLog(faults, office_);
    const std::string bytes = TempOffice::Read(form);
    EXPECT_TRUE(bytes == kDocument || bytes == hooked) << "a torn form";
    if (run.failedName.ends_with("WILL.WP")) {
      hookFailed = true;
      EXPECT_EQ(result, RewriteResult::kDone);
      // Only the folder's sync comes after the hooked form took the name.
      EXPECT_EQ(bytes, run.failedWhat == "sync directory" ? hooked : kDocument);
    } else {
      EXPECT_EQ(result, RewriteResult::kWriteFailed);
      EXPECT_EQ(failure_.dosName(), run.failedName);
    }
  }
  EXPECT_TRUE(hookFailed) << "the hook's write was among the operations";
}

// A generated file's name or its folder as a link: a link out of the drive
// is never written through, a link inside the drive has its target replaced.
struct LinkCase {
  const char* name;
  bool folderLink;  // C:\TQUILL\ itself is the link, else -CRT1.WPM is
  bool outside;     // the link leads out of drive C:
  RewriteResult result;
};

class LinkedOutputTest : public SafeWritesTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LinkedOutputTest, ALinkOutOfTheDriveIsNeverWrittenThrough) {
  const LinkCase& c = GetParam();
  const fs::path outside = Root() / "outside";
  const fs::path target = c.outside ? outside : office_.DriveC() / "ELSEWHERE";
  fs::create_directories(target);
  const fs::path product = office_.DriveC() / "TQUILL";
  WriteDatabase(1, "NEW");
  if (c.folderLink) {
    for (const auto& e : fs::directory_iterator(product))
      fs::copy(e.path(), target / e.path().filename());
    fs::remove_all(product);
    fs::create_directory_symlink(target, product);
  } else {
    TempOffice::Write(target / "-CRT1.WPM", "kept");
    fs::remove(product / "-CRT1.WPM");
    fs::create_symlink(target / "-CRT1.WPM", product / "-CRT1.WPM");
  }
  const Snapshot targetBefore = [&] {
    Snapshot files;
    for (const auto& e : fs::directory_iterator(target))
      files[e.path()] = TempOffice::Read(e.path());
    return files;
  }();
  HostFileSystem host(office_.files().drives());
  EXPECT_EQ(Rewrite(1, host), c.result);
  if (c.outside) {
    for (const auto& [path, bytes] : targetBefore)
      EXPECT_EQ(TempOffice::Read(path), bytes) << "written through a link: " << path;
    size_t count = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(target)) ++count;
    EXPECT_EQ(count, targetBefore.size()) << "a file was made out of the drive";
    if (!c.folderLink) {
      // The link gave way to a new file of the drive.
      EXPECT_FALSE(fs::is_symlink(product / "-CRT1.WPM"));
      EXPECT_NE(TempOffice::Read(product / "-CRT1.WPM"), "kept");
    } else {
      EXPECT_FALSE(failure_.dosName().empty());
    }
  } else {
    EXPECT_TRUE(fs::is_symlink(c.folderLink ? product : product / "-CRT1.WPM"));
    EXPECT_NE(TempOffice::Read(target / "-CRT1.WPM"),
              c.folderLink ? targetBefore.at(target / "-CRT1.WPM") : "kept");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LinkedOutputTest,
    ::testing::Values(LinkCase{"FileOutOfTheDrive", false, true, RewriteResult::kDone},
                      LinkCase{"FileInsideTheDrive", false, false, RewriteResult::kDone},
                      LinkCase{"FolderOutOfTheDrive", true, true, RewriteResult::kWriteFailed},
                      LinkCase{"FolderInsideTheDrive", true, false, RewriteResult::kDone}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SafeWritesTest, TheUserIsToldOnceAndTheOtherDatabasesAreStillRewritten) {
  for (bool terminal : {true, false}) {
    SCOPED_TRACE(terminal ? "on a terminal" : "without a terminal");
    Restore(old_, 1);
    WriteDatabase(2, "NEW");
    console_.SetHasTerminal(terminal);
    if (terminal) console_.AddKeys(MemoryConsole::Keys({key::kEsc}));
    std::vector<std::string> shown;
    FaultCalls calls;
    calls.FailAt(Kind::kRename, 3, EIO);  // the third court's file
    HostFileSystem files(office_.files().drives(), {}, calls);
    Session session(console_, false, files);
    console_.OnKeyRead(
        [&](const MemoryConsole&) { shown.push_back(std::string(session.ErrorText.data())); });
    FormsChecker formsCheck(session, configuration_, paths_);
    std::ostringstream errors;
    RunEnvironment environment{
        .session = session,
        .configuration = configuration_,
        .paths = paths_,
        .options = ReadOptionFlags("COURTS CAPTIONS "),
        .rewrites = rewrites_,
        .runChild = [](Console&) { return uint16_t{0}; },
        .writeLauncherMacros = {},
        .formsCheck = &formsCheck,
        .errors = &errors,
        .drives = &files.drives(),
        .currentFolder = {},
        .tally = nullptr,
        .driveMapError = {},
    };
    ::testing::internal::CaptureStderr();
    RunFrontEnd(environment);
    const std::string stderrText = ::testing::internal::GetCapturedStderr();
    const std::string expected = "Could not write -CRT3.PF: input/output error";
    if (terminal) {
      EXPECT_EQ(shown, std::vector<std::string>{expected});
      EXPECT_EQ(console_.KeysLeft(), 0u);
      EXPECT_EQ(stderrText, "");
    } else {
      EXPECT_TRUE(shown.empty());
      EXPECT_EQ(stderrText, expected + "\n");
    }
    EXPECT_EQ(TempOffice::Read(office_.Host("-CRT3.PF")), old_.at(office_.Host("-CRT3.PF")));
    EXPECT_NE(TempOffice::Read(office_.Host("-BOX1.PF")), old_.at(office_.Host("-BOX1.PF")))
        << "the captions are rewritten all the same";
  }
}

}  // namespace
}  // namespace tq
