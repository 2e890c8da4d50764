/*
 * Checks how eleven paths of 45 bytes each travel between the 495-byte Tquill.CFG, the record in
 * memory, the working paths and the path screen. Most tests put a chosen file into a temporary
 * office, run a load on scripted keys, then compare the record, the file on disk, the captured
 * screens and the number of launcher writes. The record holds the defaults before the load, so
 * whatever a file does not supply keeps its default. Path k, counted from 0, occupies bytes 45k to
 * 45k+44 and ends at its first NUL or, without one, at the end of its field; the offsets in the
 * tests follow from this.
 */
#include "frontend/load_configuration.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <random>
#include <string>
#include <vector>

#include "platform/console/memory_console.h"
#include "temp_office.h"
#include "textui/text.h"

namespace tq {
namespace {

using testing::TempOffice;

// Gives the text up to the terminator, or all 45 characters of a full field, so comparisons ignore
// leftover bytes after a NUL.
std::string PathOf(const PathText& path) {
  return std::string(TextView(path));
}

// Loads the configuration on a memory console with the given keys; notes how
// often the launcher macros were written and what the path screen showed.
class ConfigurationTest : public ::testing::Test {
 protected:
  void SetUp() override { SetDefaultPaths(record); }

  ConfigurationOutcome Load(bool configure, std::vector<KeyRecord> keys = {}) {
    console.AddKeys(keys);
    // The rows are copied at each key read, so screens has one entry per key the load asked for,
    // and an empty list means it never waited for the user.
    console.OnKeyRead([this](const MemoryConsole& c) {
      screens.push_back({});
      for (int row = 0; row < kScreenRows; ++row) screens.back().push_back(c.RowText(row));
    });
    Session session(console, false, office.files());
    // The callback counts launcher writes and keeps the product path it was given, which shows
    // whether the load reached that step and with which path.
    return LoadConfiguration(session, record, paths, configure, [this](const WorkingPaths& p) {
      ++launcherWrites;
      launcherProductPath = PathOf(p.productPath);
    });
  }

