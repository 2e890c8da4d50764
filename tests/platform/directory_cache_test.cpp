// The directory cache: what it trusts, what has it read a directory again,
// and what a lookup costs.
#include "platform/files/directory_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tests/support/private_mounts.h"

namespace tq {
namespace {

namespace fs = std::filesystem;

class DirectoryCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tq-cache-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }

  static void Touch(const fs::path& p) { std::ofstream(p) << "x"; }
  static struct stat StatOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0);
    return st;
  }
  // Sets the directory's modification time, as a change in the same tick of
  // a coarse clock would leave it.
  static void SetTime(const fs::path& dir, const struct timespec& t) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, t};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.c_str(), times, 0), 0);
  }
  // Dates the directory back, so that its listing is read well after its last
  // change and can be trusted.
  static void Settle(const fs::path& dir) {
    struct timespec t = StatOf(dir).st_mtim;
    t.tv_sec -= 10;
    SetTime(dir, t);
  }
  // Runs `change` in a second process, as another program would.
  static void InAnotherProcess(const std::function<void()>& change) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      change();
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  fs::path root_;
  DirectoryCache cache_;
};

TEST_F(DirectoryCacheTest, ASettledListingIsTrustedUntilTheDirectoryChanges) {
  const fs::path dir = root_ / "forms";
  fs::create_directories(dir);
  Touch(dir / "LEASE.WP");
  Settle(dir);
  EXPECT_EQ(cache_.MayHold(dir, "lease.wp"), true);
  EXPECT_EQ(cache_.MayHold(dir, "DEED.WP"), false);
  EXPECT_EQ(cache_.reads(), 1u);
  // A change by another program moves the directory's time on.
  InAnotherProcess([&] { Touch(dir / "deed.wp"); });
  EXPECT_EQ(cache_.MayHold(dir, "DEED.WP"), true);
  EXPECT_EQ(cache_.reads(), 2u);
  // A change that leaves the time of a settled listing as it was is seen
  // only after a reset: the read afresh before a name counts as missing.
  Settle(dir);
  EXPECT_EQ(cache_.MayHold(dir, "WILL.WP"), false);
  const struct timespec settled = StatOf(dir).st_mtim;
  InAnotherProcess([&] {
    Touch(dir / "WILL.WP");
    SetTime(dir, settled);
  });
  cache_.Reset();
  EXPECT_EQ(cache_.MayHold(dir, "WILL.WP"), true);
}

TEST_F(DirectoryCacheTest, AChangeInTheTickOfTheReadingIsSeenAtTheNextLookup) {
  // The listing is read in the same tick as the directory's last change, and
  // another process adds a file without moving the time on: the listing must
  // not be trusted, since nothing in the stat tells the two apart.
  const fs::path dir = root_ / "forms";
  fs::create_directories(dir);
  const struct timespec tick = StatOf(dir).st_mtim;
  EXPECT_EQ(cache_.MayHold(dir, "LEASE.WP"), false);
  InAnotherProcess([&] {
    Touch(dir / "lease.wp");
    SetTime(dir, tick);
  });
  EXPECT_EQ(cache_.MayHold(dir, "LEASE.WP"), true);
  EXPECT_EQ(cache_.OtherSpelling(dir, "LEASE.WP"), std::optional<std::string>("lease.wp"));
}

TEST_F(DirectoryCacheTest, ADirectoryReplacedByAnotherIsReadAgain) {
  const fs::path dir = root_ / "forms";
  fs::create_directories(dir);
  Touch(dir / "OLD.WP");
  Settle(dir);
  const struct timespec time = StatOf(dir).st_mtim;
  EXPECT_EQ(cache_.MayHold(dir, "OLD.WP"), true);
  fs::rename(dir, root_ / "gone");
  fs::create_directories(dir);
  Touch(dir / "new.wp");
  SetTime(dir, time);  // the same time: only the identity tells
  EXPECT_EQ(cache_.MayHold(dir, "OLD.WP"), false);
  EXPECT_EQ(cache_.MayHold(dir, "NEW.WP"), true);
  // A file in its place: not a directory, no answer.
  fs::remove_all(dir);
  Touch(dir);
  EXPECT_EQ(cache_.MayHold(dir, "NEW.WP"), std::nullopt);
}

