// DOS names, directory search, files and stamps on a host folder.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos_text.h"
#include "platform/files/dos_file.h"
#include "platform/files/dos_pattern.h"
#include "platform/files/file_stamp.h"
#include "platform/files/host_file_system.h"
#include "tests/support/private_mounts.h"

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
    Remap();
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

  // The file system of the drives the variables map now, in the current
  // directory; made at its first use after a Remap.
  HostFileSystem& files() {
    if (!files_) files_ = std::make_unique<HostFileSystem>(DriveFolders::FromEnvironment());
    return *files_;
  }
  void Remap() { files_.reset(); }
  std::optional<ResolvedName> ResolveDosName(std::string_view name) {
    Result<ResolvedName> r = files().Resolve(name);
    if (!r) return std::nullopt;
    return *r;
  }
  std::optional<DirEntry> FindFirst(std::string_view pattern, uint8_t mask) {
    return tq::FindFirst(files(), pattern, mask);
  }
  std::vector<DirEntry> FindAll(std::string_view pattern, uint8_t mask) {
    Result<std::vector<DirEntry>> found = files().Find(pattern, mask, false);
    return found ? *found : std::vector<DirEntry>{};
  }
  bool AnyEntry(std::string_view pattern, uint8_t mask) { return files().AnyEntry(pattern, mask); }
  DosFile OpenFile(std::string_view name, OpenMode mode) {
    return OpenDosFile(files(), name, mode);
  }
  DosFile CreateFile(std::string_view name) { return CreateDosFile(files(), name); }
  std::optional<SpeltName> SpeltHostName(std::string_view name) {
    return HostNames(DriveFolders::FromEnvironment()).Spelt(name);
  }

  fs::path root_, drive_, oldCwd_;
  std::unique_ptr<HostFileSystem> files_;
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
  DosFile f = CreateFile("-CRT1.PF");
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
  EXPECT_FALSE(OpenFile("COURTS.DBF", OpenMode::kReadWrite).IsOpen());
  EXPECT_TRUE(OpenFile("COURTS.DBF", OpenMode::kRead).IsOpen());
  EXPECT_FALSE(CreateFile("COURTS.DBF").IsOpen());
  EXPECT_TRUE(IsReadOnly(files(), "courts.dbf"));
  std::optional<DirEntry> e = FindFirst("COURTS.DBF", attr::kAll);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->attributes & attr::kReadOnly, attr::kReadOnly);
}

