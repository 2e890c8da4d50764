// DOS names, directory search, files and stamps on a host folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dir_search.h"
#include "platform/dos_file.h"
#include "platform/dos_name.h"
#include "platform/file_stamp.h"

namespace tq {
namespace {

namespace fs = std::filesystem;

// A temporary drive C: and a current directory inside it, undone afterwards.
class DosDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tq-dos-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = fs::path(pattern);
    drive_ = root_ / "c";
    fs::create_directories(drive_ / "TQUILL");
    fs::create_directories(drive_ / "forms" / "Empty");
    oldCwd_ = fs::current_path();
    fs::current_path(drive_ / "TQUILL");
    ::setenv("TQ_DRIVE_C", drive_.c_str(), 1);
    ::unsetenv("TQ_DRIVE_D");
  }
  void TearDown() override {
    fs::current_path(oldCwd_);
    ::unsetenv("TQ_DRIVE_C");
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(root_);
  }
  void Write(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
  }

  fs::path root_, drive_, oldCwd_;
};

TEST_F(DosDriveTest, NamesResolveOnTheMappedDrive) {
  Write(drive_ / "TQUILL" / "ATTORNEY.DBF", "x");
  Write(drive_ / "forms" / "lease.wp", "y");
  struct Case {
    const char* dos;
    fs::path host;
    bool exists;
  };
  const Case cases[] = {
      {"Attorney.DBF", drive_ / "TQUILL" / "ATTORNEY.DBF", true},
      {"attorney.dbf", drive_ / "TQUILL" / "ATTORNEY.DBF", true},
      {"C:\\FORMS\\LEASE.WP", drive_ / "forms" / "lease.wp", true},
      {"c:/Forms/Lease.Wp", drive_ / "forms" / "lease.wp", true},
      {"C:\\FORMS\\.\\EMPTY\\..\\LEASE.WP", drive_ / "forms" / "lease.wp", true},
      {"C:\\..\\..\\FORMS\\LEASE.WP", drive_ / "forms" / "lease.wp", true},  // stays at the root
      {"..\\FORMS\\LEASE.WP", drive_ / "forms" / "lease.wp", true},
      {"\\FORMS\\LEASE.WP", drive_ / "forms" / "lease.wp", true},  // root of the current drive
      {"-crt1.pf", drive_ / "TQUILL" / "-CRT1.PF", false},         // new files in capitals
      {"C:\\NOWHERE\\new.wpm", drive_ / "NOWHERE" / "NEW.WPM", false},
      {"C:\\", drive_, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dos);
    std::optional<ResolvedName> r = ResolveDosName(c.dos);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->host, c.host);
    EXPECT_EQ(r->exists, c.exists);
  }
  EXPECT_FALSE(ResolveDosName("D:\\X.TXT").has_value());  // unmapped drive
  EXPECT_FALSE(ResolveDosName("").has_value());
  EXPECT_FALSE(ResolveDosName(std::string_view("A\0B", 3)).has_value());
}

TEST_F(DosDriveTest, CreatingReplacesAFileThatDiffersOnlyInCase) {
  Write(drive_ / "TQUILL" / "-crt1.pf", "old contents");
  DosFile f = DosFile::Create("-CRT1.PF");
  ASSERT_TRUE(f.IsOpen());
  EXPECT_EQ(f.Write("new", 3), 3u);
  f.Close();
  EXPECT_FALSE(fs::exists(drive_ / "TQUILL" / "-CRT1.PF") &&
               fs::exists(drive_ / "TQUILL" / "-crt1.pf") &&
               !fs::equivalent(drive_ / "TQUILL" / "-CRT1.PF", drive_ / "TQUILL" / "-crt1.pf"));
  std::ifstream in(drive_ / "TQUILL" / "-crt1.pf", std::ios::binary);
  std::string got((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(got, "new");
}

TEST_F(DosDriveTest, ReadOnlyIsTheOwnerWriteBit) {
  const fs::path p = drive_ / "TQUILL" / "COURTS.DBF";
  Write(p, "data");
  fs::permissions(p, fs::perms::owner_write, fs::perm_options::remove);
  EXPECT_FALSE(DosFile::Open("COURTS.DBF", OpenMode::kReadWrite).IsOpen());
  EXPECT_TRUE(DosFile::Open("COURTS.DBF", OpenMode::kRead).IsOpen());
  EXPECT_FALSE(DosFile::Create("COURTS.DBF").IsOpen());
  EXPECT_TRUE(IsReadOnlyOnHost("courts.dbf"));
  std::optional<DirEntry> e = FindFirst("COURTS.DBF", attr::kAll);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->attributes & attr::kReadOnly, attr::kReadOnly);
}

TEST_F(DosDriveTest, FilesReadShortAtTheEndAndNeverOpenDirectories) {
  Write(drive_ / "TQUILL" / "F.BIN", "abcdef");
  DosFile f = DosFile::Open("f.bin", OpenMode::kReadWrite);
  ASSERT_TRUE(f.IsOpen());
  char buf[16] = {};
  EXPECT_TRUE(f.Seek(4));
  EXPECT_EQ(f.Read(buf, sizeof buf), 2u);
  EXPECT_EQ(std::string(buf, 2), "ef");
  EXPECT_EQ(f.Read(buf, sizeof buf), 0u);
  EXPECT_EQ(f.Length().value_or(0), 6u);
  EXPECT_TRUE(f.Truncate(3));
  EXPECT_EQ(f.Length().value_or(0), 3u);
  EXPECT_FALSE(DosFile::Open("C:\\FORMS", OpenMode::kRead).IsOpen());
  EXPECT_FALSE(DosFile::Create("C:\\FORMS").IsOpen());
  EXPECT_FALSE(DosFile::Open("MISSING.DBF", OpenMode::kRead).IsOpen());
  EXPECT_FALSE(DosFile::Create("C:\\NOWHERE\\X.WPM").IsOpen());
}

TEST(DosPattern, MatchesFieldByFieldInThePaddedForm) {
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  };
  const Case cases[] = {
      {"LEASE.WP", "*.*", true},
      {"README", "*.*", true},
      {"README", "*", true},
      {"LEASE.WP", "*", false},
      {"LEASE.WP", "LEASE.WP", true},
      {"lease.wp", "LEASE.WP", true},
      {"LEASE.WP", "L?ASE.*", true},
      {"LEASE.WP", "LEA?.WP", false},
      {"LEA.WP", "LEA?.WP", true},
      {"LEASE.WP", "*.W?", true},
      {"LEASE.WPM", "*.W?", false},
      {"-CRT1.PF", "-CRT*.PF", true},
      {"ABC", "ABC.", true},
      {"LONGNAME1.TXT", "*.*", false},
      {"A.B.C", "*.*", false},
      {"LEASE.WP", "LE*E.WP", true},  // '*' ends its field: the rest of the base is ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " ~ " + c.pattern);
    EXPECT_EQ(MatchesDosPattern(c.name, c.pattern), c.match);
  }
}

