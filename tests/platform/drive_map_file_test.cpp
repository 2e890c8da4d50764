// The drive map file and the order of the drive map's sources.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "platform/drives/drive_map_file.h"
#include "platform/drives/drive_map_sources.h"
#include "tests/support/temp_folder.h"

namespace tq {
namespace {

// One text and all that parsing it must give. A faulty text expects no drives at all, even when
// earlier lines were sound.
struct ParseCase {
  // Also becomes the last part of the test's name, so it must be unique and hold only letters,
  // digits and underscores.
  const char* name;
  const char* text;
  std::vector<DriveMapEntry> drives;
  const char* error;  // empty: sound
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ParseCase. Without it a failure would print the parameter as raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) {
  *os << c.name;
}

class ParseDriveMapTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseDriveMapTest, GivesTheDrivesOrTheLineAtFault) {
  const ParseCase& c = GetParam();
  // The text is passed in directly; the path serves to head the error messages, as in
  // "/etc/tquill51/drives:2: ...".
  const ParsedDriveMap map = ParseDriveMap(c.text, "/etc/tquill51/drives");
  EXPECT_EQ(map.error, c.error);
  EXPECT_EQ(map.drives, c.drives);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ParseDriveMapTest,
    ::testing::Values(
        ParseCase{"empty", "", {}, ""},
        ParseCase{"comments_and_blanks",
                  "# the office\n\n   \t\n  # indented comment\nC: /office/c\n",
                  {{'C', "/office/c"}},
                  ""},
        ParseCase{"two_drives_lower_case_crlf_no_final_line_end",
                  "c: /office/c\r\nd:/srv/forms",
                  {{'C', "/office/c"}, {'D', "/srv/forms"}},
                  ""},
        ParseCase{"trailing_comment_and_blanks",
                  "C:\t/office/c   # main drive\n",
                  {{'C', "/office/c"}},
                  ""},
        ParseCase{
            "hash_inside_a_name_is_no_comment", "C: /office/c#2\n", {{'C', "/office/c#2"}}, ""},
        ParseCase{"blanks_inside_an_unquoted_folder",
                  "F: /srv/office forms\n",
                  {{'F', "/srv/office forms"}},
                  ""},
        ParseCase{"quoted_folder_with_blanks_and_hash",
                  "D: \"/srv/office #2 \"  # forms\n",
                  {{'D', "/srv/office #2 "}},
                  ""},
        ParseCase{"no_colon",
                  "# drives\nC /office/c\n",
                  {},
                  "/etc/tquill51/drives:2: expected a drive letter and a colon, then a folder "
                  "(C: /home/office/dos/c)"},
        ParseCase{"not_a_letter",
                  "1: /office/c\n",
                  {},
                  "/etc/tquill51/drives:1: expected a drive letter and a colon, then a folder "
                  "(C: /home/office/dos/c)"},
        ParseCase{"two_letters",
                  "CD: /office/c\n",
                  {},
                  "/etc/tquill51/drives:1: expected a drive letter and a colon, then a folder "
                  "(C: /home/office/dos/c)"},
        ParseCase{"no_folder",
                  "C: /office/c\nD:   # later\n",
                  {},
                  "/etc/tquill51/drives:2: no folder after the drive"},
        ParseCase{"relative_folder",
                  "C: office/c\n",
                  {},
                  "/etc/tquill51/drives:1: the folder \"office/c\" is not an absolute path (it "
                  "starts with /)"},
        ParseCase{"unclosed_quote",
                  "C: \"/office/c\n",
                  {},
                  "/etc/tquill51/drives:1: the quoted folder has no closing quote"},
        ParseCase{"text_after_quotes",
                  "C: \"/office\" c\n",
                  {},
                  "/etc/tquill51/drives:1: text after the quoted folder"},
        ParseCase{"drive_twice",
                  "C: /office/c\n\nc: /other/c\n",
                  {},
                  "/etc/tquill51/drives:3: C: is named already on line 1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormatDriveMapTest, ReadsBackAsTheDrivesItWasMadeFrom) {
  // Each folder strains a different rule of the parser. Written bare, "/srv/x #1" would read back
  // as "/srv/x" and "/srv/trailing " would lose its last blank, so these two need quotes. A quote
  // or a # inside a name, with no blank before it, must survive as well.
  const std::vector<DriveMapEntry> drives = {{'C', "/office/c"}, {'D', "/srv/office forms"},
                                             {'E', "/srv/x #1"}, {'F', "/srv/trailing "},
                                             {'G', "/srv/a\"b"}, {'H', "/srv/#hash"}};
  const std::optional<std::string> text = FormatDriveMap(drives);
  // Fatal, because the next line dereferences the optional.
  ASSERT_TRUE(text);
  const ParsedDriveMap back = ParseDriveMap(*text, "drives");
  EXPECT_EQ(back.error, "");
  EXPECT_EQ(back.drives, drives);
}

TEST(FormatDriveMapTest, RefusesWhatCannotBeReadBack) {
  // The folder with a line break would read back as two drives, C: and D:. The last one fits
  // neither form: bare, it would be cut at " #", and in quotes it would end at its own inner
  // quote.
  for (const DriveMapEntry& drive : std::vector<DriveMapEntry>{{'C', "relative/c"},
                                                               {'C', ""},
                                                               {'1', "/office/c"},
                                                               {'C', "/office/c\nD: /x"},
                                                               {'C', "/a \"b #c"}}) {
    // Each drive is formatted alone, so that a refusal can only be due to that entry.
    EXPECT_FALSE(FormatDriveMap({drive})) << drive.letter << " " << drive.folder;
  }
}

// The first argument is the configuration directory and counts only when it is an absolute path.
// Null, empty and relative values all fall back to .config under the home directory, and with no
// home either the result is an empty path.
TEST(UserDriveMapPathTest, FollowsTheBaseDirectoryRules) {
  EXPECT_EQ(UserDriveMapPath("/cfg", "/home/a", "tquill51"), "/cfg/tquill51/drives");
  EXPECT_EQ(UserDriveMapPath(nullptr, "/home/a", "tquill51"), "/home/a/.config/tquill51/drives");
  EXPECT_EQ(UserDriveMapPath("", "/home/a", "tquill51"), "/home/a/.config/tquill51/drives");
  EXPECT_EQ(UserDriveMapPath("relative", "/home/a", "tquill51"), "/home/a/.config/tquill51/drives");
  EXPECT_EQ(UserDriveMapPath(nullptr, nullptr, "tquill51"), "");
}

// The sources as tables: files by path (absent ones missing), variables by name.
struct SourcesCase {
  // Used as the test name's last part too, under the same limits as in ParseCase.
  const char* name;
  std::map<std::string, DriveMapFileText> files;
  // An empty value is not the same as an absent name here, though both must leave the file's
  // folder in force.
  std::map<std::string, std::string> variables;
  // Letters not listed must have no folder, so one drive too many fails the test.
  std::map<char, std::string> drives;   // the folders of the result
  std::map<char, std::string> origins;  // where each came from
  // The whole message, compared exactly; "" when loading succeeds.
  const char* error;
};

void PrintTo(const SourcesCase& c, std::ostream* os) {
  *os << c.name;
}

class LoadDriveFoldersTest : public ::testing::TestWithParam<SourcesCase> {};

constexpr const char* kSystemDriveMap = "/etc/tquill51/drives";
// The path UserDriveMapPath gives for home /home/a without a configuration directory. Both
// constants double as expected origins.
constexpr const char* kUser = "/home/a/.config/tquill51/drives";

// Runs the loading on tables alone: the two functions set below answer from the case, so neither
// the disk nor the environment of the machine plays a part.
TEST_P(LoadDriveFoldersTest, LayersTheFilesThenTheVariables) {
  const SourcesCase& c = GetParam();
  DriveSources sources;
  // Order matters: a later file overrides an earlier one drive by drive, so the system's file goes
  // before the user's.
  sources.files = {kSystemDriveMap, kUser};
  sources.readFile = [&](const std::string& path) {
    const auto it = c.files.find(path);
    // A default DriveMapFileText stands for a missing file, which is skipped without an error.
    return it == c.files.end() ? DriveMapFileText{} : it->second;
  };
  // Returns nullopt for an unset variable and the value, even if empty, for a set one, so that the
  // loader itself has to deal with the empty case.
  sources.variable = [&](const std::string& name) -> std::optional<std::string> {
    const auto it = c.variables.find(name);
    if (it == c.variables.end()) return std::nullopt;
    return it->second;
  };
  const LoadedDrives loaded = LoadDriveFolders(sources);
  EXPECT_EQ(loaded.error, c.error);
  // Goes through the whole alphabet, since drives may come from variables as well as files. After
  // an error each letter must be without a folder: in the malformed case neither C: from the sound
  // system file nor E: from its variable is kept.
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string* folder = loaded.drives.Folder(letter);
    const auto want = c.drives.find(letter);
    EXPECT_EQ(folder ? *folder : "", want == c.drives.end() ? "" : want->second) << letter;
    const auto origin = c.origins.find(letter);
    // Origins are compared only for the letters a case lists.
    if (origin != c.origins.end()) {
      EXPECT_EQ(loaded.drives.Origin(letter), origin->second);
    }
  }
}

// An existing file that was read without error.
DriveMapFileText File(const char* text) {
  return {true, text, ""};
}

INSTANTIATE_TEST_SUITE_P(
    Sources, LoadDriveFoldersTest,
    ::testing::Values(
        SourcesCase{"nothing_anywhere", {}, {}, {}, {}, ""},
        SourcesCase{"system_file_only",
                    {{kSystemDriveMap, File("C: /no-such-tq/c\nD: /no-such-tq/d\n")}},
                    {},
                    {{'C', "/no-such-tq/c"}, {'D', "/no-such-tq/d"}},
                    {{'C', kSystemDriveMap}, {'D', kSystemDriveMap}},
                    ""},
        SourcesCase{"user_file_overrides_a_drive_of_the_system_file",
                    {{kSystemDriveMap, File("C: /no-such-tq/c\nD: /no-such-tq/d\n")},
                     {kUser, File("D: /no-such-tq/mine\n")}},
                    {},
                    {{'C', "/no-such-tq/c"}, {'D', "/no-such-tq/mine"}},
                    {{'C', kSystemDriveMap}, {'D', kUser}},
                    ""},
        SourcesCase{"variable_overrides_the_file",
                    {{kUser, File("C: /no-such-tq/c\nD: /no-such-tq/d\n")}},
                    {{"TQ_DRIVE_C", "/no-such-tq/var"}, {"TQ_DRIVE_E", "/no-such-tq/e"}},
                    {{'C', "/no-such-tq/var"}, {'D', "/no-such-tq/d"}, {'E', "/no-such-tq/e"}},
                    {{'C', "TQ_DRIVE_C"}, {'D', kUser}, {'E', "TQ_DRIVE_E"}},
                    ""},
        SourcesCase{"empty_variable_leaves_the_file",
                    {{kSystemDriveMap, File("C: /no-such-tq/c\n")}},
                    {{"TQ_DRIVE_C", ""}},
                    {{'C', "/no-such-tq/c"}},
                    {{'C', kSystemDriveMap}},
                    ""},
        SourcesCase{"malformed_user_file_is_an_error",
                    {{kSystemDriveMap, File("C: /no-such-tq/c\n")},
                     {kUser, File("# mine\nD /no-such-tq/d\n")}},
                    {{"TQ_DRIVE_E", "/no-such-tq/e"}},
                    {},
                    {},
                    "/home/a/.config/tquill51/drives:2: expected a drive letter and a colon, "
                    "then a folder (C: /home/office/dos/c)"},
        SourcesCase{"unreadable_file_is_an_error",
                    {{kSystemDriveMap, DriveMapFileText{true, "", "Permission denied"}}},
                    {{"TQ_DRIVE_C", "/no-such-tq/c"}},
                    {},
                    {},
                    "/etc/tquill51/drives: Permission denied"}),
    [](const auto& info) { return std::string(info.param.name); });

// The host's reading of a map file: what is missing is no error, what is
// there and not a readable file is, and a pipe does not stop the program.
TEST(HostDriveSourcesTest, ReadsOnlyRegularFiles) {
  const test::TempFolder scratch("drive_map_host");
  const std::filesystem::path& dir = scratch.path();
  std::filesystem::create_directories(dir / "folder");
  std::ofstream(dir / "drives") << "C: /office/c\n";
  // Nothing ever writes to this pipe, so a plain blocking open for reading would wait forever and
  // hang the test.
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  const DriveSources host = HostDriveSources({kSystemDriveMap, "tquill51"});

  const DriveMapFileText file = host.readFile((dir / "drives").string());
  EXPECT_TRUE(file.exists);
  EXPECT_EQ(file.text, "C: /office/c\n");
  EXPECT_EQ(file.error, "");
  // The second path goes through a regular file as if it were a folder. The system reports that
  // with a different error code than a missing name, but it must count as missing too.
  for (const char* missing : {"none", "drives/under-a-file"}) {
    const DriveMapFileText none = host.readFile((dir / missing).string());
    EXPECT_FALSE(none.exists) << missing;
    EXPECT_EQ(none.error, "") << missing;
  }
  // Existing with an error is what makes loading fail, as in unreadable_file_is_an_error; reported
  // as missing, these would be passed over in silence.
  for (const char* wrong : {"folder", "pipe"}) {
    const DriveMapFileText bad = host.readFile((dir / wrong).string());
    EXPECT_TRUE(bad.exists) << wrong;
    EXPECT_NE(bad.error, "") << wrong;
  }
  // The system's map must come first for the user's to override it.
  EXPECT_EQ(host.files.front(), "/etc/tquill51/drives");
}

}  // namespace
}  // namespace tq