TEST_F(DosDriveTest, FilesReadShortAtTheEndAndNeverOpenDirectories) {
  Write(drive_ / "TQUILL" / "F.BIN", "abcdef");
  DosFile f = OpenFile("f.bin", OpenMode::kReadWrite);
  ASSERT_TRUE(f.IsOpen());
  char buf[16] = {};
  EXPECT_TRUE(f.Seek(4));
  EXPECT_EQ(f.Read(buf, sizeof buf), 2u);
  EXPECT_EQ(std::string(buf, 2), "ef");
  EXPECT_EQ(f.Read(buf, sizeof buf), 0u);
  EXPECT_EQ(f.Length().value_or(0), 6u);
  EXPECT_TRUE(f.Truncate(3));
  EXPECT_EQ(f.Length().value_or(0), 3u);
  EXPECT_FALSE(OpenFile("C:\\FORMS", OpenMode::kRead).IsOpen());
  EXPECT_FALSE(CreateFile("C:\\FORMS").IsOpen());
  EXPECT_FALSE(OpenFile("MISSING.DBF", OpenMode::kRead).IsOpen());
  EXPECT_FALSE(CreateFile("C:\\NOWHERE\\X.WPM").IsOpen());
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
  Remap();
  EXPECT_FALSE(FindFirst("D:\\*.*", attr::kAll).has_value());
  ::unsetenv("TQ_DRIVE_D");
  Remap();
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

TEST_F(DosDriveTest, LookupsSeeEveryChangeToADirectoryAtOnce) {
  // Names are looked up without reading the directory when it is known not to
  // hold them; whatever another program does to it in between must be seen.
  const fs::path forms = drive_ / "forms";
  EXPECT_FALSE(ResolveDosName("C:\\FORMS\\WILL.WP")->exists);
  Write(forms / "will.wp", "x");  // created in small letters, behind our back
  EXPECT_EQ(ResolveDosName("C:\\FORMS\\WILL.WP")->host, forms / "will.wp");

  Write(root_ / "deed.wp", "x");
  EXPECT_FALSE(FindFirst("C:\\FORMS\\DEED.WP", attr::kAll));
  fs::rename(root_ / "deed.wp", forms / "Deed.Wp");  // moved in
  EXPECT_TRUE(FindFirst("C:\\FORMS\\DEED.WP", attr::kAll));
  fs::rename(forms / "Deed.Wp", root_ / "deed.wp");  // and out again
  EXPECT_FALSE(FindFirst("C:\\FORMS\\DEED.WP", attr::kAll));

  // The directory itself replaced by another of the same name.
  EXPECT_FALSE(FindFirst("C:\\FORMS\\EMPTY\\NEW.WP", attr::kAll));
  fs::remove_all(forms / "Empty");
  fs::create_directories(forms / "Empty");
  Write(forms / "Empty" / "new.wp", "x");
  EXPECT_TRUE(FindFirst("C:\\FORMS\\EMPTY\\NEW.WP", attr::kAll));

  // Two names that differ only in case: removing one leaves the other found.
  Write(forms / "twin.wp", "x");
  Write(forms / "TWIN.wp", "x");
  fs::remove(forms / "twin.wp");
  EXPECT_TRUE(FindFirst("C:\\FORMS\\TWIN.WP", attr::kAll));
  fs::remove(forms / "TWIN.wp");
  EXPECT_FALSE(FindFirst("C:\\FORMS\\TWIN.WP", attr::kAll));
}

TEST_F(DosDriveTest, ManyNewNamesInOneDirectoryAreAllFoundAgain) {
  // Creating thousands of files by DOS name, then finding each in other
  // letters: every one resolves to the file made, never to a second file.
  for (int i = 0; i < 3000; ++i) {
    DosFile f = CreateFile("C:\\FORMS\\f" + std::to_string(i) + ".pf");
    ASSERT_TRUE(f.IsOpen());
  }
  for (int i = 0; i < 3000; i += 7) {
    std::optional<ResolvedName> r = ResolveDosName("c:\\forms\\F" + std::to_string(i) + ".Pf");
    ASSERT_TRUE(r && r->exists);
    EXPECT_EQ(r->host, drive_ / "forms" / ("F" + std::to_string(i) + ".PF"));
  }
}

TEST_F(DosDriveTest, SpeltNamesAreThePathOfAnExactSpelling) {
  fs::create_directories(drive_ / "A" / "SUB");
  Write(drive_ / "A" / "B.WP", "x");
  Write(drive_ / "A" / "SUB" / "C.WP", "x");
  Write(drive_ / "TQUILL" / "D.PF", "x");
  fs::create_directories(drive_ / "TQUILL" / "IN");
  Write(drive_ / "TQUILL" / "IN" / "E.PF", "x");
  const std::string c = drive_.string();
  const std::string cwd = (drive_ / "TQUILL").string();
  struct Case {
    const char* dos;
    std::string directory;
    std::string component;
  };
  const Case spelt[] = {
      {"C:\\A\\B.WP", c + "/A", "B.WP"},
      {"c:/A/SUB/C.WP", c + "/A/SUB", "C.WP"},
      {"C:A", c, "A"},
      {"D.PF", cwd, "D.PF"},  // the current directory
      {"IN\\E.PF", cwd + "/IN", "E.PF"},
  };
  for (const Case& k : spelt) {
    SCOPED_TRACE(k.dos);
    std::optional<SpeltName> s = SpeltHostName(k.dos);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->directory, k.directory);
    EXPECT_EQ(s->component, k.component);
    // Where the spelling exists, it is where the full resolution leads.
    std::optional<ResolvedName> r = ResolveDosName(k.dos);
    ASSERT_TRUE(r && r->exists);
    EXPECT_EQ(r->host, fs::absolute(s->Host()));
  }
  // Names whose place only the full resolution can tell.
  for (const char* dos : {"\\A\\B.WP", "C:\\A\\..\\B.WP", "C:\\.\\A", "C:\\A\\\\B.WP", "C:\\A\\",
                          "C:", "C:\\", "D:\\X.WP", "", "..\\X"}) {
    SCOPED_TRACE(dos);
    EXPECT_FALSE(SpeltHostName(dos).has_value());
  }
}

