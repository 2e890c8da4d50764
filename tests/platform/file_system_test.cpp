// What every file system promises, held against the host and the memory one
// alike: a test or a fuzz target on memory then means what it would on disk.
// And fault injection: which operation fails, and the order it writes down.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/dos_file.h"
#include "tests/support/fault_file_system.h"
#include "platform/files/host_file_system.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/temp_folder.h"

namespace tq {
namespace {

namespace fs = std::filesystem;

// Drive C: with C:\TQUILL as the current directory and an empty C:\FORMS.
struct Office {
  virtual ~Office() = default;
  virtual FileSystem& files() = 0;
};

struct HostOffice : Office {
  HostOffice() {
    char pattern[] = "/tmp/tq-contract-XXXXXX";
    root = ::mkdtemp(pattern);
    fs::create_directories(root / "TQUILL");
    fs::create_directories(root / "FORMS");
    DriveFolders drives;
    drives.Set('C', root.string());
    host = std::make_unique<HostFileSystem>(std::move(drives), (root / "TQUILL").string());
  }
  ~HostOffice() override { fs::remove_all(root); }
  FileSystem& files() override { return *host; }
  fs::path root;
  std::unique_ptr<HostFileSystem> host;
};

struct MemoryOffice : Office {
  MemoryOffice() : memory("C:\\TQUILL") { memory.AddDirectory("C:\\FORMS"); }
  FileSystem& files() override { return memory; }
  MemoryFileSystem memory;
};

using MakeOffice = std::function<std::unique_ptr<Office>()>;

class FileSystemContract : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (std::string(GetParam()) == "Host") {
      office_ = std::make_unique<HostOffice>();
    } else {
      office_ = std::make_unique<MemoryOffice>();
    }
  }
  FileSystem& files() { return office_->files(); }
  void Put(std::string_view name, const std::string& bytes) {
    DosFile f = CreateDosFile(files(), name);
    ASSERT_TRUE(f.IsOpen()) << f.status().Message();
    ASSERT_EQ(f.Write(bytes.data(), bytes.size()), bytes.size());
  }
  std::string Get(std::string_view name) {
    DosFile f = OpenDosFile(files(), name, OpenMode::kRead);
    if (!f.IsOpen()) return "<" + f.status().Message() + ">";
    std::string bytes(64, '\0');
    bytes.resize(f.Read(bytes.data(), bytes.size()));
    return bytes;
  }
  std::vector<std::string> Names(std::string_view pattern, uint8_t mask = attr::kAll) {
    Result<std::vector<DirEntry>> found = files().Find(pattern, mask, false);
    std::vector<std::string> names;
    if (!found) return {"<" + found.status().Message() + ">"};
    for (const DirEntry& e : *found) names.push_back(e.name);
    std::sort(names.begin(), names.end());
    return names;
  }

  std::unique_ptr<Office> office_;
};

TEST_P(FileSystemContract, NamesAreOneFileWhateverTheirLettersAndWhereverTheyAreSaid) {
  Put("Courts.Dbf", "one");
  EXPECT_EQ(Get("COURTS.DBF"), "one");
  EXPECT_EQ(Get("C:\\TQUILL\\courts.dbf"), "one");
  EXPECT_EQ(Get("..\\TQUILL\\COURTS.DBF"), "one");
  EXPECT_EQ(Get("\\TQUILL\\COURTS.DBF"), "one");
  Put("C:\\TQUILL\\COURTS.DBF", "two");  // the same file, not a second one
  EXPECT_EQ(Names("*.*", 0), (std::vector<std::string>{"COURTS.DBF"}));
  EXPECT_EQ(Get("courts.dbf"), "two");
}

TEST_P(FileSystemContract, SearchFollowsWildcardsAndTheAttributeMask) {
  for (const char* name : {"C:\\FORMS\\LEASE.WP", "C:\\FORMS\\DEED.WP", "C:\\FORMS\\NOTE"})
    Put(name, "x");
  EXPECT_EQ(Names("C:\\FORMS\\*.WP"), (std::vector<std::string>{"DEED.WP", "LEASE.WP"}));
  EXPECT_EQ(Names("C:\\FORMS\\*", 0), (std::vector<std::string>{"NOTE"}));
  // "." and ".." stand in a directory but not in a drive's root.
  EXPECT_EQ(Names("C:\\FORMS\\*"), (std::vector<std::string>{".", "..", "NOTE"}));
  EXPECT_EQ(Names("C:\\*."), (std::vector<std::string>{"FORMS", "TQUILL"}));
  EXPECT_EQ(Names("C:\\FORMS\\?EED.*"), (std::vector<std::string>{"DEED.WP"}));
  EXPECT_EQ(Names("C:\\NONE.*"), std::vector<std::string>{});
  // A directory is seen only with its bit in the mask.
  EXPECT_EQ(Names("C:\\FORMS", 0), std::vector<std::string>{});
  EXPECT_EQ(Names("C:\\FORMS", attr::kDirectory), (std::vector<std::string>{"FORMS"}));
  // A directory that is not there fails, and says which pattern.
  Result<std::vector<DirEntry>> missing = files().Find("C:\\NOWHERE\\*.*", attr::kAll, false);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.status().hostErrno(), ENOENT);
  EXPECT_EQ(missing.status().dosName(), "C:\\NOWHERE\\*.*");
}