  TempOffice office;
  MemoryConsole console;
  ConfigurationRecord record;
  WorkingPaths paths;
  int launcherWrites = 0;
  std::string launcherProductPath;
  std::vector<std::vector<std::string>> screens;
};

TEST_F(ConfigurationTest, DefaultsAreTheOfficePaths) {
  EXPECT_EQ(PathOf(record.WpMacroPath()), "C:\\TQUILL\\");
  EXPECT_EQ(PathOf(record.ProductPath()), "C:\\TQUILL\\");
  EXPECT_EQ(PathOf(record.UserFormPath(1)), "C:\\FORMS\\");
  for (int k = 2; k <= 9; ++k) EXPECT_EQ(PathOf(record.UserFormPath(k)), "") << k;
}

TEST_F(ConfigurationTest, NoFileShowsTheScreenWithDefaultsAndSaves495Bytes) {
  EXPECT_EQ(Load(false, MemoryConsole::Keys({key::kF7})), ConfigurationOutcome::kLoaded);
  ASSERT_EQ(screens.size(), 1u);
  const std::vector<std::string>& screen = screens[0];
  EXPECT_EQ(screen[2].substr(28, 10), "C:\\TQUILL\\");
  EXPECT_EQ(screen[4].substr(28, 10), "C:\\TQUILL\\");
  EXPECT_EQ(screen[6].substr(28, 9), "C:\\FORMS\\");
  // Paths are shown on every second row from row 2, starting at column 28. Rows 8 to 22 hold user
  // form paths 2 to 9, which are empty by default and so show 45 blanks.
  for (int k = 4; k <= 11; ++k) EXPECT_EQ(screen[2 * k].substr(28, 45), std::string(45, ' '));

  const std::string file = TempOffice::Read(office.Host("Tquill.CFG"));
  ASSERT_EQ(file.size(), 495u);
  // The explicit length keeps the NUL in the expected string: ten characters of path plus the
  // terminator. Without it the literal would stop at the NUL and the terminator would go
  // unchecked.
  EXPECT_EQ(file.substr(0, 11), std::string("C:\\TQUILL\\\0", 11));
  EXPECT_EQ(file.substr(45, 11), std::string("C:\\TQUILL\\\0", 11));
  EXPECT_EQ(file.substr(90, 10), std::string("C:\\FORMS\\\0", 10));
  // Nothing but NUL after each path's end.
  for (size_t i = 0; i < file.size(); ++i) {
    // Byte 95 is field 2, position 5, inside the nine characters of the forms path; byte 99 is
    // position 9 there and must already be NUL. Fields 3 to 10 have length 0, so all their bytes
    // are checked.
    const size_t field = i / 45, at = i % 45;
    const size_t length = field < 2 ? 10 : field == 2 ? 9 : 0;
    if (at >= length) {
      EXPECT_EQ(file[i], '\0') << "byte " << i;
    }
  }
  EXPECT_EQ(launcherWrites, 1);
  EXPECT_EQ(launcherProductPath, "C:\\TQUILL\\");
  EXPECT_EQ(PathOf(paths.wpMacroPath), "C:\\TQUILL\\");
  EXPECT_EQ(PathOf(paths.currentFormPath), "C:\\FORMS\\");
}

TEST_F(ConfigurationTest, AShortFileReplacesOnlyItsLeadingBytes) {
  // A hundred bytes cover fields 0 and 1 and just the first ten bytes of field 2. The last of them
  // replaces the default's NUL, so that path now ends at byte 10 of its field, which still comes
  // from the defaults.
  std::string bytes(100, '\0');
  bytes.replace(0, 7, "D:\\WP5\\");
  bytes.replace(45, 7, "E:\\TQ1\\");
  bytes.replace(90, 10, "C:\\FORMSXY");  // overwrites the default's NUL at byte 9
  TempOffice::Write("Tquill.CFG", bytes);
  EXPECT_EQ(Load(false), ConfigurationOutcome::kLoaded);
  EXPECT_TRUE(screens.empty());
  EXPECT_EQ(PathOf(record.WpMacroPath()), "D:\\WP5\\");
  EXPECT_EQ(PathOf(record.ProductPath()), "E:\\TQ1\\");
  EXPECT_EQ(PathOf(record.UserFormPath(1)), "C:\\FORMSXY");
  EXPECT_EQ(PathOf(paths.currentFormPath), "C:\\FORMSXY");
  EXPECT_EQ(launcherWrites, 0);
  EXPECT_EQ(TempOffice::Read(office.Host("Tquill.CFG")),
            bytes);  // never written back without the screen
}

TEST_F(ConfigurationTest, AHugeFileIsReadOnlyAsFarAsTheRecord) {
  std::string bytes(10 * 1024 * 1024, 'A');
  // A NUL at position 3 of each field cuts its run of A's to three letters; without it each path
  // would be 45 long.
  for (size_t k = 0; k < 11; ++k) bytes[k * 45 + 3] = '\0';
  TempOffice::Write("Tquill.CFG", bytes);
  EXPECT_EQ(Load(false), ConfigurationOutcome::kLoaded);
  for (size_t k = 0; k < 11; ++k) EXPECT_EQ(PathOf(record.paths[k]), "AAA") << k;
  // The size on disk is unchanged, so loading did not cut the file down to the record's length.
  EXPECT_EQ(std::filesystem::file_size(office.Host("Tquill.CFG")), bytes.size());
}

TEST_F(ConfigurationTest, AFullFieldHasNoTerminator) {
  std::string bytes(495, '\0');
  // The P's fill bytes 45 to 89 and leave no room for a NUL, so the path's length can only come
  // from the field's width.
  bytes.replace(45, 45, std::string(45, 'P'));
  TempOffice::Write("Tquill.CFG", bytes);
  EXPECT_EQ(Load(false), ConfigurationOutcome::kLoaded);
  EXPECT_EQ(PathOf(record.ProductPath()), std::string(45, 'P'));
  EXPECT_EQ(PathOf(paths.productPath), std::string(45, 'P'));
  EXPECT_EQ(PathOf(record.WpMacroPath()), "");
  EXPECT_EQ(PathOf(paths.currentFormPath), "");  // forms looked for in the product directory
}

TEST_F(ConfigurationTest, RandomBytesAreTakenAsTheyAre) {
  // A fixed seed repeats the same files on each run. Lengths range from 0 to 1199, so files can be
  // shorter or longer than the record.
  std::mt19937 random(1234);
  for (int round = 0; round < 50; ++round) {
    std::string bytes(random() % 1200, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    TempOffice::Write("Tquill.CFG", bytes);
    SetDefaultPaths(record);
    ASSERT_EQ(Load(false), ConfigurationOutcome::kLoaded);
    // Only bytes that fit the record are compared: byte 100 of the file belongs at position 10 of
    // path 2, and anything from byte 495 on has no place.
    for (size_t i = 0; i < std::min<size_t>(bytes.size(), 495); ++i) {
      ASSERT_EQ(record.paths[i / 45][i % 45], bytes[i]) << "byte " << i;
    }
    // Saving keeps each path and clears what follows its end.
    const auto encoded = EncodeConfiguration(record);
    ConfigurationRecord again;
    DecodeConfiguration(encoded, again);
    // Compared as text, not byte by byte, because encoding clears the random bytes that followed a
    // terminator.
    for (size_t k = 0; k < 11; ++k) ASSERT_EQ(PathOf(again.paths[k]), PathOf(record.paths[k]));
  }
}

TEST_F(ConfigurationTest, ASaveThatCannotBeWrittenWhollyKeepsTheOldFile) {
  SetDefaultPaths(record);
  ASSERT_TRUE(SaveConfigurationFile(office.files(), record));
  const std::string old = TempOffice::Read(office.Host("Tquill.CFG"));
  ASSERT_EQ(old.size(), kConfigurationSize);
  // A file size limit below the file's 495 bytes stands in for a full disk;
  // it is set in a child so the test process keeps its own limits.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // SIGXFSZ would by default kill the child at the limit; ignored, it lets the write past byte 100
  // fail with an error the save can report. The child leaves through _exit, which skips exit
  // handlers and does not flush stdio buffers copied from the parent.
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 100;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // Changed in the child's copy of memory only; a path unlike the saved one would show if the
    // old file were replaced.
    SetText(record.ProductPath(), "D:\\OTHER\\");
    ::_exit(SaveConfigurationFile(office.files(), record) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Exit code 1 means the save returned failure; a child killed by a signal would not pass
  // WIFEXITED.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "the failed save is said";
  EXPECT_EQ(TempOffice::Read(office.Host("Tquill.CFG")), old);
}

// A read-only Tquill.CFG is the office's configuration all the same: it is
// read, and only a save of the path screen fails, saying which file and why.
TEST_F(ConfigurationTest, AReadOnlyFileIsReadAndASaveOfItIsRefusedInWords) {
  std::string bytes(495, '\0');
  bytes.replace(0, 9, "C:\\FORMS\\");
  bytes.replace(45, 10, "C:\\TQUILL\\");
  TempOffice::Write("Tquill.CFG", bytes);
  ASSERT_EQ(chmod(office.Host("Tquill.CFG").c_str(), 0444), 0);
  EXPECT_EQ(Load(false), ConfigurationOutcome::kLoaded);
  EXPECT_TRUE(screens.empty()) << "no path screen";
  EXPECT_EQ(PathOf(paths.wpMacroPath), "C:\\FORMS\\");
  EXPECT_EQ(launcherWrites, 0);

  std::string box;
  console.OnKeyRead([&](const MemoryConsole& c) {
    for (int row = 0; row < kScreenRows; ++row) box += c.RowText(row) + "\n";
  });
  // F7 accepts the path screen and starts the save; Esc answers the error box that follows, whose
  // text is gathered at that key read.
  console.AddKeys(MemoryConsole::Keys({key::kF7, key::kEsc}));
  Session session(console, false, office.files());
  EXPECT_EQ(LoadConfiguration(session, record, paths, true, {}), ConfigurationOutcome::kNotSaved);
  EXPECT_NE(box.find("Tquill.CFG could not be saved in"), std::string::npos) << box;
  EXPECT_NE(box.find("permission denied"), std::string::npos) << box;
  EXPECT_EQ(TempOffice::Read(office.Host("Tquill.CFG")), bytes);
  EXPECT_EQ(NotSavedMessage(office.files(), Status::Failure("Tquill.CFG", EACCES)),
            "Tquill.CFG could not be saved in " + office.Office().string() +
                ": permission denied; the paths hold for this run only.");
}

TEST_F(ConfigurationTest, ConfigureRewritesEvenWithoutChanges) {
  std::string bytes(495, '\0');
  bytes.replace(0, 10, "C:\\TQUILL\\");
  bytes.replace(45, 10, "C:\\TQUILL\\");
  // Byte 60 is position 15 of the product path, whose text ends at position 10. As saving clears
  // it, the changed byte also proves that the file was rewritten although no path was edited.
  bytes[60] = 'z';  // meaningless byte after a terminator
  TempOffice::Write("Tquill.CFG", bytes);
  EXPECT_EQ(Load(true, MemoryConsole::Keys({key::kF7})), ConfigurationOutcome::kLoaded);
  EXPECT_EQ(screens.size(), 1u);
  EXPECT_EQ(launcherWrites, 1);
  std::string expected = bytes;
  expected[60] = '\0';
  EXPECT_EQ(TempOffice::Read(office.Host("Tquill.CFG")), expected);
}

TEST_F(ConfigurationTest, WithoutATerminalNothingIsShownOrWritten) {
  // There is no Tquill.CFG either, so the load would have to show the path screen; it must give up
  // before creating a file of defaults.
  console.SetHasTerminal(false);
  EXPECT_EQ(Load(false), ConfigurationOutcome::kNeedsTerminal);
  EXPECT_FALSE(office.Exists("Tquill.CFG"));
  EXPECT_EQ(launcherWrites, 0);
  EXPECT_TRUE(screens.empty());
}

TEST(EncodeConfigurationTest, ClearsBytesAfterEachTerminator) {
  ConfigurationRecord record;
  // Filling with '#' makes any byte that encoding fails to clear visible, and leaves the untouched
  // paths full, without a terminator.
  for (PathText& path : record.paths) path.fill('#');
  SetText(record.paths[0], "C:\\TQUILL\\");  // leaves '#' after the NUL
  record.paths[3][0] = '\0';
  const auto bytes = EncodeConfiguration(record);
  ASSERT_EQ(bytes.size(), 495u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 10), "C:\\TQUILL\\");
  for (size_t i = 10; i < 45; ++i) EXPECT_EQ(bytes[i], 0) << i;
  for (size_t i = 45; i < 90; ++i) EXPECT_EQ(bytes[i], '#') << i;  // full field, kept whole
  // Path 3 starts with a NUL, so it is empty and its whole field, bytes 135 to 179, must be
  // cleared.
  for (size_t i = 135; i < 180; ++i) EXPECT_EQ(bytes[i], 0) << i;
}

}  // namespace
}  // namespace tq