TEST_F(DosDriveTest, LookupsBySpellingStayCurrentWithThePathAndOtherLetters) {
  // Names spelt as they stand on the host take the short way; every change of
  // another program, to the directory or to the path that leads to it, must
  // still be seen at once.
  const fs::path fast = drive_ / "FAST";
  fs::create_directories(fast / "SUB");
  Write(fast / "LEASE.WP", "x");
  ASSERT_TRUE(FindFirst("C:\\FAST\\LEASE.WP", attr::kAll));
  EXPECT_FALSE(FindFirst("C:\\FAST\\DEED.WP", attr::kAll));
  // A directory under a file's name is found only with the directory bit.
  EXPECT_FALSE(FindFirst("C:\\FAST\\SUB", 0));
  std::optional<DirEntry> sub = FindFirst("C:\\FAST\\SUB", attr::kAll);
  ASSERT_TRUE(sub);
  EXPECT_EQ(sub->attributes & attr::kDirectory, attr::kDirectory);

  // The whole directory moved away and another put in its place.
  fs::rename(fast, drive_ / "OLD");
  fs::create_directories(fast);
  EXPECT_FALSE(FindFirst("C:\\FAST\\LEASE.WP", attr::kAll));
  Write(fast / "deed.wp", "new");  // in small letters: found under the DOS name
  std::optional<DirEntry> deed = FindFirst("C:\\FAST\\DEED.WP", attr::kAll);
  ASSERT_TRUE(deed);
  EXPECT_EQ(*files().HostPathOf("C:\\FAST\\DEED.WP"), (fast / "deed.wp").string());
  EXPECT_EQ(deed->size, 3u);

  // Creating a name that now exists in other letters replaces that file.
  Write(fast / "will.wp", "old contents");
  DosFile created = CreateFile("C:\\FAST\\WILL.WP");
  ASSERT_TRUE(created.IsOpen());
  created.Close();
  EXPECT_FALSE(fs::exists(fast / "WILL.WP") && !fs::equivalent(fast / "WILL.WP", fast / "will.wp"));
  EXPECT_EQ(fs::file_size(fast / "will.wp"), 0u);
  // A new name is created in capitals, and opens by any spelling.
  ASSERT_TRUE(CreateFile("C:\\FAST\\new.pf").IsOpen());
  EXPECT_TRUE(fs::exists(fast / "NEW.PF"));
  EXPECT_TRUE(OpenFile("c:\\fast\\New.Pf", OpenMode::kRead).IsOpen());
  // Created again in small letters: the file in capitals is replaced.
  Write(fast / "NEW.PF", "contents");
  ASSERT_TRUE(CreateFile("C:\\FAST\\new.pf").IsOpen());
  EXPECT_EQ(fs::file_size(fast / "NEW.PF"), 0u);
  EXPECT_FALSE(fs::exists(fast / "new.pf") && !fs::equivalent(fast / "new.pf", fast / "NEW.PF"));
  Write(fast / "KEEP.RO", "kept");
  fs::permissions(fast / "KEEP.RO", fs::perms::owner_write, fs::perm_options::remove);
  EXPECT_FALSE(CreateFile("C:\\FAST\\keep.ro").IsOpen());
  EXPECT_EQ(fs::file_size(fast / "KEEP.RO"), 4u);
  // What stands as spelt but is no file is neither opened nor replaced.
  fs::create_directories(fast / "DIR.WP");
  EXPECT_FALSE(OpenFile("C:\\FAST\\DIR.WP", OpenMode::kRead).IsOpen());
  EXPECT_FALSE(CreateFile("C:\\FAST\\DIR.WP").IsOpen());
  // A name in mixed letters opens the file made in capitals, but not past an
  // entry that stands under its very spelling, even a link to nothing.
  ASSERT_TRUE(CreateFile("C:\\FAST\\Gt-X.WPM").IsOpen());
  EXPECT_TRUE(OpenFile("C:\\FAST\\Gt-X.WPM", OpenMode::kReadWrite).IsOpen());
  Write(fast / "LNK.WP", "x");
  fs::create_symlink(root_ / "nowhere", fast / "Lnk.WP");
  EXPECT_FALSE(OpenFile("C:\\FAST\\Lnk.WP", OpenMode::kRead).IsOpen());
  EXPECT_TRUE(OpenFile("C:\\FAST\\LNK.WP", OpenMode::kRead).IsOpen());
  // The directory turned into a file: nothing lies in it any more.
  fs::remove_all(fast);
  Write(fast, "plain file");
  EXPECT_FALSE(FindFirst("C:\\FAST\\DEED.WP", attr::kAll));
  EXPECT_FALSE(CreateFile("C:\\FAST\\DEED.WP").IsOpen());
}