TEST_P(FileSystemContract, AReplacementShowsOnlyAtItsCommitAndNeverInPart) {
  Put("-CRT1.PF", "old");
  {
    Result<std::unique_ptr<PendingFile>> pending = files().Replace("-crt1.pf");
    ASSERT_TRUE(pending);
    ASSERT_TRUE((*pending)->Write("new bytes", 9).ok());
    EXPECT_EQ(Get("-CRT1.PF"), "old");
  }  // dropped without a commit
  EXPECT_EQ(Get("-CRT1.PF"), "old");
  Result<std::unique_ptr<PendingFile>> pending = files().Replace("-crt1.pf");
  ASSERT_TRUE(pending);
  ASSERT_TRUE((*pending)->Write("new bytes", 9).ok());
  ASSERT_TRUE((*pending)->Seek(0).ok());
  ASSERT_TRUE((*pending)->Write("N", 1).ok());
  ASSERT_TRUE((*pending)->Commit().ok());
  EXPECT_EQ(Get("-CRT1.PF"), "New bytes");
  EXPECT_EQ(Names("*.*", 0), (std::vector<std::string>{"-CRT1.PF"}));
}

TEST_P(FileSystemContract, RenameReplacesRemoveDeletesAndLocksExclude) {
  Put("COURTS.DBF", "old");
  Put("COURTS$.DBF", "new");
  ASSERT_TRUE(files().Rename("COURTS$.DBF", "COURTS.DBF").ok());
  EXPECT_EQ(Get("COURTS.DBF"), "new");
  EXPECT_EQ(Names("COURTS*.*", 0), (std::vector<std::string>{"COURTS.DBF"}));
  EXPECT_EQ(files().Rename("GONE.DBF", "COURTS.DBF").hostErrno(), ENOENT);
  ASSERT_TRUE(files().Remove("courts.dbf").ok());
  EXPECT_EQ(files().Remove("COURTS.DBF").hostErrno(), ENOENT);
  {
    Result<std::unique_ptr<FileLock>> lock = files().LockForWriting("COURTS.DBF");
    ASSERT_TRUE(lock);
    EXPECT_EQ(files().LockForWriting("COURTS.DBF").status().hostErrno(), EBUSY);
    EXPECT_EQ(files().Lock("courts.dbf", LockKind::kShared).status().hostErrno(), EBUSY);
  }
  EXPECT_TRUE(files().LockForWriting("COURTS.DBF"));
  {
    // Readers share, and keep a writer out until the last has gone.
    Result<std::unique_ptr<FileLock>> first = files().Lock("COURTS.DBF", LockKind::kShared);
    Result<std::unique_ptr<FileLock>> second = files().Lock("Courts.DBF", LockKind::kShared);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(files().LockForWriting("COURTS.DBF").status().hostErrno(), EBUSY);
    first = Status();
    EXPECT_EQ(files().LockForWriting("COURTS.DBF").status().hostErrno(), EBUSY);
  }
  EXPECT_TRUE(files().LockForWriting("COURTS.DBF"));
}

