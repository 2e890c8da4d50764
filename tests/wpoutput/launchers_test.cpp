// The five launcher macros, byte for byte.
#include "wpoutput/launchers.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/wpoutput/wpd_text.h"
#include "wpoutput/wpwriter.h"

namespace tq {
namespace {

namespace fs = std::filesystem;
using test::Hex;
using test::ReadAll;

// The tests run WriteLauncherMacros against a temporary folder mapped as drive C: and compare the
// files it leaves with expectations built from 16-bit words. The fixture fills the working paths
// and reads the results back, while the small helpers turn text and codes into bytes. Path fields
// are fixed-size and zero-filled, and longer text is cut to fit, so text that fills a field leaves
// no terminator.
PathText MakePath(std::string_view text) {
  PathText p{};
  std::memcpy(p.data(), text.data(), std::min(text.size(), p.size()));
  return p;
}

// Macro text as words, for building expectations.
std::string W(std::string_view text) {
  // Each character becomes the low byte of a word with a zero high byte, so "T" gives 54 00.
  std::string out;
  for (char c : text) {
    out += c;
    out += '\0';
  }
  return out;
}
// Low byte first: 0xFC22 becomes 22 FC.
std::string Word(uint16_t w) {
  return {static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)};
}
std::string Prefix() {
  return std::string(reinterpret_cast<const char*>(kMacroPrefix), 57);
}

class LauncherTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    fs::create_directory("wp51");
    files().drives().Set('C', dir_.string());
  }
  void Write(std::string_view product) {
    WorkingPaths paths;
    paths.wpMacroPath = MakePath("C:\\WP51\\");
    paths.productPath = MakePath(product);
    WriteLauncherMacros(files(), paths);
  }
  std::string Macro(const char* name) { return ReadAll(dir_ / "wp51" / name); }
};

TEST_F(LauncherTest, TqPathMatchesTheWorkedExample) {
  Write("C:\\TQUILL\\");
  const std::string bytes = Macro("TQPATH.WPM");
  // 57 prefix bytes plus 21 words of two bytes: one code, 7 for "TqPath~", 10 for the path, one
  // tilde and two closing words.
  ASSERT_EQ(bytes.size(), 99u);
  EXPECT_EQ(bytes.substr(0, 57), Prefix());
  EXPECT_EQ(Hex(bytes.substr(57)),
            "01 FC 54 00 71 00 50 00 61 00 74 00 68 00 7E 00 "
            "43 00 3A 00 5C 00 54 00 51 00 55 00 49 00 4C 00 4C 00 5C 00 7E 00 22 FC 00 00");
}

TEST_F(LauncherTest, BodiesWordByWord) {
  const std::string path = "C:\\TQUILL\\";
  Write(path);
  // All four launchers contain this sequence; in ALTC.WPM one more word comes before it.
  const std::string nest = Word(0xFC18) + W("TqPath~") + Word(0x000A);
  struct Case {
    const char* file;
    std::string body;
  };
  const Case cases[] = {
      {"ALTC.WPM", Word(0xFC0C) + nest + Word(0x804C) + W("m") + Word(0xFC34) +
                       W("TqPath~-Start.pf") + Word(0x800A) + Word(0x800A) + Word(0xFC22) +
                       Word(0)},
      {"ALTF.WPM", nest + Word(0xFC09) + W(path) + W("GetForm~") + Word(0xFC22) + Word(0)},
      {"PSIG.WPM", nest + Word(0xFC09) + W(path) + W("B4PSig~") + Word(0xFC22) + Word(0)},
      {"LSIG.WPM", nest + Word(0xFC09) + W(path) + W("B4LSig~") + Word(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(Hex(Macro(c.file)), Hex(Prefix() + c.body));
  }
  const std::string lsig = Macro("LSIG.WPM");
  const std::string psig = Macro("PSIG.WPM");
  // PSIG.WPM has 0xFC22 between the last tilde and the zero word; LSIG.WPM goes straight from the
  // tilde to zero.
  EXPECT_EQ(Hex(lsig.substr(lsig.size() - 4)), "7E 00 00 00");
  EXPECT_EQ(Hex(psig.substr(psig.size() - 6)), "7E 00 22 FC 00 00");
}

TEST_F(LauncherTest, FullAndEmptyProductPaths) {
  const std::string full(45, 'P');  // no terminator in its field
  Write(full);
  // The tilde directly after the 45th character shows that the writer stopped at the end of the
  // field.
  EXPECT_EQ(Macro("TQPATH.WPM").substr(57),
            Word(0xFC01) + W("TqPath~") + W(full) + W("~") + Word(0xFC22) + Word(0));
  EXPECT_NE(Macro("ALTF.WPM").find(W(full) + W("GetForm~")), std::string::npos);

  // An empty path still yields both tildes in TQPATH.WPM, and PSIG.WPM then names B4PSig without a
  // directory.
  Write("");
  EXPECT_EQ(Macro("TQPATH.WPM").substr(57),
            Word(0xFC01) + W("TqPath~") + W("~") + Word(0xFC22) + Word(0));
  EXPECT_EQ(Macro("PSIG.WPM").substr(57), Word(0xFC18) + W("TqPath~") + Word(0x000A) +
                                              Word(0xFC09) + W("B4PSig~") + Word(0xFC22) + Word(0));
}

TEST_F(LauncherTest, FiveFilesInOrderIntoTheMacroPath) {
  // The kernel reports each file as it is renamed into place, in order.
  const int watch = ::inotify_init1(IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  // The watch must exist before Write runs, since inotify reports only later events.
  ASSERT_GE(::inotify_add_watch(watch, (dir_ / "wp51").c_str(), IN_MOVED_TO), 0);
  Write("C:\\TQUILL\\");
  std::vector<std::string> names;
  alignas(inotify_event) char buffer[8192];
  ssize_t got;
  // With IN_NONBLOCK, read returns -1 once the queue is empty, which ends the loop instead of
  // waiting.
  while ((got = ::read(watch, buffer, sizeof buffer)) > 0) {
    for (char* p = buffer; p < buffer + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(p);
      names.emplace_back(event->name);
      // Records vary in length: len counts the name and its padding after the fixed header.
      p += sizeof(inotify_event) + event->len;
    }
  }
  ::close(watch);
  EXPECT_EQ(names, (std::vector<std::string>{"TQPATH.WPM", "ALTC.WPM", "ALTF.WPM", "PSIG.WPM",
                                             "LSIG.WPM"}));
  EXPECT_FALSE(fs::exists("TQPATH.WPM")) << "nothing lands in the current directory";
}

TEST_F(LauncherTest, MissingMacroPathWritesNothing) {
  WorkingPaths paths;
  paths.wpMacroPath = MakePath("C:\\NOWHERE\\");
  paths.productPath = MakePath("C:\\TQUILL\\");
  WriteLauncherMacros(files(), paths);
  EXPECT_FALSE(fs::exists(dir_ / "NOWHERE"));
  EXPECT_TRUE(fs::is_empty(dir_ / "wp51"));
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++entries;
  // The one entry is the wp51 folder made in SetUp.
  EXPECT_EQ(entries, 1u);
}

}  // namespace
}  // namespace tq
