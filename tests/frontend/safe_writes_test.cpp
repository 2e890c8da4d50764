// The rewrites of the five databases against failing and killed writes: at
// every open, write, close and rename of a rewrite, a failure leaves each
// generated file the old one or the new one, stops that database's rewrite
// and is told once; a kill at any of those moments leaves no torn file.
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
#include "platform/memory_console.h"
#include "temp_office.h"
#include "tests/support/dbf_builder.h"
#include "tests/support/fault_calls.h"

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
    SaveConfigurationFile(configuration_);
    TempOffice::Write("Plead51.FMT", kDocument);
    TempOffice::Write("Report.FMT", kDocument);
    TempOffice::Write(office_.DriveC() / "FORMS" / "WILL.WP", kDocument);
    for (size_t i = 0; i < 5; ++i) WriteDatabase(i, "OLD");
    for (size_t i = 0; i < 5; ++i) ASSERT_EQ(Rewrite(i, HostSystemCalls()), RewriteResult::kDone);
    old_ = Take();
  }

  void WriteDatabase(size_t index, const std::string& version) {
    TempOffice::Write(db::kAllTables[index]->fileName, DatabaseBytes(index, version));
  }

  RewriteResult Rewrite(size_t index, HostCalls& calls) {
    FormsChecker formsCheck(session_, configuration_, paths_);
    RewriteContext context(session_, paths_, &formsCheck, calls);
    const RewriteResult result = rewrites_[index].rewrite(context);
    failure_ = context.failure;
    return result;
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
  // into place is the new one, every other the old one (when `exact`).
  void ExpectOldOrNew(const Snapshot& fresh, const std::vector<std::string>& renamed, bool exact) {
    const std::set<std::string> placed(renamed.begin(), renamed.end());
    const Snapshot now = Take();
    for (const auto& [path, bytes] : now) {
      const std::string name = path.filename().string();
      if (name.front() == '.') {
        EXPECT_FALSE(exact) << "a temporary was left: " << path;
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
  }

  TempOffice office_;
  MemoryConsole console_;
  Session session_{console_, false};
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
        ExpectOldOrNew(fresh, calls.Renamed(), true);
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
        ExpectOldOrNew(fresh, {}, false);
      }
    }
  }
}

TEST_F(SafeWritesTest, TheUserIsToldOnceAndTheOtherDatabasesAreStillRewritten) {
  for (bool terminal : {true, false}) {
    SCOPED_TRACE(terminal ? "on a terminal" : "without a terminal");
    Restore(old_, 1);
    WriteDatabase(2, "NEW");
    console_.SetHasTerminal(terminal);
    if (terminal) console_.AddKeys(MemoryConsole::Keys({key::kEsc}));
    std::vector<std::string> shown;
    console_.OnKeyRead(
        [&](const MemoryConsole&) { shown.push_back(std::string(session_.ErrorText.data())); });
    FaultCalls calls;
    calls.FailAt(Kind::kRename, 3, EIO);  // the third court's file
    FormsChecker formsCheck(session_, configuration_, paths_);
    std::ostringstream errors;
    RunEnvironment environment{
        .session = session_,
        .configuration = configuration_,
        .paths = paths_,
        .options = ReadOptionFlags("COURTS CAPTIONS "),
        .rewrites = rewrites_,
        .runChild = [](Console&) { return uint16_t{0}; },
        .writeLauncherMacros = {},
        .formsCheck = &formsCheck,
        .errors = &errors,
        .calls = &calls,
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
    EXPECT_EQ(TempOffice::Read(TempOffice::Host("-CRT3.PF")),
              old_.at(TempOffice::Host("-CRT3.PF")));
    EXPECT_NE(TempOffice::Read(TempOffice::Host("-BOX1.PF")), old_.at(TempOffice::Host("-BOX1.PF")))
        << "the captions are rewritten all the same";
  }
}

}  // namespace
}  // namespace tq