TEST_P(FileSystemContract, FailuresNameTheFileAndTheReason) {
  struct Case {
    const char* name;
    bool create;
    int hostErrno;
  };
  const Case cases[] = {
      {"MISSING.DBF", false, ENOENT},
      {"C:\\NOWHERE\\NEW.WPM", true, ENOENT},
      {"C:\\FORMS", false, EISDIR},
      {"C:\\FORMS", true, EISDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DosFile f =
        c.create ? CreateDosFile(files(), c.name) : OpenDosFile(files(), c.name, OpenMode::kRead);
    ASSERT_FALSE(f.IsOpen());
    EXPECT_EQ(f.status().dosName(), c.name);
    EXPECT_EQ(f.status().hostErrno(), c.hostErrno);
  }
}

INSTANTIATE_TEST_SUITE_P(Implementations, FileSystemContract, ::testing::Values("Host", "Memory"),
                         [](const auto& info) { return std::string(info.param); });

TEST(HostDrives, AnUnmappedDriveNamesTheVariableToSet) {
  HostFileSystem files{DriveFolders{}};
  DosFile f = OpenDosFile(files, "Q:\\TQUILL\\COURTS.DBF", OpenMode::kRead);
  EXPECT_EQ(f.status().dosError(), 15);
  EXPECT_EQ(f.status().Message(),
            "Q:\\TQUILL\\COURTS.DBF: drive Q: has no folder (set TQ_DRIVE_Q)");
  Result<std::vector<DirEntry>> found = files.Find("Q:\\*.*", attr::kAll, false);
  ASSERT_FALSE(found);
  EXPECT_EQ(found.status().dosError(), 15);
}

TEST(HostDrives, TheMapIsWhatItWasGivenNotTheEnvironmentOfTheMoment) {
  const test::TempFolder scratch("tq-map");
  const fs::path& root = scratch.path();
  fs::create_directories(root / "c");
  fs::create_directories(root / "other");
  DriveFolders drives;
  drives.Set('c', (root / "c").string());
  HostFileSystem files(std::move(drives));
  ::setenv("TQ_DRIVE_C", (root / "other").c_str(), 1);
  ASSERT_TRUE(CreateDosFile(files, "C:\\MADE.WPM").IsOpen());
  ::unsetenv("TQ_DRIVE_C");
  EXPECT_TRUE(fs::exists(root / "c" / "MADE.WPM"));
  EXPECT_FALSE(fs::exists(root / "other" / "MADE.WPM"));
}

TEST(FaultInjection, TheChosenOperationFailsAndEveryOperationIsWrittenDown) {
  for (bool crash : {false, true}) {
    SCOPED_TRACE(crash ? "crash" : "full disk");
    MemoryFileSystem memory("C:\\TQUILL");
    memory.SetFile("COURTS.DBF", "0123456789");
    FaultFileSystem faults(memory, 2, crash);
    DosFile f = OpenDosFile(faults, "COURTS.DBF", OpenMode::kReadWrite);
    ASSERT_TRUE(f.IsOpen());
    EXPECT_EQ(f.Write("ab", 2), 2u);
    EXPECT_EQ(f.Write("cdef", 4), 0u);  // the second: half of it reaches the disk
    EXPECT_EQ(f.status().hostErrno(), ENOSPC);
    EXPECT_EQ(f.status().dosName(), "COURTS.DBF");
    Result<std::unique_ptr<PendingFile>> pending = faults.Replace("-CRT1.PF");
    ASSERT_TRUE(pending);
    EXPECT_EQ((*pending)->Write("x", 1).ok(), !crash);
    EXPECT_EQ((*pending)->Commit().ok(), !crash);
    EXPECT_EQ(*memory.FileBytes("COURTS.DBF"), "abcd456789");
    EXPECT_EQ(memory.FileBytes("-CRT1.PF").has_value(), !crash);
    // After a crash the replacement's write fails, and its commit then
    // never reaches the disk at all.
    const std::vector<std::string> expected =
        crash ? std::vector<std::string>{"write COURTS.DBF", "write COURTS.DBF failed",
                                         "write -CRT1.PF failed"}
              : std::vector<std::string>{"write COURTS.DBF", "write COURTS.DBF failed",
                                         "write -CRT1.PF", "commit -CRT1.PF"};
    EXPECT_EQ(faults.log(), expected);
  }
}

}  // namespace
}  // namespace tq

namespace tq {
namespace {

// A failed sync costs what was written since the last good one, and only in
// that file: a caller that ignores the failure is seen to lose data.
TEST(FaultInjection, AFailedSyncLosesTheFilesUnsyncedWritesOnly) {
  MemoryFileSystem memory("C:\\TQUILL");
  memory.SetFile("COURTS.DBF", "0123456789");
  memory.SetFile("FORMS.DBF", "forms");
  FaultFileSystem faults(memory, 6, false);  // the second sync of COURTS.DBF
  Result<std::unique_ptr<File>> courts = faults.Open("COURTS.DBF", OpenMode::kReadWrite);
  Result<std::unique_ptr<File>> forms = faults.Open("FORMS.DBF", OpenMode::kReadWrite);
  ASSERT_TRUE(courts && forms);
  ASSERT_TRUE((*courts)->WriteAt(0, "ab", 2));       // 1
  ASSERT_TRUE((*courts)->Sync());                    // 2: "ab" is durable
  ASSERT_TRUE((*courts)->WriteAt(8, "XYZW", 4));     // 3: grows the file
  ASSERT_TRUE((*courts)->Truncate(9));               // 4
  ASSERT_TRUE((*forms)->WriteAt(0, "F", 1));         // 5: another file
  EXPECT_EQ((*courts)->Sync().hostErrno(), ENOSPC);  // 6
  EXPECT_EQ(*memory.FileBytes("COURTS.DBF"), "ab23456789");
  EXPECT_EQ(*memory.FileBytes("FORMS.DBF"), "Forms");
  // What follows is kept by a good sync as usual.
  ASSERT_TRUE((*courts)->WriteAt(9, "!", 1));
  ASSERT_TRUE((*courts)->Sync());
  EXPECT_EQ(*memory.FileBytes("COURTS.DBF"), "ab2345678!");
}

}  // namespace
}  // namespace tq