TEST_F(DosDriveTest, ListingsFollowChangesOnTheWayToTheirDirectory) {
  // A directory further up moved away and another path of the same names put
  // in its place: lookups and new files go to the new directory.
  fs::create_directories(drive_ / "WAY" / "DOCS");
  Write(drive_ / "WAY" / "DOCS" / "OLD.WP", "x");
  EXPECT_TRUE(FindFirst("C:\\WAY\\DOCS\\OLD.WP", attr::kAll));
  EXPECT_FALSE(FindFirst("C:\\WAY\\DOCS\\NEW.WP", attr::kAll));
  fs::rename(drive_ / "WAY", drive_ / "GONE");
  fs::create_directories(drive_ / "WAY" / "DOCS");
  Write(drive_ / "WAY" / "DOCS" / "new.wp", "x");  // only a current listing knows it
  EXPECT_FALSE(FindFirst("C:\\WAY\\DOCS\\OLD.WP", attr::kAll));
  EXPECT_TRUE(FindFirst("C:\\WAY\\DOCS\\NEW.WP", attr::kAll));
  ASSERT_TRUE(CreateFile("C:\\WAY\\DOCS\\MADE.WP").IsOpen());
  EXPECT_TRUE(fs::exists(drive_ / "WAY" / "DOCS" / "MADE.WP"));
  EXPECT_FALSE(fs::exists(drive_ / "GONE" / "DOCS" / "MADE.WP"));

  // A way through a symbolic link, which is pointed elsewhere.
  fs::create_directories(root_ / "T1" / "IN");
  fs::create_directories(root_ / "T2" / "IN");
  Write(root_ / "T2" / "IN" / "there.wp", "x");
  fs::create_directory_symlink(root_ / "T1", drive_ / "LINK");
  EXPECT_FALSE(FindFirst("C:\\LINK\\IN\\THERE.WP", attr::kAll));
  fs::remove(drive_ / "LINK");
  fs::create_directory_symlink(root_ / "T2", drive_ / "LINK");
  EXPECT_TRUE(FindFirst("C:\\LINK\\IN\\THERE.WP", attr::kAll));
}

TEST_F(DosDriveTest, AnyEntryAnswersAsFindFirstDoes) {
  const fs::path dir = drive_ / "ANY";
  fs::create_directories(dir / "SUB");
  Write(dir / "PLAIN.WP", "x");
  Write(dir / "small.wp", "x");
  Write(dir / "RO.WP", "x");
  fs::permissions(dir / "RO.WP", fs::perms::owner_write, fs::perm_options::remove);
  fs::create_symlink(root_ / "nowhere", dir / "GONE.WP");
  fs::create_directories(drive_ / "lower");
  Write(drive_ / "lower" / "IN.WP", "x");
  const char* patterns[] = {"C:\\ANY\\PLAIN.WP",
                            "C:\\ANY\\plain.wp",
                            "C:\\ANY\\SMALL.WP",
                            "C:\\ANY\\RO.WP",
                            "C:\\ANY\\GONE.WP",
                            "C:\\ANY\\NONE.WP",
                            "C:\\ANY\\SUB",
                            "C:\\ANY\\*.WP",
                            "C:\\ANY\\.",
                            "C:\\LOWER\\IN.WP",
                            "C:\\ANY\\",
                            "C:\\ANY\\TOOLONGNAME.WP",
                            ""};
  for (const char* pattern : patterns) {
    for (uint8_t mask : {uint8_t{0}, attr::kAll}) {
      SCOPED_TRACE(::testing::Message() << pattern << " mask " << int{mask});
      EXPECT_EQ(AnyEntry(pattern, mask), FindFirst(pattern, mask).has_value());
    }
  }
  EXPECT_TRUE(AnyEntry("C:\\ANY\\SMALL.WP", 0));
  EXPECT_FALSE(AnyEntry("C:\\ANY\\SUB", 0));
  EXPECT_TRUE(AnyEntry("C:\\ANY\\SUB", attr::kAll));
}

