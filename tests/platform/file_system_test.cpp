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
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/files/dos_file.h"
#include "platform/files/host_file_system.h"
#include "tests/support/fault_file_system.h"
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
    ASSERT_EQ(pending.ok(), !crash);
    if (pending) {
      EXPECT_TRUE((*pending)->Write("x", 1).ok());
      EXPECT_TRUE((*pending)->Commit().ok());
    }
    EXPECT_EQ(*memory.FileBytes("COURTS.DBF"), "abcd456789");
    EXPECT_EQ(memory.FileBytes("-CRT1.PF").has_value(), !crash);
    // After a crash not even the replacement's temporary is made; otherwise
    // each of its steps is an operation of its own.
    const std::vector<std::string> expected =
        crash ? std::vector<std::string>{"write COURTS.DBF", "write COURTS.DBF failed",
                                         "create -CRT1.PF failed"}
              : std::vector<std::string>{"write COURTS.DBF",       "write COURTS.DBF failed",
                                         "create -CRT1.PF",        "write -CRT1.PF",
                                         "sync -CRT1.PF",          "rename -CRT1.PF",
                                         "sync directory -CRT1.PF"};
    EXPECT_EQ(faults.log(), expected);
  }
}

}  // namespace
}  // namespace tq

namespace tq {
namespace {

// A failed sync costs what was written since the last good one, and only in
// that file: a caller that ignores the failure is seen to lose data.
// A read that fails part-way gives no file at all, never the part before
// the failure taken for the whole; a missing file is told from one that
// cannot be read.
TEST(FaultInjection, AWholeFileReadFailingPartWayGivesNothing) {
  MemoryFileSystem disk("C:\\TQUILL");
  disk.SetFile("BIG.WPM", std::string(200000, 'x'));
  FaultFileSystem faulty(disk, 0, false);
  faulty.FailReadsFrom(2);
  EXPECT_EQ(ReadWholeDosFile(faulty, "BIG.WPM"), std::nullopt);
  const Result<std::optional<std::string>> big = ReadDosFileIfThere(faulty, "BIG.WPM");
  ASSERT_FALSE(big);
  EXPECT_EQ(big.status().kind(), StatusKind::kIO);
  const Result<std::optional<std::string>> none = ReadDosFileIfThere(faulty, "NONE.WPM");
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, std::nullopt);
  faulty.FailReadsFrom(0);
  EXPECT_EQ(ReadWholeDosFile(faulty, "BIG.WPM").value_or("").size(), 200000u);
}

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

namespace tq {
namespace {

// The power-cut model: what survives is what was synced, the data of a file
// as of its last sync and, in the strict mode, a folder's entries as of the
// folder's last sync. Each case runs some steps on a disk that holds OLD.TXT
// ("old") in C:\TQUILL, then cuts the power.
struct CutCase {
  const char* name;
  CutMode mode;
  std::function<void(FileSystem&)> steps;
  std::optional<std::string> oldTxt;  // what OLD.TXT holds after the cut
  std::optional<std::string> newTxt;  // and NEW.TXT
};

void WriteNew(FileSystem& files, const std::string& bytes, bool sync) {
  Result<std::unique_ptr<File>> f = files.Create("NEW.TXT");
  ASSERT_TRUE(f);
  ASSERT_TRUE((*f)->WriteAt(0, bytes.data(), bytes.size()));
  if (sync) {
    ASSERT_TRUE((*f)->Sync());
  }
}

void Overwrite(FileSystem& files, bool sync) {
  Result<std::unique_ptr<File>> f = files.Open("OLD.TXT", OpenMode::kReadWrite);
  ASSERT_TRUE(f);
  ASSERT_TRUE((*f)->WriteAt(0, "NEW", 3));
  if (sync) {
    ASSERT_TRUE((*f)->Sync());
  }
}

void ReplaceOld(FileSystem& files, int steps) {
  Result<std::unique_ptr<PendingFile>> p = files.Replace("OLD.TXT");
  ASSERT_TRUE(p);
  ASSERT_TRUE((*p)->Write("replaced", 8));
  const Status synced = steps >= 1 ? (*p)->SyncData() : Status();
  const Status renamed = steps >= 2 ? (*p)->Rename() : Status();
  const Status folder = steps >= 3 ? (*p)->SyncFolder() : Status();
  EXPECT_TRUE(synced && renamed && folder);
}

const CutCase kCutCases[] = {
    {"unsynced write lost", CutMode::kStrict, [](FileSystem& f) { Overwrite(f, false); }, "old",
     std::nullopt},
    {"synced write kept", CutMode::kStrict, [](FileSystem& f) { Overwrite(f, true); }, "NEW",
     std::nullopt},
    {"new file without its folder's sync is gone", CutMode::kStrict,
     [](FileSystem& f) { WriteNew(f, "new", true); }, "old", std::nullopt},
    {"new file with its folder synced stays", CutMode::kStrict,
     [](FileSystem& f) {
       WriteNew(f, "new", true);
       ASSERT_TRUE(f.SyncDirectory("NEW.TXT"));
     },
     "old", "new"},
    {"a synced name without synced data is empty", CutMode::kStrict,
     [](FileSystem& f) {
       WriteNew(f, "new", false);
       ASSERT_TRUE(f.SyncDirectory("NEW.TXT"));
     },
     "old", ""},
    {"names kept: a new name stays, its unsynced data does not", CutMode::kNamesKept,
     [](FileSystem& f) { WriteNew(f, "new", false); }, "old", ""},
    {"a rename without the folder's sync is undone", CutMode::kStrict,
     [](FileSystem& f) { ASSERT_TRUE(f.RenameNoSync("OLD.TXT", "NEW.TXT")); }, "old", std::nullopt},
    {"a durable rename stays", CutMode::kStrict,
     [](FileSystem& f) { ASSERT_TRUE(f.Rename("OLD.TXT", "NEW.TXT")); }, std::nullopt, "old"},
    {"a remove without the folder's sync is undone", CutMode::kStrict,
     [](FileSystem& f) { ASSERT_TRUE(f.Remove("OLD.TXT")); }, "old", std::nullopt},
    {"a remove with the folder synced stays", CutMode::kStrict,
     [](FileSystem& f) {
       ASSERT_TRUE(f.Remove("OLD.TXT"));
       ASSERT_TRUE(f.SyncDirectory("OLD.TXT"));
     },
     std::nullopt, std::nullopt},
    {"a truncation without a sync is undone", CutMode::kStrict,
     [](FileSystem& f) { ASSERT_TRUE(f.Create("OLD.TXT")); }, "old", std::nullopt},
    {"a replacement written only", CutMode::kStrict, [](FileSystem& f) { ReplaceOld(f, 0); }, "old",
     std::nullopt},
    {"a replacement renamed, its folder not synced", CutMode::kStrict,
     [](FileSystem& f) { ReplaceOld(f, 2); }, "old", std::nullopt},
    {"a replacement through all its steps", CutMode::kStrict,
     [](FileSystem& f) { ReplaceOld(f, 3); }, "replaced", std::nullopt},
    {"names kept: a replacement renamed is whole", CutMode::kNamesKept,
     [](FileSystem& f) { ReplaceOld(f, 2); }, "replaced", std::nullopt},
    {"a file in a folder whose entry was not synced is gone", CutMode::kStrict,
     [](FileSystem& f) {
       ASSERT_TRUE(f.MakeDirectory("SUB"));
       Result<std::unique_ptr<File>> in = f.Create("SUB\\NEW.TXT");
       ASSERT_TRUE(in);
       ASSERT_TRUE((*in)->Sync());
       ASSERT_TRUE(f.SyncDirectory("SUB\\NEW.TXT"));
       // Its folder's own entry, in C:\TQUILL, never was.
     },
     "old", std::nullopt},
};

TEST(PowerCut, OnlyWhatWasSyncedSurvives) {
  for (const CutCase& c : kCutCases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem disk("C:\\TQUILL");
    disk.SetFile("OLD.TXT", "old");
    c.steps(disk);
    disk.PowerCut(c.mode);
    EXPECT_EQ(disk.FileBytes("OLD.TXT"), c.oldTxt);
    EXPECT_EQ(disk.FileBytes("NEW.TXT"), c.newTxt);
    EXPECT_EQ(disk.FileBytes("SUB\\NEW.TXT"), std::nullopt);
  }
}

// Out of order, each page written since the last sync reaches the disk or
// not on its own, and what was synced always stays: over enough cuts, every
// mixture of old and new pages shows up, and nothing else does.
TEST(PowerCut, OutOfOrderEachUnsyncedPageStaysOrGoesOnItsOwn) {
  const std::string old(3 * 4096, 'o');
  std::set<std::string> seen;
  for (uint64_t seed = 0; seed < 64; ++seed) {
    MemoryFileSystem disk("C:\\TQUILL");
    disk.SetFile("OLD.TXT", old);
    {
      Result<std::unique_ptr<File>> f = disk.Open("OLD.TXT", OpenMode::kReadWrite);
      ASSERT_TRUE(f);
      ASSERT_TRUE((*f)->WriteAt(0, "S", 1));
      ASSERT_TRUE((*f)->Sync());
      // One write over all three pages and past the end, then a page more.
      const std::string news(3 * 4096, 'n');
      ASSERT_TRUE((*f)->WriteAt(4096, news.data(), news.size()));
    }
    disk.PowerCut(CutMode::kOutOfOrder, seed);
    const std::optional<std::string> after = disk.FileBytes("OLD.TXT");
    ASSERT_TRUE(after);
    ASSERT_GE(after->size(), old.size());
    EXPECT_EQ(after->front(), 'S') << "a synced write was lost";
    std::string pages;
    for (size_t page = 1; page * 4096 < after->size(); ++page) {
      const char c = (*after)[page * 4096];
      EXPECT_EQ(after->substr(page * 4096, 4096), std::string(4096, c)) << "a page torn inside";
      pages += c;
    }
    seen.insert(pages);
  }
  // Pages 1 and 2 old or new, page 3 new or not there (a hole left below it
  // reads as zeros only where a later page came through).
  for (const char* mixture : {"oo", "on", "no", "nn", "oon", "onn", "non", "nnn"})
    EXPECT_TRUE(seen.contains(mixture)) << mixture;
  EXPECT_EQ(seen.size(), 8u);
}

// A replacement's temporary is no DOS file; one that survives a cut is
// removed by the next replacement in its folder, and a rename over a file
// in use elsewhere keeps it.
TEST(PowerCut, TemporariesAreHiddenAndTheNextReplacementClearsLeftovers) {
  MemoryFileSystem disk("C:\\TQUILL");
  disk.SetFile("OLD.TXT", "old");
  ReplaceOld(disk, 1);
  {
    Result<std::unique_ptr<PendingFile>> p = disk.Replace("OLD.TXT");
    ASSERT_TRUE(p);
    ASSERT_TRUE((*p)->Write("x", 1));
    ASSERT_TRUE((*p)->SyncData());
    ASSERT_TRUE(disk.SyncDirectory("OLD.TXT"));  // the temporary's name is durable
  }
  disk.PowerCut();  // the abandoned temporary's removal had not reached the disk
  EXPECT_EQ(disk.FileNames().size(), 2u);  // OLD.TXT and the leftover
  Result<std::vector<DirEntry>> listed = disk.Find("*.*", attr::kReadOnly, false);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(listed->front().name, "OLD.TXT");

  disk.SetInUse("OLD.TXT", true);
  {
    Result<std::unique_ptr<PendingFile>> p = disk.Replace("OLD.TXT");
    ASSERT_TRUE(p);
    EXPECT_EQ(disk.FileNames().size(), 2u);  // the leftover went, this one came
    ASSERT_TRUE((*p)->Write("y", 1));
    const Status renamed = (*p)->Rename();
    EXPECT_EQ(renamed.hostErrno(), EACCES);
    EXPECT_EQ(renamed.Message(),
              "OLD.TXT: is in use by another program or machine; it was left as it was");
  }
  EXPECT_EQ(disk.FileBytes("OLD.TXT"), "old");
  EXPECT_EQ(disk.FileNames().size(), 2u) << "the temporary of the failed rename stays";
}

// Reads fail from the chosen one on, also where the base reads from any
// thread, and a file whose reads fail is not mapped either.
TEST(FaultInjection, ReadsFailFromTheChosenOneOn) {
  MemoryFileSystem memory("C:\\TQUILL");
  memory.SetFile("COURTS.DBF", "0123456789");
  FaultFileSystem faults(memory, 0, false);
  faults.FailReadsFrom(2, EIO);
  Result<std::unique_ptr<File>> f = faults.Open("COURTS.DBF", OpenMode::kRead);
  ASSERT_TRUE(f);
  char buffer[4];
  EXPECT_EQ((*f)->ReadAt(0, buffer, 4).value_or(0), 4u);
  const Result<size_t> failed = (*f)->ReadAt(0, buffer, 4);
  EXPECT_EQ(failed.status().hostErrno(), EIO);
  EXPECT_FALSE((*f)->ReadAt(4, buffer, 4));
  EXPECT_EQ((*f)->View(), nullptr);
  EXPECT_FALSE((*f)->ReadsFromAnyThread());  // as memory's own files
}

TEST(FaultInjection, AFileOfTheHostStillReadsFromAnyThread) {
  HostOffice office;
  {
    DosFile made = CreateDosFile(office.files(), "COURTS.DBF");
    ASSERT_EQ(made.Write("0123", 4), 4u);
  }
  FaultFileSystem faults(office.files(), 0, false);
  Result<std::unique_ptr<File>> f = faults.Open("COURTS.DBF", OpenMode::kRead);
  ASSERT_TRUE(f) << f.error();
  EXPECT_TRUE((*f)->ReadsFromAnyThread());
}

}  // namespace
}  // namespace tq