TEST_F(DosDriveTest, DirectorySearchFollowsTheAttributeMask) {
  Write(drive_ / "forms" / "LEASE.WP", "x");
  Write(drive_ / "forms" / ".hidden", "x");
  Write(drive_ / "forms" / "a-long-host-name.txt", "x");
  // Directories and the "." entry are found only with the directory bit in the mask.
  EXPECT_TRUE(FindFirst("C:\\FORMS\\EMPTY\\*.*", attr::kAll).has_value());
  EXPECT_FALSE(FindFirst("C:\\FORMS\\EMPTY\\*.*", 0).has_value());
  EXPECT_TRUE(FindFirst("C:\\FORMS\\EMPTY", attr::kAll).has_value());
  EXPECT_FALSE(FindFirst("C:\\FORMS\\EMPTY", 0).has_value());
  EXPECT_TRUE(FindFirst("C:\\FORMS\\LEASE.WP", 0).has_value());
  // A drive root has no "." entry: an empty drive finds nothing.
  fs::create_directories(root_ / "d");
  ::setenv("TQ_DRIVE_D", (root_ / "d").c_str(), 1);
  EXPECT_FALSE(FindFirst("D:\\*.*", attr::kAll).has_value());
  ::unsetenv("TQ_DRIVE_D");
  // Host dot-files and names that are not DOS names are not seen.
  std::vector<DirEntry> all = FindAll("C:\\FORMS\\*.*", attr::kAll);
  std::vector<std::string> names;
  for (const DirEntry& e : all) names.push_back(e.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "EMPTY", "LEASE.WP"}));
  // A pattern that ends in a separator finds nothing; a missing directory neither.
  EXPECT_FALSE(FindFirst("C:\\FORMS\\", attr::kAll).has_value());
  EXPECT_FALSE(FindFirst("C:\\NOWHERE\\*.*", attr::kAll).has_value());
}

TEST_F(DosDriveTest, SearchSeesFilesAddedAndRemovedBetweenSearches) {
  // Listings are remembered; a change right after a search must still be seen.
  for (int round = 0; round < 50; ++round) {
    const fs::path p = drive_ / "forms" / ("f" + std::to_string(round) + ".wp");
    EXPECT_FALSE(FindFirst("C:\\FORMS\\F" + std::to_string(round) + ".WP", attr::kAll));
    Write(p, "x");
    EXPECT_TRUE(FindFirst("C:\\FORMS\\F" + std::to_string(round) + ".WP", attr::kAll));
    fs::remove(p);
    EXPECT_FALSE(FindFirst("C:\\FORMS\\F" + std::to_string(round) + ".WP", attr::kAll));
  }
}

TEST_F(DosDriveTest, StampsCarryDosWordsSizeAndFullResolutionTime) {
  const fs::path p = drive_ / "TQUILL" / "FORMS.DBF";
  Write(p, std::string(194, 'x'));
  struct timespec times[2] = {{0, UTIME_OMIT}, {0, 0}};
  struct tm tm {};
  tm.tm_year = 2026 - 1900;
  tm.tm_mon = 11;
  tm.tm_mday = 22;
  tm.tm_hour = 16;
  tm.tm_min = 5;
  tm.tm_sec = 7;
  tm.tm_isdst = -1;
  times[1].tv_sec = ::mktime(&tm);
  times[1].tv_nsec = 100;
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);

  FileStamp before;
  TakeStamp("FORMS.DBF", before);
  EXPECT_EQ(before.size, 194u);
  EXPECT_EQ(before.time, (16 << 11) | (5 << 5) | 3);
  EXPECT_EQ(before.date, ((2026 - 1980) << 9) | (12 << 5) | 22);

  // The same DOS tick, another nanosecond: still a change.
  times[1].tv_nsec = 200;
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
  FileStamp after;
  TakeStamp("FORMS.DBF", after);
  EXPECT_EQ(after.time, before.time);
  EXPECT_NE(after, before);

  // A missing file leaves the stamp as it was.
  FileStamp untouched = after;
  TakeStamp("SIGS.DBF", untouched);
  EXPECT_EQ(untouched, after);
}

}  // namespace
}  // namespace tq
