// Template copy, append position, existence and path validation on a
// temporary folder mapped as drive C: (and an empty one as drive D:).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "edit_harness.h"
#include "platform/files/host_file_system.h"
#include "textui/fileops.h"

namespace tq {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// Gives each test its own host folder, with subfolders serving as drives C: and D:, and a session
// that runs on them with the in-memory console. Tests call the file functions with DOS paths, then
// check the result through host paths and the messages collected in shownMessages.
class FileOpsTest : public testing::Test {
 protected:
  FileOpsTest()
      : root_(fs::temp_directory_path() /
              ("tq_fileops_" + std::to_string(getpid()) + "_" + TestName())) {
    // Clears what an interrupted run with the same process id may have left, so the drives start
    // with known contents.
    fs::remove_all(root_);
    fs::create_directories(C());
    fs::create_directories(root_ / "d");
    files.drives().Set('C', C().string());
    files.drives().Set('D', (root_ / "d").string());
    fs::create_directories(C() / "WP51");
    fs::create_directories(C() / "EMPTY");
    Write(C() / "WP51" / "WP.EXE", "program");
    // The box reads the closing key; any unexpected box runs out of keys.
    console.OnKeyRead([this](const MemoryConsole& c) {
      shownMessages.push_back(c.RowText(6).substr(11, 59));
      shownMessages.back().erase(shownMessages.back().find_last_not_of(' ') + 1);
    });
  }
  ~FileOpsTest() override { fs::remove_all(root_); }

  // A parameterised test's name holds a '/', which would leave a folder
  // behind for every run.
  static std::string TestName() {
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
  }

  fs::path C() const { return root_ / "c"; }
  static void Write(const fs::path& p, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // caller goes on. An existing file is truncated.
    std::ofstream(p, std::ios::binary) << bytes;
  }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    // A file that cannot be opened also reads as an empty string.
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Queues the one key that closes a message box, so it must be called before the code that shows
  // the box.
  void ExpectBox() { console.AddKeys(K(key::kF7)); }