TEST_F(DirectoryCacheTest, AMountOverAListedPathIsSeen) {
  const fs::path dir = root_ / "forms";
  fs::create_directories(dir);
  Settle(dir);
  const std::optional<bool> seen = testing::WithPrivateMounts([&] {
    if (cache_.MayHold(dir, "LEASE.WP") != false) return false;
    if (!testing::MountOver(dir.c_str())) return false;
    Touch(dir / "lease.wp");
    return cache_.MayHold(dir, "LEASE.WP") == true &&
           cache_.OtherSpelling(dir, "LEASE.WP") == std::optional<std::string>("lease.wp");
  });
  if (!seen) GTEST_SKIP() << "mounts cannot be made private here";
  EXPECT_TRUE(*seen);
}

TEST_F(DirectoryCacheTest, EveryDirectoryStaysListedWithoutALimit) {
  constexpr int kDirectories = 300;
  for (int i = 0; i < kDirectories; ++i) {
    const fs::path dir = root_ / std::to_string(i);
    fs::create_directories(dir);
    Touch(dir / ("F" + std::to_string(i) + ".WP"));
    Settle(dir);
  }
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < kDirectories; ++i) {
      const fs::path dir = root_ / std::to_string(i);
      ASSERT_EQ(cache_.MayHold(dir, "f" + std::to_string(i) + ".wp"), true);
      ASSERT_EQ(cache_.MayHold(dir, "F" + std::to_string(i + 1) + ".WP"), false);
    }
    EXPECT_EQ(cache_.reads(), static_cast<size_t>(kDirectories)) << "round " << round;
  }
}

TEST_F(DirectoryCacheTest, NamesInOtherLettersCostALookupNotAReading) {
  const fs::path dir = root_ / "forms";
  fs::create_directories(dir);
  for (int i = 0; i < 2000; ++i) Touch(dir / ("form" + std::to_string(i) + ".wp"));
  Touch(dir / "Mixed.Wp");
  Touch(dir / "CAPS.WP");
  Settle(dir);
  struct Case {
    const char* dos;
    std::optional<std::string> spelling;
  };
  const Case cases[] = {
      {"FORM0.WP", "form0.wp"},      {"form1999.WP", "form1999.wp"}, {"MIXED.WP", "Mixed.Wp"},
      {"caps.wp", std::nullopt},  // in capitals on the host: no room taken
      {"FORM2000.WP", std::nullopt},
  };
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.dos);
      EXPECT_EQ(cache_.MayHold(dir, c.dos), c.spelling.has_value() || c.dos[0] == 'c');
      EXPECT_EQ(cache_.OtherSpelling(dir, c.dos), c.spelling);
    }
  }
  EXPECT_EQ(cache_.reads(), 1u);
}

TEST_F(DirectoryCacheTest, ThisProcesssOwnEntriesAreTakenInWithoutAReading) {
  const fs::path dir = root_ / "out";
  fs::create_directories(dir);
  Settle(dir);
  EXPECT_EQ(cache_.MayHold(dir, "-CRT1.PF"), false);
  struct stat before = StatOf(dir);
  Touch(dir / "-CRT1.PF");
  cache_.NoteOwnEntry(before, StatOf(dir), "-CRT1.PF");
  EXPECT_EQ(cache_.MayHold(dir, "-crt1.pf"), true);
  EXPECT_EQ(cache_.reads(), 1u);

  // Another program changed the directory before this one's write: its
  // change is not taken for known, the directory is read again.
  Settle(dir);
  cache_.Reset();
  EXPECT_EQ(cache_.MayHold(dir, "X.PF"), false);
  InAnotherProcess([&] { Touch(dir / "theirs.pf"); });
  before = StatOf(dir);
  Touch(dir / "X.PF");
  cache_.NoteOwnEntry(before, StatOf(dir), "X.PF");
  const size_t reads = cache_.reads();
  EXPECT_EQ(cache_.MayHold(dir, "THEIRS.PF"), true);
  EXPECT_EQ(cache_.reads(), reads + 1);
}

TEST_F(DirectoryCacheTest, TheCurrentDirectoryIsKnownByWhatItIs) {
  const fs::path a = root_ / "a", b = root_ / "b";
  fs::create_directories(a);
  fs::create_directories(b);
  Touch(b / "ONLY.B");
  Settle(a);
  Settle(b);
  const fs::path old = fs::current_path();
  fs::current_path(a);
  EXPECT_EQ(cache_.MayHold("", "ONLY.B"), false);
  fs::current_path(b);
  EXPECT_EQ(cache_.MayHold("", "only.b"), true);
  fs::current_path(old);
}

}  // namespace
}  // namespace tq
