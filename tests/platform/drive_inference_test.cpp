/*
 * Checks how a drive letter gets its host folder. The first test calls the inference alone, on
 * plain strings; the others run MapDrives over a temporary folder tree built anew for each test. A
 * DriveFolders goes in holding the folders already set and comes out with an inferred one added,
 * while the returned string is empty on success and otherwise the message to show. TQ_DRIVE_C in
 * the process environment is state the tests share, so the fixture clears it before and after each
 * one.
 */
#include "platform/drives/drive_inference.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tq {
namespace {

namespace fs = std::filesystem;

TEST(InferDriveFolderTest, TheProductPathsFoldersMustEndTheDirectory) {
  struct Case {
    const char* productPath;
    const char* directory;
    std::optional<std::string> folder;
  };
  const Case cases[] = {
      {"C:\\TQUILL\\", "/office/c/TQUILL", "/office/c"},
      {"c:\\tquill\\", "/office/c/TQuill", "/office/c"},  // letters of either case
      {"C:\\OFFICE\\TQ\\", "/home/a/dos/c/office/TQ", "/home/a/dos/c"},
      {"C:\\TQUILL", "/office/c/TQUILL/", "/office/c"},  // separators at the end
      {"D:\\", "/office/d", "/office/d"},                // the drive's root itself
      {"C:\\TQUILL\\", "/TQUILL", "/"},
      {"C:\\TQUILL\\", "/office/c/OTHER", std::nullopt},
      {"C:\\A\\TQUILL\\", "/TQUILL", std::nullopt},            // more folders than the directory
      {"C:\\..\\TQUILL\\", "/office/c/TQUILL", std::nullopt},  // no guess through ".."
      {"TQUILL\\", "/office/c/TQUILL", std::nullopt},          // no drive
      {"C:\\TQUILL\\", "office/c/TQUILL", std::nullopt},       // not a host path from the root
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InferDriveFolder(c.productPath, c.directory), c.folder)
        << c.productPath << " in " << c.directory;
  }
}

class MapDrivesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/tq-drives-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    // Ends in the product path's folder, so drive C: can be inferred; D: has no such link and must
    // be set.
    fs::create_directories(root_ / "c" / "TQUILL");
    fs::create_directories(root_ / "d");
    ::unsetenv("TQ_DRIVE_C");
  }
  void TearDown() override {
    ::unsetenv("TQ_DRIVE_C");
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  std::string Map(const std::vector<std::string>& paths, DriveFolders& drives) {
    const std::string product = (root_ / "c" / "TQUILL").string();
    return MapDrives({.productPath = "C:\\TQUILL\\",
                      .productDirectory = product,
                      .paths = paths,
                      .program = "tquill51",
                      .passOnToChildren = true},
                     drives);
  }
  fs::path root_;
};

TEST_F(MapDrivesTest, EachNeededDriveHasAFolderOrTheRunIsToldWhichVariableToSet) {
  struct Case {
    const char* dFolder;  // TQ_DRIVE_D, relative to the root; null for unset
    std::vector<std::string> paths;
    const char* message;  // a part of the message; "" for none
  };
  // The tree's name is random, so the third row can match only its /tmp/ part.
  const Case cases[] = {
      {"d", {"C:\\TQUILL\\", "D:\\FORMS\\"}, ""},
      {nullptr,
       {"C:\\TQUILL\\", "D:\\FORMS\\"},
       "Drive D: has no folder: set TQ_DRIVE_D to the host folder of drive D:"},
      {"no/such/folder", {"C:\\TQUILL\\", "D:\\FORMS\\"}, "TQ_DRIVE_D names /tmp/"},
      {"no/such/folder", {"C:\\TQUILL\\"}, ""},  // a drive nothing needs is not looked at
      {"d", {"C:\\TQUILL\\", "E:\\"}, "set TQ_DRIVE_E"},
  };
  for (const Case& c : cases) {
    DriveFolders drives;
    if (c.dFolder != nullptr) drives.Set('D', (root_ / c.dFolder).string());
    const std::string message = Map(c.paths, drives);
    // find("") succeeds in any string, so an expected empty message needs an exact comparison.
    if (*c.message == '\0') {
      EXPECT_EQ(message, "") << (c.dFolder ? c.dFolder : "unset");
    } else {
      EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
  }
}

TEST_F(MapDrivesTest, TheProductDriveIsInferredAndPassedOnToChildren) {
  DriveFolders drives;
  EXPECT_EQ(Map({"C:\\TQUILL\\"}, drives), "");
  ASSERT_NE(drives.Folder('C'), nullptr);
  // The folder must come out with symbolic links resolved; the variable below may be spelled
  // otherwise, as both sides are resolved there.
  EXPECT_EQ(*drives.Folder('C'), fs::canonical(root_ / "c").string());
  const char* variable = std::getenv("TQ_DRIVE_C");
  ASSERT_NE(variable, nullptr);
  EXPECT_EQ(fs::canonical(variable), fs::canonical(root_ / "c"));
}

TEST_F(MapDrivesTest, AVariableNamingNoFolderIsNotReplacedByTheInference) {
  DriveFolders drives;
  // C: could be inferred here, since c/TQUILL exists, yet the folder already set must win and be
  // reported.
  drives.Set('C', (root_ / "gone").string());
  const std::string message = Map({"C:\\TQUILL\\"}, drives);
  EXPECT_NE(message.find("TQ_DRIVE_C names " + (root_ / "gone").string() + ", which is no folder"),
            std::string::npos)
      << message;
}

TEST_F(MapDrivesTest, AProductDriveThatCannotBeInferredNamesTheProductDirectory) {
  DriveFolders drives;
  // The root's own name is not TQUILL, so nothing can be inferred. Map always passes c/TQUILL,
  // hence the direct call.
  const std::string message = MapDrives({.productPath = "C:\\TQUILL\\",
                                         .productDirectory = root_.string(),
                                         .paths = std::vector<std::string>{"C:\\TQUILL\\"},
                                         .program = "tqmenu",
                                         .passOnToChildren = false},
                                        drives);
  EXPECT_EQ(message,
            "Drive C: has no folder: set TQ_DRIVE_C to the host folder of drive C:, or run tqmenu "
            "in the product directory C:\\TQUILL\\");
}

}  // namespace
}  // namespace tq
