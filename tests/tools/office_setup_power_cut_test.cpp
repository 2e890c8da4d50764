// The set-up cut by a power failure after each of its file operations, on
// the in-memory disk that keeps only what was synced. After every cut each
// file is one that a reader could have met while the set-up ran (the old one,
// or a new one whole), and the next set-up finishes the office exactly as an
// uncut one does, with no temporary left behind.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "tests/support/memory_file_system.h"
#include "tests/support/power_cut.h"
#include "tools/tqsetup/office_setup.h"

namespace tq::setup {
namespace {

namespace fs = std::filesystem;

void Write(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// The files a directory listing shows, by full name; the temporaries (the
// dot-names no listing shows) only counted.
struct Listing {
  std::map<std::string, std::string> files;
  size_t temporaries = 0;
};

Listing Listed(const MemoryFileSystem& disk) {
  Listing out;
  for (const std::string& name : disk.FileNames()) {
    const std::string last = name.substr(name.rfind('\\') + 1);
    if (last.starts_with('.')) {
      ++out.temporaries;
    } else {
      out.files[name] = disk.FileBytes(name).value_or("");
    }
  }
  return out;
}

// The names whose files differ, each with what it is in `got`.
std::string Differences(const std::map<std::string, std::string>& got,
                        const std::map<std::string, std::string>& want) {
  std::string out;
  for (const auto& [name, bytes] : want) {
    const auto it = got.find(name);
    if (it == got.end()) {
      out += name + " missing; ";
    } else if (it->second != bytes) {
      out += name + " differs (" + std::to_string(it->second.size()) + " bytes, not " +
             std::to_string(bytes.size()) + "); ";
    }
  }
  for (const auto& [name, bytes] : got) {
    if (!want.contains(name)) out += name + " left over; ";
  }
  return out;
}

std::unique_ptr<MemoryFileSystem> EmptyOffice() {
  auto disk = std::make_unique<MemoryFileSystem>("C:\\OFFICE");
  disk->AddDirectory("C:\\OFFICE");
  return disk;
}

class OfficeSetupPowerCutTest : public ::testing::TestWithParam<CutMode> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tq-setup-cut-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    // The paths are checked on the host; the files are written in memory.
    fs::create_directories(root_ / "c" / "FORMS" / "LETTERS");
    fs::create_directories(root_ / "v1");
    fs::create_directories(root_ / "v2");
    Write(root_ / "v1" / "TqMenu.WPM", "menu v1");
    Write(root_ / "v1" / "Plead51.FMT", "template v1");
    Write(root_ / "v2" / "TqMenu.WPM", "menu v2");
    Write(root_ / "v2" / "Plead51.FMT", "template v1");
    first_.drives.Set('C', (root_ / "c").string());
    first_.directory = root_ / "c" / "OFFICE";
    first_.productFiles = root_ / "v1";
    first_.formPaths = {"C:\\FORMS\\"};
    // A later run: new product files, an upgrade and a second form path, so
    // that Tquill.CFG, the list of what was installed and a product file are
    // replaced.
    later_ = first_;
    later_.productFiles = root_ / "v2";
    later_.upgrade = true;
    later_.formPaths = {"C:\\FORMS\\", "C:\\FORMS\\LETTERS\\"};
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  static void RunClean(SetupRequest request, MemoryFileSystem& disk) {
    request.files = &disk;
    const SetupReport report = SetUpOffice(request);
    for (const std::string& e : report.errors) ADD_FAILURE() << e;
  }

  // The office set up by the first run, as it stands on disk: all of it,
  // since a run that finished made everything durable.
  std::unique_ptr<MemoryFileSystem> SetUpOnce() {
    std::unique_ptr<MemoryFileSystem> disk = EmptyOffice();
    RunClean(first_, *disk);
    const Listing before = Listed(*disk);
    disk->PowerCut(GetParam());
    EXPECT_EQ(Differences(Listed(*disk).files, before.files), "")
        << "a finished set-up lost files at a power cut";
    return disk;
  }

  // Cuts `request` run on `makeDisk()`'s disk after each operation; checks
  // each cut and the run after it against an uncut run.
  template <typename MakeDisk>
  void CutEveryOperation(const SetupRequest& request, MakeDisk makeDisk) {
    std::unique_ptr<MemoryFileSystem> uncut = makeDisk();
    RunClean(request, *uncut);
    const Listing clean = Listed(*uncut);
    ASSERT_EQ(clean.temporaries, 0u);
    // Every version of every file a reader could have met, cut by cut: the
    // disk as it stood live after each number of operations.
    std::map<std::string, std::set<std::string>> met;
    MemoryFileSystem* live = nullptr;
    const uint64_t total = testing::ForEachPowerCut(
        [&] {
          std::unique_ptr<MemoryFileSystem> disk = makeDisk();
          live = disk.get();
          return disk;
        },
        [&](FileSystem& files) {
          SetupRequest cut = request;
          cut.files = &files;
          static_cast<void>(SetUpOffice(cut));  // cut short: its errors are the cut's
          for (const auto& [name, bytes] : Listed(*live).files) met[name].insert(bytes);
        },
        [&](MemoryFileSystem& survivors, uint64_t cutAfter, uint64_t operations) {
          const Listing cut = Listed(survivors);
          for (const auto& [name, bytes] : cut.files) {
            // An index is built in place under a name of its own, which no
            // reader opens and the next build writes anew.
            if (name.ends_with("$.NDX")) continue;
            EXPECT_TRUE(met[name].contains(bytes))
                << name << " is torn: " << bytes.size() << " bytes no reader ever met";
          }
          // Once it has finished, all it wrote is durable.
          if (cutAfter == operations) {
            EXPECT_EQ(Differences(cut.files, clean.files), "");
          }
          RunClean(request, survivors);
          const Listing after = Listed(survivors);
          EXPECT_EQ(Differences(after.files, clean.files), "")
              << "the next set-up did not finish the office";
          EXPECT_EQ(after.temporaries, 0u) << "a temporary of the cut run is left";
        },
        GetParam());
    // The databases, their indexes, the product files, the list, Tquill.CFG
    // and the launchers were all cut.
    EXPECT_GE(total, 20u);
  }

  fs::path root_;
  SetupRequest first_;
  SetupRequest later_;
};

TEST_P(OfficeSetupPowerCutTest, TheFirstSetUp) {
  CutEveryOperation(first_, EmptyOffice);
}

TEST_P(OfficeSetupPowerCutTest, AnUpgradeWithNewPaths) {
  CutEveryOperation(later_, [this] { return SetUpOnce(); });
}

INSTANTIATE_TEST_SUITE_P(Modes, OfficeSetupPowerCutTest, ::testing::ValuesIn(testing::kCutModes),
                         [](const ::testing::TestParamInfo<CutMode>& mode) {
                           return testing::CutModeName(mode.param);
                         });

}  // namespace
}  // namespace tq::setup
