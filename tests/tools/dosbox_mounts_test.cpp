// DOSBox configurations to the drive map, and the map back to mount lines.
#include "tools/tqsetup/dosbox_mounts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace tq::setup {
namespace {

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(TQ_DOSBOX_FIXTURES) + "/" + name, std::ios::binary);
  // EXPECT and not ASSERT, because ASSERT may only be used in a function that returns void. If the
  // fixture cannot be opened, the test fails here and goes on with an empty text.
  EXPECT_TRUE(in) << name;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct ConfigCase {
  const char* file;
  std::vector<DriveMapEntry> drives;
  std::vector<std::string> notes;
};

// GoogleTest finds this by the argument's type and prints the file name for a failing case instead
// of the bytes of the struct.
void PrintTo(const ConfigCase& c, std::ostream* os) {
  *os << c.file;
}

class DosboxMountsTest : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(DosboxMountsTest, GivesTheFoldersDosboxMounts) {
  const ConfigCase& c = GetParam();
  // The two folders are fixed, so the result does not depend on the machine or on who runs the
  // test. The file name serves only to label the notes, as in "staging.conf:4:".
  const DosboxMounts mounts = ReadDosboxMounts(
      Fixture(c.file), {.fileName = c.file, .configFolder = "/etc/office", .home = "/home/office"});
  EXPECT_EQ(mounts.drives, c.drives);
  EXPECT_EQ(mounts.notes, c.notes);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, DosboxMountsTest,
    ::testing::Values(
        ConfigCase{
            "classic.conf", {{'C', "/home/office/dos/c"}, {'D', "/home/office/dos/forms"}}, {}},
        ConfigCase{"staging.conf",
                   {{'C', "/home/office/dos/drive c"},
                    {'F', "/etc/office/forms"},
                    {'G', "/srv/shared letters"}},
                   {"staging.conf:4: D: is a CD-ROM (-t cdrom), not a folder: skipped",
                    "staging.conf:5: imgmount e mounts an image, not a folder: skipped"}},
        ConfigCase{"tangled.conf",
                   {{'C', "/third/c"}, {'E', "/srv/office"}, {'S', "/second/section"}},
                   {"tangled.conf:7: C: is mounted already on line 6, and DOSBox keeps that "
                    "one: skipped",
                    "tangled.conf:10: D: relative/d is relative to the folder DOSBox starts in, "
                    "which is not known here: skipped",
                    "tangled.conf:11: the words after /srv/office are not part of the folder "
                    "(DOSBox wants a folder with blanks quoted)",
                    "tangled.conf:12: F: has no folder",
                    "tangled.conf:13: Q: is an overlay on another drive, not a folder of its "
                    "own: skipped"}}),
    [](const auto& info) {
      std::string name = info.param.file;
      // GoogleTest allows no dot in a test name, so "staging.conf" becomes "staging".
      return name.substr(0, name.find('.'));
    });

TEST(DosboxMountsTest, LeavesAHomeFolderItDoesNotKnow) {
  const DosboxMounts mounts =
      ReadDosboxMounts("[autoexec]\nmount c ~/dos/c\nmount d ~\n",
                       {.fileName = "x.conf", .configFolder = "", .home = ""});
  // With no home folder given, neither "~/dos/c" nor a bare "~" can be turned into a path. Each
  // gives a note instead of a guessed folder.
  EXPECT_TRUE(mounts.drives.empty());
  EXPECT_EQ(mounts.notes.size(), 2u);
}

TEST(MountLinesForTest, ReadBackAsTheSameDrives) {
  const std::vector<DriveMapEntry> drives = {
      {'D', "/srv/office forms"}, {'C', "/home/office/dos/c"}, {'E', "/srv/a\"b"}};
  const DosboxMountLines lines = MountLinesFor(drives);
  // The lines come in order of drive letter, whatever the order of the input. Only a folder with a
  // blank is quoted; a quote mark in a folder without blanks is written as it is.
  EXPECT_EQ(lines.text,
            "mount c /home/office/dos/c\n"
            "mount d \"/srv/office forms\"\n"
            "mount e /srv/a\"b\n");
  EXPECT_TRUE(lines.problems.empty());
  // MountLinesFor gives bare mount lines, so the section heading they belong under is put in front
  // before they are read back.
  const DosboxMounts back = ReadDosboxMounts("[autoexec]\n" + lines.text,
                                             {.fileName = "x", .configFolder = "", .home = ""});
  EXPECT_EQ(back.drives,
            (std::vector<DriveMapEntry>{
                {'C', "/home/office/dos/c"}, {'D', "/srv/office forms"}, {'E', "/srv/a\"b"}}));
  EXPECT_TRUE(back.notes.empty());
}

TEST(MountLinesForTest, SaysWhichDriveDosboxCannotBeTold) {
  // The blank calls for quotes around the folder, and the quote mark inside would end them early,
  // so no mount line can hold this one. It is left out of the text and named as a problem, while
  // C: is still written.
  const DosboxMountLines lines = MountLinesFor({{'C', "/ok"}, {'D', "/a \"b"}});
  EXPECT_EQ(lines.text, "mount c /ok\n");
  // ASSERT, because the next line reads the first element.
  ASSERT_EQ(lines.problems.size(), 1u);
  EXPECT_TRUE(lines.problems[0].starts_with("D: /a \"b: ")) << lines.problems[0];
}

}  // namespace
}  // namespace tq::setup