TEST_F(DosDriveTest, LookupsSeeThisProcesssFilesAndAnotherProgramsAtOnce) {
  const fs::path dir = drive_ / "MOMENT";
  fs::create_directories(dir);
  EXPECT_FALSE(FindFirst("C:\\MOMENT\\MINE.WP", attr::kAll));
  EXPECT_FALSE(FindFirst("C:\\MOMENT\\MINE.WP", attr::kAll));
  // What this process creates is found by the next lookup.
  ASSERT_TRUE(CreateFile("C:\\MOMENT\\mine.wp").IsOpen());
  EXPECT_TRUE(FindFirst("C:\\MOMENT\\MINE.WP", attr::kAll));
  EXPECT_TRUE(OpenFile("C:\\MOMENT\\Mine.Wp", OpenMode::kRead).IsOpen());
  Write(dir / "theirs.wp", "x");  // another program's
  EXPECT_TRUE(FindFirst("C:\\MOMENT\\THEIRS.WP", attr::kAll));
}

TEST_F(DosDriveTest, CreateReplacesAFileAnotherProcessMadeInOtherLettersInTheSameTick) {
  // Looked into, then another process makes "-crt1.pf" and leaves the
  // directory's time as it was (a coarse clock's tick, or another machine's
  // drive): creating "-CRT1.PF" must replace that file, not add a second.
  const fs::path out = drive_ / "OUT";
  fs::create_directories(out);
  EXPECT_FALSE(FindFirst("C:\\OUT\\-CRT1.PF", attr::kAll));
  struct stat before {};
  ASSERT_EQ(::stat(out.c_str(), &before), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::ofstream(out / "-crt1.pf") << "old";
    const struct timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
    ::_exit(::utimensat(AT_FDCWD, out.c_str(), times, 0) == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(CreateFile("C:\\OUT\\-CRT1.PF").IsOpen());
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
  EXPECT_EQ(fs::file_size(out / "-crt1.pf"), 0u);
}

TEST_F(DosDriveTest, AFailedOpenOrCreateSaysWhichFileAndWhy) {
  Write(drive_ / "TQUILL" / "KEEP.RO", "kept");
  fs::permissions(drive_ / "TQUILL" / "KEEP.RO", fs::perms::owner_write, fs::perm_options::remove);
  Write(root_ / "outside.wp", "x");
  fs::create_symlink(root_ / "outside.wp", drive_ / "forms" / "OUT.WP");
  struct Case {
    const char* dos;
    bool create;
    OpenMode mode;
    int hostErrno;
    int dosError;
  };
  const Case cases[] = {
      {"C:\\TQUILL\\NONE.DBF", false, OpenMode::kRead, ENOENT, 2},
      {"C:\\NOWHERE\\NONE.DBF", false, OpenMode::kRead, ENOENT, 2},
      {"D:\\NONE.DBF", false, OpenMode::kRead, ENXIO, 15},
      {"C:\\FORMS\\EMPTY", false, OpenMode::kRead, EISDIR, 5},
      {"C:\\TQUILL\\keep.ro", false, OpenMode::kReadWrite, EACCES, 5},
      {"C:\\FORMS\\OUT.WP", false, OpenMode::kReadWrite, EXDEV, 5},
      {"C:\\FORMS\\OUT.WP", false, OpenMode::kReadInside, EXDEV, 5},
      {"C:\\TQUILL\\KEEP.RO", true, OpenMode::kReadWrite, EACCES, 5},
      {"C:\\FORMS\\EMPTY", true, OpenMode::kReadWrite, EISDIR, 5},
      {"C:\\NOWHERE\\NEW.DBF", true, OpenMode::kReadWrite, ENOENT, 2},
      {"D:\\NEW.DBF", true, OpenMode::kReadWrite, ENXIO, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dos);
    const DosFile f = c.create ? CreateFile(c.dos) : OpenFile(c.dos, c.mode);
    ASSERT_FALSE(f.IsOpen());
    EXPECT_FALSE(f.status().ok());
    EXPECT_EQ(f.status().dosName(), c.dos);
    EXPECT_EQ(f.status().hostErrno(), c.hostErrno);
    EXPECT_EQ(f.status().dosError(), c.dosError);
    const char* why = c.hostErrno == ENOENT   ? "no such file or directory"
                      : c.hostErrno == EISDIR ? "is a directory"
                      : c.hostErrno == ENXIO  ? "drive D: has no folder (set TQ_DRIVE_D)"
                      : c.hostErrno == EXDEV  ? "is a link out of drive C:"
                                              : "permission denied";
    EXPECT_EQ(f.status().Message(), DosUpper(c.dos) + ": " + why);
  }
  // An open file, and one read to its end, carry no failure.
  DosFile open = OpenFile("C:\\TQUILL\\keep.ro", OpenMode::kRead);
  char buffer[16];
  EXPECT_EQ(open.Read(buffer, sizeof buffer), 4u);
  EXPECT_TRUE(open.status().ok());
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
  TakeStamp(files(), "FORMS.DBF", before);
  EXPECT_EQ(before.size, 194u);
  EXPECT_EQ(before.time, (16 << 11) | (5 << 5) | 3);
  EXPECT_EQ(before.date, ((2026 - 1980) << 9) | (12 << 5) | 22);

  // The same DOS tick, another nanosecond: still a change.
  times[1].tv_nsec = 200;
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
  FileStamp after;
  TakeStamp(files(), "FORMS.DBF", after);
  EXPECT_EQ(after.time, before.time);
  EXPECT_NE(after, before);

  // A missing file leaves the stamp as it was.
  FileStamp untouched = after;
  TakeStamp(files(), "SIGS.DBF", untouched);
  EXPECT_EQ(untouched, after);
}

TEST_F(DosDriveTest, AFileNoReportToldOfIsFoundBeforeItCountsAsMissing) {
  // A directory looked into is listed; a file system mounted over it then
  // brings a file that no change notification reports, as another machine's
  // file on a network drive.
  const std::optional<bool> found = testing::WithPrivateMounts([&] {
    if (OpenFile("C:\\FORMS\\LEASE.WP", OpenMode::kRead).IsOpen()) return false;
    if (!testing::MountOver((drive_ / "forms").c_str())) return false;
    Write(drive_ / "forms" / "LEASE.WP", "new");
    return OpenFile("C:\\FORMS\\LEASE.WP", OpenMode::kRead).IsOpen() &&
           OpenFile("c:\\forms\\lease.wp", OpenMode::kReadWrite).IsOpen();
  });
  if (!found) GTEST_SKIP() << "mounts cannot be made private here";
  EXPECT_TRUE(*found);
}

}  // namespace
}  // namespace tq

