// The front end reads each database under the shared lock of its writers:
// it waits for a writer up to a bound and then gives the database up, takes
// the database's stamp only once it holds the lock, never waits for another
// reader, makes a writer wait for it, and holds nothing while its own
// data-entry program runs. Real locks on a host folder; the "other program"
// is a second file system in this process, whose locks exclude ours as
// another program's would.
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "frontend/run_sequence.h"
#include "office/configuration.h"
#include "platform/console/memory_console.h"
#include "platform/files/host_file_system.h"
#include "platform/files/lock_wait.h"
#include "temp_office.h"

namespace tq {
namespace {

using testing::TempOffice;

class ReadingLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDefaultPaths(configuration_);
    ASSERT_TRUE(SaveConfigurationFile(office_.files(), configuration_));
    TempOffice::Write(office_.Host("COURTS.DBF"), "old courts");
    rewrites_.push_back({"COURTS.DBF", &OptionFlags::courts,
                         [this](RewriteContext&) {
                           log_.push_back("courts");
                           if (duringRewrite_) duringRewrite_();
                           return RewriteResult::kDone;
                         },
                         "the courts menu", false, "COURTS"});
  }

  int Run(std::string_view tail) {
    files_ = std::make_unique<HostFileSystem>(DriveFolders::FromEnvironment());
    session_ = std::make_unique<Session>(console_, false, *files_);
    RunEnvironment environment{
        .session = *session_,
        .configuration = configuration_,
        .paths = paths_,
        .options = ReadOptionFlags(tail),
        .rewrites = rewrites_,
        .runChild =
            [this](Console&) {
              log_.push_back("child");
              if (duringChild_) duringChild_();
              return uint16_t{0};
            },
        .writeLauncherMacros = {},
        .formsCheck = nullptr,
        .errors = nullptr,
        .drives = &files_->drives(),
        .currentFolder = {},
        .tally = nullptr,
        .driveMapError = {},
        .lockPatience = patience_,
    };
    return RunFrontEnd(environment);
  }

  // The lock another program takes on the courts.
  std::unique_ptr<FileLock> Other(LockKind kind) {
    Result<std::unique_ptr<FileLock>> lock = other_.Lock("COURTS.DBF", kind);
    EXPECT_TRUE(lock) << lock.error();
    return lock ? std::move(*lock) : nullptr;
  }
  TempOffice office_;
  HostFileSystem other_{DriveFolders::FromEnvironment()};
  MemoryConsole console_;
  std::unique_ptr<HostFileSystem> files_;
  std::unique_ptr<Session> session_;
  ConfigurationRecord configuration_;
  WorkingPaths paths_;
  std::vector<DatabaseRewrite> rewrites_;
  LockPatience patience_{std::chrono::milliseconds(300), std::chrono::milliseconds(100), {}};
  std::vector<std::string> log_;
  std::function<void()> duringChild_, duringRewrite_;
};

TEST_F(ReadingLockTest, AWriterThatKeepsTheTableMakesTheRewriteGiveUpAndSaySo) {
  std::unique_ptr<FileLock> writer = Other(LockKind::kExclusive);
  int pauses = 0;
  patience_ = {std::chrono::milliseconds(2500), std::chrono::milliseconds(500), [&] { ++pauses; }};
  console_.SetHasTerminal(false);  // the error box goes to standard error
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Run("COURTS "), 1);
  const std::string box = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(pauses, 5) << "the bound, in steps";
  EXPECT_TRUE(log_.empty()) << "nothing read";
  // A line each time the whole seconds left drop, so that a log shows the
  // wait going on and the next message starts a line of its own.
  const std::string waiting = "COURTS.DBF is being changed in another program; waiting, ";
  EXPECT_EQ(console_.Output().substr(0, console_.Output().find("COURTS.DBF is being changed in "
                                                               "another program:")),
            waiting + "3 seconds left ...\n" + waiting + "2 seconds left ...\n" + waiting +
                "1 second left ...\n")
      << console_.Output();
  EXPECT_NE(box.find("COURTS.DBF is being changed in another program; its WordPerfect files are "
                     "not rewritten. Run 'TQUILL51 COURTS' when it has finished."),
            std::string::npos)
      << box;
  EXPECT_NE(console_.Output().find(
                "COURTS.DBF is being changed in another program: the courts menu was not "
                "rewritten"),
            std::string::npos)
      << "the run's account tells it too";
}

// The other program changes the courts while it holds the lock and lets go
// while the front end waits: the stamp taken once the lock is held sees the
// change, so the menus follow it. A stamp taken before the wait would not.
TEST_F(ReadingLockTest, TheStampIsTakenUnderTheLockSoAChangeMadeMeanwhileIsRewritten) {
  std::unique_ptr<FileLock> writer;
  duringChild_ = [&] { writer = Other(LockKind::kExclusive); };  // after our own child
  patience_.pause = [&] {
    if (!writer) return;
    TempOffice::Write(office_.Host("COURTS.DBF"), "courts changed by another program");
    writer.reset();
  };
  EXPECT_EQ(Run(" "), 0);
  EXPECT_EQ(log_, (std::vector<std::string>{"child", "courts"}));
}

TEST_F(ReadingLockTest, ReadersNeverWaitForEachOtherAndAWriterWaitsForThem) {
  std::unique_ptr<FileLock> reader = Other(LockKind::kShared);
  patience_.pause = [] { ADD_FAILURE() << "a reader waited for a reader"; };
  duringRewrite_ = [&] {
    // A writer now finds readers, and waits for them rather than writing.
    Result<std::unique_ptr<FileLock>> writer =
        WaitForLock(other_, "COURTS.DBF", LockKind::kExclusive, LockPatience{}, {});
    EXPECT_FALSE(writer);
    EXPECT_EQ(writer.status().hostErrno(), ETIMEDOUT);
  };
  reader.reset();
  reader = Other(LockKind::kShared);
  EXPECT_EQ(Run("COURTS "), 0);
  EXPECT_EQ(log_, std::vector<std::string>{"courts"});
  reader.reset();
  EXPECT_TRUE(other_.Lock("COURTS.DBF", LockKind::kExclusive)) << "the front end let go";
}

TEST_F(ReadingLockTest, NothingIsLockedWhileItsOwnDataEntryProgramRuns) {
  duringChild_ = [&] {
    for (const char* name : {"ATTORNEY.DBF", "COURTS.DBF", "CAPTIONS.DBF", "FORMS.DBF", "SIGS.DBF"})
      EXPECT_TRUE(other_.Lock(name, LockKind::kExclusive)) << name;
  };
  EXPECT_EQ(Run(" "), 0);
  EXPECT_EQ(log_, std::vector<std::string>{"child"});
}

}  // namespace
}  // namespace tq