  fs::path root_;
  // Members are built in declaration order, and session takes console and files, so both must stay
  // above it.
  HostFileSystem files{DriveFolders{}};
  MemoryConsole console;
  Session session{console, false, files};
  std::vector<std::string> shownMessages;
};

class CopyFileSizeTest : public FileOpsTest, public testing::WithParamInterface<size_t> {};

TEST_P(CopyFileSizeTest, CopiesByteForByte) {
  std::string content;
  // 37 is odd, so any 256 consecutive bytes are all different: 0, 37, 74, and at i = 7, 259 % 256
  // = 3. Zero bytes and line ends are among them, so a copy that stops at or translates them
  // fails.
  for (size_t i = 0; i < GetParam(); ++i) content.push_back(static_cast<char>(i * 37 % 256));
  Write(C() / "REPORT.FMT", content);
  ASSERT_TRUE(CopyFile(session, "C:\\Report.FMT", "C:\\TqForms.RPT"));
  EXPECT_EQ(Read(C() / "TQFORMS.RPT"), content);
  EXPECT_TRUE(shownMessages.empty());
}

INSTANTIATE_TEST_SUITE_P(Sizes, CopyFileSizeTest, testing::Values(0, 1, 255, 256, 257, 1000));

TEST_F(FileOpsTest, CopyReplacesALongerDestination) {
  Write(C() / "PLEAD51.FMT", "new");
  // The old file is 597 bytes longer than the new one; without truncation, that many 'o' would
  // remain after "new".
  Write(C() / "-start.pf", std::string(600, 'o'));
  ASSERT_TRUE(CopyFile(session, "C:\\Plead51.FMT", "C:\\-START.PF"));
  EXPECT_EQ(Read(C() / "-start.pf"), "new");
  EXPECT_FALSE(fs::exists(C() / "-START.PF"));  // the existing spelling is reused
}

TEST_F(FileOpsTest, CopyWithMissingSourceShowsMessageAndCreatesNothing) {
  ExpectBox();
  EXPECT_FALSE(CopyFile(session, "C:\\Report.FMT", "C:\\TqForms.RPT"));
  EXPECT_EQ(shownMessages, std::vector<std::string>{"Could not find source to copy."});
  EXPECT_FALSE(fs::exists(C() / "TQFORMS.RPT"));
  // The queued key is gone, so the box did wait for it.
  EXPECT_EQ(console.KeysLeft(), 0u);
}

TEST_F(FileOpsTest, CopyToUncreatableDestinationShowsMessage) {
  Write(C() / "REPORT.FMT", "template");
  Write(C() / "LOCKED.RPT", "keep");
  fs::permissions(C() / "LOCKED.RPT", fs::perms::owner_write, fs::perm_options::remove);
  // Three causes share one message: a missing folder, a read-only file and a drive letter the
  // fixture does not map.
  for (const char* destination : {"C:\\NODIR\\TQFORMS.RPT", "C:\\LOCKED.RPT", "Q:\\TQFORMS.RPT"}) {
    ExpectBox();
    EXPECT_FALSE(CopyFile(session, "C:\\REPORT.FMT", destination)) << destination;
  }
  EXPECT_EQ(shownMessages, std::vector<std::string>(3, "Could not create dest file to copy"));
  EXPECT_EQ(Read(C() / "LOCKED.RPT"), "keep");
  EXPECT_FALSE(fs::exists(C() / "NODIR"));
}

TEST_F(FileOpsTest, SeekToEndAppends) {
  Write(C() / "-START.PF", "head");
  DosFile file = OpenDosFile(files, "C:\\-START.PF", OpenMode::kReadWrite);
  ASSERT_TRUE(file.IsOpen());
  // Both words are four bytes long, so writing from the start of the file would leave just "tail".
  SeekToEnd(file);
  file.Write("tail", 4);
  file.Close();
  EXPECT_EQ(Read(C() / "-START.PF"), "headtail");
}

TEST_F(FileOpsTest, FileExistsForFilesDirectoriesAndWildcards) {
  EXPECT_TRUE(FileExists(files, "C:\\WP51\\WP.EXE"));
  EXPECT_TRUE(FileExists(files, "c:\\wp51\\wp.exe"));
  EXPECT_TRUE(FileExists(files, "C:\\WP51"));
  EXPECT_TRUE(FileExists(files, "C:\\EMPTY"));
  EXPECT_TRUE(FileExists(files, "C:\\WP51\\*.EXE"));
  EXPECT_TRUE(FileExists(files, "C:\\W?51"));
  EXPECT_FALSE(FileExists(files, "C:\\WP51\\*.ZZZ"));
  EXPECT_FALSE(FileExists(files, "C:\\NOPE.TXT"));
  // D: is an empty root, so even *.* finds nothing there.
  EXPECT_FALSE(FileExists(files, "D:\\*.*"));
  EXPECT_TRUE(shownMessages.empty());
}

struct PathCase {
  const char* name;
  std::string path;
  bool valid;
  // Expected field text after the call, for refused paths too: "C:\FORMS" is left as "C:\FORMS\".
  std::string after;
};

// Lets GoogleTest print a case by its name in failure output.
std::ostream& operator<<(std::ostream& os, const PathCase& c) {
  return os << c.name;
}

class ValidatePathTest : public FileOpsTest, public testing::WithParamInterface<PathCase> {};

TEST_P(ValidatePathTest, AcceptsExistingDirectoriesAndCompletesThem) {
  const PathCase& c = GetParam();
  std::array<char, 46> field{};  // a 45-byte path and a guard byte
  field[45] = '#';
  SetText(std::span<char>(field.data(), 45), c.path);
  if (!c.valid) ExpectBox();
  EXPECT_EQ(ValidatePath(session, std::span<char>(field.data(), 45)), c.valid);
  EXPECT_EQ(TextView(std::span<const char>(field.data(), 45)), c.after);
  EXPECT_EQ(field[45], '#');
  if (c.valid) {
    EXPECT_TRUE(shownMessages.empty());
  } else {
    EXPECT_EQ(shownMessages,
              std::vector<std::string>{"No such path. Must enter valid path or blank path."});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ValidatePathTest,
    testing::Values(PathCase{"empty", "", true, ""},
                    PathCase{"directory_gets_backslash", "C:\\WP51", true, "C:\\WP51\\"},
                    PathCase{"any_case", "c:\\wp51", true, "c:\\wp51\\"},
                    PathCase{"trailing_backslash_kept", "C:\\WP51\\", true, "C:\\WP51\\"},
                    PathCase{"empty_subdirectory_by_its_dot", "C:\\EMPTY", true, "C:\\EMPTY\\"},
                    PathCase{"drive_root_with_entries", "C:\\", true, "C:\\"},
                    PathCase{"file_is_not_a_path", "C:\\WP51\\WP.EXE", false, "C:\\WP51\\WP.EXE\\"},
                    PathCase{"missing_directory", "C:\\FORMS", false, "C:\\FORMS\\"},
                    PathCase{"empty_drive_root", "D:\\", false, "D:\\"},
                    PathCase{"unmapped_drive", "Q:\\WP51", false, "Q:\\WP51\\"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileOpsTest, ValidatePathOnFullFieldAddsNoBackslash) {
  // 45 characters with no NUL: the search runs on the path as it is, so the
  // directory whose name starts the last component is found.
  const std::string dirs = "AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD";
  // The lengths add up to the full field: 3 for the drive, 35 for the four names and their
  // separators, 7 for the last part, 45 in all.
  fs::create_directories(C() / "AAAAAAAA" / "BBBBBBBB" / "CCCCCCCC" / "DDDDDDDD" / "EEEEEE");
  const std::string path = "C:\\" + dirs + "\\EEEEEE";
  ASSERT_EQ(path.size(), 45u);
  std::array<char, 46> field{};
  std::copy(path.begin(), path.end(), field.begin());
  field[45] = '#';
  EXPECT_TRUE(ValidatePath(session, std::span<char>(field.data(), 45)));
  EXPECT_EQ(std::string(field.data(), 46), path + "#");
  // One character shorter: the backslash still fits, with no room for a NUL.
  fs::create_directories(C() / "AAAAAAAA" / "BBBBBBBB" / "CCCCCCCC" / "DDDDDDDD" / "EEEEE");
  const std::string shorter = "C:\\" + dirs + "\\EEEEE";
  // Without clearing, the last 'E' of the longer path would stay in byte 44 and the field would
  // still hold that path.
  field.fill('\0');
  std::copy(shorter.begin(), shorter.end(), field.begin());
  field[45] = '#';
  EXPECT_TRUE(ValidatePath(session, std::span<char>(field.data(), 45)));
  // The 44 characters and the added backslash fill all 45 bytes, so the guard follows directly.
  // The explicit length of 46 is needed as no NUL ends the text.
  EXPECT_EQ(std::string(field.data(), 46), shorter + "\\#");
  EXPECT_TRUE(shownMessages.empty());
}

}  // namespace
}  // namespace tq
