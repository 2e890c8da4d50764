// Generated files written under a temporary name and renamed into place, and
// writes that must stay inside their drive's folder after links.
#include "platform/files/host_file_system.h"
#include "platform/files/host_replacement.h"
#include "platform/files/temporary_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files/dos_file.h"
#include "tests/support/fault_calls.h"

namespace tq {
namespace {

namespace fs = std::filesystem;

// Drive C: with C:\TQUILL\ as the current directory, and a folder beside the
// drive that stands for everything outside the office.
class ReplacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tq-replace-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    drive_ = root_ / "c";
    outside_ = root_ / "outside";
    fs::create_directories(drive_ / "TQUILL");
    fs::create_directories(drive_ / "FORMS");
    fs::create_directories(outside_);
    oldCwd_ = fs::current_path();
    fs::current_path(drive_ / "TQUILL");
    ::setenv("TQ_DRIVE_C", drive_.c_str(), 1);
  }
  void TearDown() override {
    fs::current_path(oldCwd_);
    ::unsetenv("TQ_DRIVE_C");
    fs::remove_all(root_);
  }
  static void Write(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
  }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The drives as the variables map them now, in the current directory.
  HostFileSystem& files() {
    if (!files_) files_ = std::make_unique<HostFileSystem>(DriveFolders::FromEnvironment());
    return *files_;
  }
  Status Replace(std::string_view dosName, const std::string& bytes) {
    Result<std::unique_ptr<PendingFile>> file = files().Replace(dosName);
    if (!file) return file.status();
    if (Status written = (*file)->Write(bytes.data(), bytes.size()); !written) return written;
    return (*file)->Commit();
  }
  // Names in a folder that are not the test's own: temporaries left behind.
  static std::vector<std::string> DotFiles(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string n = e.path().filename().string();
      if (n.front() == '.') names.push_back(n);
    }
    return names;
  }

  fs::path root_, drive_, outside_, oldCwd_;
  std::unique_ptr<HostFileSystem> files_;
};

TEST_F(ReplacementTest, TheOldFileStaysUntilTheCommit) {
  Write(drive_ / "TQUILL" / "GETCRT.WPM", "old");
  Result<std::unique_ptr<PendingFile>> file = files().Replace("C:\\TQUILL\\GetCRT.WPM");
  ASSERT_TRUE(file);
  ASSERT_TRUE((*file)->Write("new bytes", 9).ok());
  EXPECT_EQ(Read(drive_ / "TQUILL" / "GETCRT.WPM"), "old");
  EXPECT_EQ(DotFiles(drive_ / "TQUILL").size(), 1u) << "the new bytes wait under a dot-file";
  ASSERT_TRUE((*file)->Commit().ok());
  EXPECT_EQ(Read(drive_ / "TQUILL" / "GETCRT.WPM"), "new bytes");
  EXPECT_TRUE(DotFiles(drive_ / "TQUILL").empty());

  Result<std::unique_ptr<PendingFile>> dropped = files().Replace("C:\\TQUILL\\GetCRT.WPM");
  ASSERT_TRUE(dropped);
  ASSERT_TRUE((*dropped)->Write("never", 5).ok());
  dropped->reset();  // dropped without a commit
  EXPECT_EQ(Read(drive_ / "TQUILL" / "GETCRT.WPM"), "new bytes");
  EXPECT_TRUE(DotFiles(drive_ / "TQUILL").empty());
}

TEST_F(ReplacementTest, TemporariesOfKilledRunsGoOthersStay) {
  const fs::path dir = drive_ / "TQUILL";
  Write(dir / "-CRT1.PF", "old");
  // A run of this machine killed while it wrote: its process is gone.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::ofstream(
        (dir / TemporaryNameFor("-CRT1.PF", static_cast<uint64_t>(::getpid()), 7)).string())
        << "torn";
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  const std::string dead = DotFiles(dir).at(0);
  ASSERT_TRUE(IsLeftBehind(dead));
  // This process's own temporary and another machine's stay: they may yet
  // be committed.
  const std::string mine = TemporaryNameFor("-CRT2.PF", static_cast<uint64_t>(::getpid()), 9);
  Write(dir / mine, "mine");
  const std::string theirs = ".-CRT3.PF.tq-othermachine-1-9";
  Write(dir / theirs, "theirs");
  EXPECT_FALSE(IsLeftBehind(mine));
  EXPECT_FALSE(IsLeftBehind(theirs));
  EXPECT_FALSE(IsLeftBehind(".profile"));

  ASSERT_TRUE(Replace("-CRT1.PF", "new").ok());
  EXPECT_EQ(Read(dir / "-CRT1.PF"), "new");
  std::vector<std::string> left = DotFiles(dir);
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = {mine, theirs};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
}

