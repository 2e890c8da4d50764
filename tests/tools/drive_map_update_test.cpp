// Set-up's writing of the user's drive map: what changes, and that a file
// that differs is replaced only when the user or --replace-drives says so.
#include "tools/tqsetup/drive_map_update.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace tq::setup {
namespace {

namespace fs = std::filesystem;

struct PlanCase {
  const char* name;
  // No value means that there is no file yet, which is not the same as an empty one.
  std::optional<std::string> existing;
  std::vector<DriveMapEntry> drives;
  DriveMapPlan::Action action;
  const char* changes;
};

void PrintTo(const PlanCase& c, std::ostream* os) {
  *os << c.name;
}

class PlanDriveMapTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanDriveMapTest, SaysWhatChanges) {
  const PlanCase& c = GetParam();
  const DriveMapPlan plan = PlanDriveMap(c.existing, c.drives);
  // A malformed old map is not an error of the plan: it is to be replaced, and the parser's
  // message is given as the change.
  EXPECT_EQ(plan.error, "");
  EXPECT_EQ(plan.action, c.action);
  EXPECT_EQ(plan.changes, c.changes);
  // The planned text must itself parse as a map with as many drives as were asked for.
  EXPECT_EQ(ParseDriveMap(plan.text, "new").drives.size(), c.drives.size());
}

using Action = DriveMapPlan::Action;

// Order, comments and a slash at the end of a folder make no difference, so "D: /o/d/" equals /o/d
// and the file is up to date. Differences are listed by drive letter: C: becomes, D: is added, E:
// is removed.
INSTANTIATE_TEST_SUITE_P(
    Maps, PlanDriveMapTest,
    ::testing::Values(PlanCase{"no_file", std::nullopt, {{'C', "/o/c"}}, Action::kCreate, ""},
                      PlanCase{"same_drives_other_order_and_comments",
                               "# mine\nD: /o/d/\nC: /o/c   # main\n",
                               {{'C', "/o/c"}, {'D', "/o/d"}},
                               Action::kUpToDate,
                               ""},
                      PlanCase{"a_folder_changes_one_added_one_removed",
                               "C: /old/c\nE: /o/e\n",
                               {{'D', "/o/d"}, {'C', "/new/c"}},
                               Action::kReplace,
                               "C: /old/c becomes /new/c; D: /o/d is added; E: /o/e is removed"},
                      PlanCase{
                          "malformed_file",
                          "C /o/c\n",
                          {{'C', "/o/c"}},
                          Action::kReplace,
                          "the drive map:1: expected a drive letter and a colon, then a folder (C: "
                          "/home/office/dos/c)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlanDriveMapTest, RefusesAFolderAMapFileCannotHold) {
  // A folder in a map has to be an absolute path, so the plan carries an error.
  EXPECT_NE(PlanDriveMap(std::nullopt, {{'C', "relative"}}).error, "");
}

class WriteDriveMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array and not a pointer to a literal, because mkdtemp writes the name it picks over the
    // X's.
    char pattern[] = "/tmp/tq-drive-map-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    // Neither "config" nor "tquill51" is made here, so the first write has to create both folders.
    path_ = (root_ / "config" / "tquill51" / "drives").string();
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string Text() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // An answer without a value stands for a run in which there is no one to ask.
  DriveMapWritten Write(std::vector<DriveMapEntry> drives, bool replace,
                        std::optional<bool> answer) {
    // Counts the questions of this call only, so each step of a test can check it by itself.
    asked_ = 0;
    return WriteDriveMap({.path = path_,
                          .drives = std::move(drives),
                          .replace = replace,
                          .ask = [this, answer](const std::string&) {
                            ++asked_;
                            return answer;
                          }});
  }
  fs::path root_;
  std::string path_;
  int asked_ = 0;
};

TEST_F(WriteDriveMapTest, CreatesThenAsksBeforeChangingIt) {
  DriveMapWritten w = Write({{'C', "/o/c"}}, false, std::nullopt);
  EXPECT_EQ(w.what, "created");
  EXPECT_EQ(w.error, "");
  const std::string first = Text();
  EXPECT_EQ(ParseDriveMap(first, path_).drives, (std::vector<DriveMapEntry>{{'C', "/o/c"}}));

  w = Write({{'C', "/o/c"}}, false, std::nullopt);
  EXPECT_EQ(w.what, "up to date");
  // An equal map raises no question, even though replacing was not allowed.
  EXPECT_EQ(asked_, 0);

  w = Write({{'C', "/n/c"}}, false, std::nullopt);  // no one to ask
  EXPECT_EQ(w.what, "left alone: it differs (C: /o/c becomes /n/c); --replace-drives replaces it");
  // Set only when the question found no one to answer it. After a plain "no", further down, it is
  // false, so a caller can tell the two apart.
  EXPECT_TRUE(w.unasked);
  EXPECT_EQ(Text(), first);

  w = Write({{'C', "/n/c"}}, false, false);
  EXPECT_EQ(w.what, "left alone, as you answered");
  EXPECT_FALSE(w.unasked);
  EXPECT_EQ(asked_, 1);
  EXPECT_EQ(Text(), first);

  w = Write({{'C', "/n/c"}}, false, true);
  EXPECT_EQ(w.what, "replaced (C: /o/c becomes /n/c)");
  EXPECT_EQ(ParseDriveMap(Text(), path_).drives, (std::vector<DriveMapEntry>{{'C', "/n/c"}}));

  // The answer would be "no", so the file can change only if the replace flag is heeded before any
  // question is put.
  w = Write({{'C', "/o/c"}}, true, false);  // --replace-drives asks no one
  EXPECT_EQ(asked_, 0);
  EXPECT_EQ(w.what, "replaced (C: /n/c becomes /o/c)");
  // The same drives give the same bytes as at the first write, so the text depends on the drives
  // and not on the file it replaces.
  EXPECT_EQ(Text(), first);
  // No temporary stays behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(path_).parent_path()),
                          fs::directory_iterator()),
            1);
}

TEST_F(WriteDriveMapTest, SaysWhenTheFolderCannotBeMade) {
  fs::create_directories(root_);
  // A plain file now has the name of the folder that is needed, so making the folders must fail.
  std::ofstream(root_ / "config") << "a file where the folder should be";
  const DriveMapWritten w = Write({{'C', "/o/c"}}, false, std::nullopt);
  // On failure nothing is reported as done; the reason is in the error alone.
  EXPECT_EQ(w.what, "");
  EXPECT_NE(w.error.find("cannot make"), std::string::npos) << w.error;
}

}  // namespace
}  // namespace tq::setup