namespace tq {
namespace {

// A folder holds a path only at a separator: /x/c2 is no part of drive /x/c.
TEST(DriveBounds, AFolderHoldsOnlyWhatLiesBelowIt) {
  struct Case {
    const char* path;
    const char* bound;
    bool inside;
  };
  for (const Case& c :
       {Case{"/x/c/f", "/x/c", true}, Case{"/x/c", "/x/c", true}, Case{"/x/c/f", "/x/c/", true},
        Case{"/x/c2/f", "/x/c", false}, Case{"/x/c2", "/x/c", false}, Case{"/x", "/x/c", false},
        Case{"/x/c2/f", "/", true}}) {
    EXPECT_EQ(LiesInside(c.path, c.bound), c.inside) << c.path << " in " << c.bound;
  }
  DriveFolders drives;
  drives.Set('C', "/x/c");
  EXPECT_EQ(drives.FolderHolding("/x/c/f"), "/x/c");
  EXPECT_EQ(drives.FolderHolding("/x/c2/f"), std::nullopt);
  drives.Set('D', "/x/c2");
  EXPECT_EQ(drives.FolderHolding("/x/c2/f"), "/x/c2");
  EXPECT_EQ(drives.FolderHolding("/x/c/f"), "/x/c");
}

}  // namespace
}  // namespace tq