TEST_F(ReplacementTest, AFileInOtherLettersIsReplacedWithItsPermissions) {
  Write(drive_ / "TQUILL" / "-crt1.pf", "old");
  ::chmod((drive_ / "TQUILL" / "-crt1.pf").c_str(), 0640);
  ASSERT_TRUE(Replace("-CRT1.PF", "new").ok());
  EXPECT_EQ(Read(drive_ / "TQUILL" / "-crt1.pf"), "new");
  EXPECT_FALSE(fs::exists(drive_ / "TQUILL" / "-CRT1.PF")) << "no second file beside it";
  struct stat st {};
  ASSERT_EQ(::stat((drive_ / "TQUILL" / "-crt1.pf").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(ReplacementTest, WhatCannotBeReplacedIsLeftAndSaysWhy) {
  Write(drive_ / "TQUILL" / "LOCKED.WPM", "keep");
  ::chmod((drive_ / "TQUILL" / "LOCKED.WPM").c_str(), 0444);
  fs::create_directory(drive_ / "TQUILL" / "DIR.WPM");
  ::setenv("TQ_DRIVE_D", (root_ / "nowhere").c_str(), 1);
  struct Case {
    const char* name;
    int error;
    int dosError;
  };
  const Case cases[] = {
      {"LOCKED.WPM", EACCES, 5}, {"DIR.WPM", EISDIR, 5},   {"C:\\NODIR\\X.WPM", ENOENT, 2},
      {"Q:\\X.WPM", ENXIO, 15},  {"D:\\X.WPM", ENOENT, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Status status = Replace(c.name, "new");
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(status.hostErrno(), c.error);
    EXPECT_EQ(status.dosError(), c.dosError);
    EXPECT_EQ(status.Message().substr(0, std::string(c.name).size() + 2),
              std::string(c.name) + ": ");
  }
  ::unsetenv("TQ_DRIVE_D");
  EXPECT_EQ(Read(drive_ / "TQUILL" / "LOCKED.WPM"), "keep");
  EXPECT_TRUE(DotFiles(drive_ / "TQUILL").empty());
  EXPECT_EQ(Replace("LOCKED.WPM", "x").Message(), "LOCKED.WPM: permission denied");
}

TEST_F(ReplacementTest, LinksInsideTheDriveKeepWorkingLinksOutOfItAreNeverWrittenThrough) {
  Write(drive_ / "FORMS" / "REAL.RPT", "inside");
  Write(outside_ / "secret.txt", "outside");
  fs::create_symlink(drive_ / "FORMS" / "REAL.RPT", drive_ / "TQUILL" / "INSIDE.RPT");
  fs::create_symlink(outside_ / "secret.txt", drive_ / "TQUILL" / "TQFORMS.RPT");
  fs::create_symlink(root_ / "gone", drive_ / "TQUILL" / "DANGLING.RPT");
  fs::create_directory_symlink(outside_, drive_ / "OUT");

  // A link to a file of the drive: the target takes the new bytes, the link stays.
  ASSERT_TRUE(Replace("INSIDE.RPT", "new report").ok());
  EXPECT_TRUE(fs::is_symlink(drive_ / "TQUILL" / "INSIDE.RPT"));
  EXPECT_EQ(Read(drive_ / "FORMS" / "REAL.RPT"), "new report");

  // A link out of the drive, or to nothing, counts as no file: a new file
  // takes the link's place and nothing outside changes.
  for (const char* name : {"TQFORMS.RPT", "DANGLING.RPT"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(Replace(name, "new").ok());
    EXPECT_FALSE(fs::is_symlink(drive_ / "TQUILL" / name));
    EXPECT_EQ(Read(drive_ / "TQUILL" / name), "new");
  }
  EXPECT_EQ(Read(outside_ / "secret.txt"), "outside");
  EXPECT_FALSE(fs::exists(root_ / "gone"));

  // A folder that leads out of the drive holds nothing of it.
  const Status throughFolder = Replace("C:\\OUT\\SECRET.TXT", "new");
  EXPECT_FALSE(throughFolder.ok());
  EXPECT_EQ(throughFolder.hostErrno(), ENOENT);
  EXPECT_EQ(Read(outside_ / "secret.txt"), "outside");
  EXPECT_TRUE(DotFiles(outside_).empty());
}

TEST_F(ReplacementTest, OpeningForWritingThroughALinkOutOfTheDriveFindsNothing) {
  Write(outside_ / "deed.wp", "outside");
  Write(drive_ / "FORMS" / "WILL.WP", "inside");
  fs::create_symlink(outside_ / "deed.wp", drive_ / "FORMS" / "DEED.WP");
  fs::create_symlink(drive_ / "FORMS" / "WILL.WP", drive_ / "FORMS" / "LINK.WP");
  fs::create_directory_symlink(outside_, drive_ / "OUT");

  EXPECT_FALSE(OpenDosFile(files(), "C:\\FORMS\\DEED.WP", OpenMode::kReadWrite).IsOpen());
  EXPECT_FALSE(OpenDosFile(files(), "C:\\OUT\\DEED.WP", OpenMode::kReadWrite).IsOpen());
  EXPECT_TRUE(OpenDosFile(files(), "C:\\FORMS\\LINK.WP", OpenMode::kReadWrite).IsOpen());
  // Reading is not a write: a form kept outside can still be read.
  EXPECT_TRUE(OpenDosFile(files(), "C:\\FORMS\\DEED.WP", OpenMode::kRead).IsOpen());
  // Nor does a create go through such a link or folder, to an old file or a new one.
  EXPECT_FALSE(CreateDosFile(files(), "C:\\FORMS\\DEED.WP").IsOpen());
  EXPECT_FALSE(CreateDosFile(files(), "C:\\OUT\\DEED.WP").IsOpen());
  EXPECT_FALSE(CreateDosFile(files(), "C:\\OUT\\NEW.WP").IsOpen());
  EXPECT_FALSE(fs::exists(outside_ / "NEW.WP"));
  EXPECT_EQ(Read(outside_ / "deed.wp"), "outside");
  EXPECT_TRUE(CreateDosFile(files(), "C:\\FORMS\\LINK.WP").IsOpen());
}

}  // namespace
}  // namespace tq

namespace tq {
namespace {

// The calls' log with each temporary's name as "tmp": the order is what a
// power cut depends on.
std::vector<std::string> Steps(const std::vector<std::string>& log) {
  std::vector<std::string> steps;
  for (const std::string& entry : log) {
    const size_t blank = entry.find(' ');
    const std::string name = entry.substr(blank + 1);
    steps.push_back(entry.substr(0, blank) + (name.front() == '.' ? " tmp" : " " + name));
  }
  return steps;
}

// A generated file's bytes are synced before its rename and its folder
// after it, whether written by DOS name or by host path; a failed rename
// keeps the temporary and says the file is in use.
TEST_F(ReplacementTest, DataIsSyncedBeforeTheRenameAndTheFolderAfterIt) {
  const std::vector<std::string> durable = {"open tmp",  "write tmp",         "fsync tmp",
                                            "close tmp", "rename GETCRT.WPM", "fsync folder"};
  {
    testing::FaultCalls calls;
    HostFileSystem host(DriveFolders::FromEnvironment(), {}, calls);
    Result<std::unique_ptr<PendingFile>> file = host.Replace("C:\\TQUILL\\GetCRT.WPM");
    ASSERT_TRUE(file);
    ASSERT_TRUE((*file)->Write("new", 3));
    ASSERT_TRUE((*file)->Commit());
    EXPECT_EQ(Steps(calls.Log()), durable);
  }
  {
    testing::FaultCalls calls;
    const std::string path = (drive_ / "TQUILL" / "GETCRT.WPM").string();
    EXPECT_EQ(ReplaceHostFile(path, "newer", calls), "");
    EXPECT_EQ(Steps(calls.Log()), durable);
    EXPECT_EQ(Read(path), "newer");
  }
  for (const bool byDosName : {true, false}) {
    SCOPED_TRACE(byDosName ? "by DOS name" : "by host path");
    testing::FaultCalls calls;
    calls.FailAt(testing::FaultCalls::Kind::kRename, 1, EACCES);
    const std::string path = (drive_ / "TQUILL" / "GETCRT.WPM").string();
    if (byDosName) {
      HostFileSystem host(DriveFolders::FromEnvironment(), {}, calls);
      Result<std::unique_ptr<PendingFile>> file = host.Replace("C:\\TQUILL\\GetCRT.WPM");
      ASSERT_TRUE(file);
      ASSERT_TRUE((*file)->Write("lost?", 5));
      EXPECT_EQ((*file)->Commit().Message(),
                "C:\\TQUILL\\GetCRT.WPM: is in use by another program or machine; it was left "
                "as it was");
    } else {
      EXPECT_EQ(ReplaceHostFile(path, "lost?", calls),
                "in use by another program or machine; it was left as it was");
    }
    EXPECT_EQ(Read(path), "newer");
    const std::vector<std::string> left = DotFiles(drive_ / "TQUILL");
    ASSERT_EQ(left.size(), 1u) << "the temporary of the failed rename stays";
    EXPECT_EQ(Read(drive_ / "TQUILL" / left.front()), "lost?");
    fs::remove(drive_ / "TQUILL" / left.front());
  }
}

}  // namespace
}  // namespace tq
