// The output file, the two prefixes, macro words and text, name joining.
#include "wpoutput/wpwriter.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <csignal>
#include <cstring>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/wpoutput/wpd_text.h"

namespace tq {
namespace {

using test::Hex;
using test::ReadAll;
using test::WriteAll;

// Spelled out apart from the constant in the writer, so that a changed byte there fails the test
// instead of changing both sides.
const std::string kDocPrefixHex =
    "FF 57 50 43 4C 00 00 00 01 0A 00 01 00 00 00 00 FB FF 05 00 32 00 00 00 00 00 "
    "06 00 08 00 00 00 42 00 00 00 08 00 02 00 00 00 4A 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "08 00 7C 00 78 00 00 00 00 00";
const std::string kMacroPrefixHex =
    "FF 57 50 43 39 00 00 00 01 01 01 01 00 00 00 00 FB FF 04 00 28 00 00 00 00 00 "
    "01 00 01 00 00 00 38 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";

// Adds nothing to the base, but its name becomes part of the temporary folder's name.
class WriterTest : public test::TempDirTest {};

// Compares the constants themselves first, then the files written from them, so a failure tells a
// wrong table from a wrong write.
TEST_F(WriterTest, PrefixesAreByteExact) {
  EXPECT_EQ(Hex(std::string(reinterpret_cast<const char*>(kDocumentPrefix), 76)), kDocPrefixHex);
  EXPECT_EQ(Hex(std::string(reinterpret_cast<const char*>(kMacroPrefix), 57)), kMacroPrefixHex);
  {
    OutputFile f = CreateOutputFile(files(), "A.PF");
    WriteDocumentPrefix(f);
    EXPECT_TRUE(CloseOutputFile(f).ok());
    OutputFile m = CreateOutputFile(files(), "A.WPM");
    WriteMacroPrefix(m);
    EXPECT_TRUE(CloseOutputFile(m).ok());
  }
  EXPECT_EQ(Hex(ReadAll("A.PF")), kDocPrefixHex);
  EXPECT_EQ(Hex(ReadAll("A.WPM")), kMacroPrefixHex);
}

struct TextCase {
  const char* name;
  std::string text;  // the whole fixed-capacity buffer
  std::string hex;
};

// Each character becomes a 16-bit word, low byte first: "G" is 47h and is written as 47 00. Text
// ends at the first NUL or at the end of the buffer, whichever comes first.
TEST_F(WriterTest, MacroTextWritesOneWordPerCharacter) {
  const std::string thirty = "Superior Court of Alameda     ";  // 30, trailing blanks
  std::string thirtyHex;
  for (char c : thirty) thirtyHex += Hex(std::string(1, c)) + " 00 ";
  // Hex() ends without a blank, so the one added after the last character has to go.
  thirtyHex.pop_back();
  const std::vector<TextCase> cases = {
      {"worked example", "GetForm~", "47 00 65 00 74 00 46 00 6F 00 72 00 6D 00 7E 00"},
      {"30 characters without terminator", thirty, thirtyHex},
      {"starts with NUL", std::string("\0GetForm", 8), ""},
      {"stops at the first NUL", std::string("ab\0cd", 5), "61 00 62 00"},
      {"high bytes get a 00 high byte", "\x80\xFF\xA9", "80 00 FF 00 A9 00"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    OutputFile f = CreateOutputFile(files(), "T.WPM");
    // The span carries the full length, so a NUL inside the buffer reaches the writer, and a full
    // buffer is not read past its end.
    WriteMacroText(f, std::span<const char>(c.text.data(), c.text.size()));
    EXPECT_TRUE(CloseOutputFile(f).ok());
    EXPECT_EQ(Hex(ReadAll("T.WPM")), c.hex);
  }
}

TEST_F(WriterTest, CharacterArraysKeepTheirLastCharacter) {
  // A literal ends at its NUL; a full field without one is written whole.
  char field[4] = {'a', 'b', 'c', 'd'};
  OutputFile f = CreateOutputFile(files(), "A.WPM");
  WriteMacroText(f, "xy");
  WriteMacroText(f, field);
  EXPECT_TRUE(CloseOutputFile(f).ok());
  EXPECT_EQ(Hex(ReadAll("A.WPM")), "78 00 79 00 61 00 62 00 63 00 64 00");
}

// 57 bytes of prefix and two words of 2 bytes make 61. The return word FC22h appears as 22 FC.
TEST_F(WriterTest, ReturnAndMacroEndMakeA61ByteMacro) {
  OutputFile f = CreateOutputFile(files(), "R.WPM");
  WriteMacroPrefix(f);
  WriteMacroWord(f, word::kReturn);
  WriteMacroWord(f, word::kMacroEnd);
  EXPECT_TRUE(CloseOutputFile(f).ok());
  const std::string bytes = ReadAll("R.WPM");
  ASSERT_EQ(bytes.size(), 61u);
  EXPECT_EQ(Hex(bytes.substr(57)), "22 FC 00 00");
}

TEST_F(WriterTest, ShorterFileReplacesLongerCompletely) {
  WriteAll("OLD.WPM", std::string(500, 'x'));
  OutputFile f = CreateOutputFile(files(), "old.wpm");  // the same file, in other case
  WriteMacroPrefix(f);
  WriteMacroWord(f, word::kMacroEnd);
  EXPECT_TRUE(CloseOutputFile(f).ok());
  // 57 bytes of prefix and one word: nothing of the 500 old bytes remains behind them.
  EXPECT_EQ(ReadAll("OLD.WPM").size(), 59u);
  // On a host that ignores case, "old.wpm" exists as another name of the same file, so existence
  // alone would be a false alarm.
  EXPECT_FALSE(std::filesystem::exists("old.wpm") &&
               !std::filesystem::equivalent("old.wpm", "OLD.WPM"))
      << "no second file differing only in case";
}

// Each name fails for a different reason, and the host's error must survive the writes that
// follow, up to the close.
TEST_F(WriterTest, FailedCreateWritesNothingAndIsNotOpen) {
  WriteAll("RO.WPM", "keep");
  ::chmod("RO.WPM", 0444);
  std::filesystem::create_directory("DIR.WPM");
  struct Case {
    const char* name;
    int error;
  };
  for (const Case& c : {Case{"NODIR\\X.WPM", ENOENT}, Case{"RO.WPM", EACCES},
                        Case{"DIR.WPM", EISDIR}, Case{"", EINVAL}}) {
    SCOPED_TRACE(c.name);
    OutputFile f = CreateOutputFile(files(), c.name);
    EXPECT_FALSE(f.IsOpen());
    // Writing to a file that did not open must do no harm, since callers may leave the check to
    // the close.
    WriteMacroPrefix(f);
    WriteBytes(f, "abc");
    const Status status = CloseOutputFile(f);
    EXPECT_FALSE(status.ok()) << "a file that was never made is no success";
    EXPECT_EQ(status.hostErrno(), c.error);
    EXPECT_EQ(status.dosName(), c.name);
  }
  EXPECT_EQ(ReadAll("RO.WPM"), "keep");
  EXPECT_FALSE(std::filesystem::exists("NODIR"));
}

TEST_F(WriterTest, WriteThatDoesNotReachTheFileSetsFailed) {
  // A file size limit stands in for a full disk; it is set in a child so the
  // test process keeps its own limits.
  WriteAll("FULL.PF", "the old file");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // SIGXFSZ is ignored because its default action would kill the child, whereas an ignored signal
  // lets the write fail with EFBIG. The child leaves through _exit, so it never returns into the
  // test framework.
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit unlimited {};
    ::getrlimit(RLIMIT_FSIZE, &unlimited);
    struct rlimit limit = unlimited;
    // Just the soft limit is lowered. The hard one stays, which is what allows the limit to be
    // raised again below.
    limit.rlim_cur = 1000;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    OutputFile f = CreateOutputFile(files(), "FULL.PF");
    const bool openedWell = f.IsOpen() && !f.Failed();
    WriteBytes(f, std::string(5000, 'x'));
    // The flush forces the 5000 bytes against the limit of 1000 while it still holds; left in a
    // buffer, they could reach the disk after it is lifted.
    f.Flush();
    ::setrlimit(RLIMIT_FSIZE, &unlimited);
    // There is room again for this write, yet the earlier failure must stick and the close must
    // still report EFBIG.
    WriteBytes(f, "after");
    const Status closed = CloseOutputFile(f);
    ::_exit(openedWell && f.Failed() && closed.hostErrno() == EFBIG ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a short write must be seen as a failure";
  EXPECT_EQ(ReadAll("FULL.PF"), "the old file") << "a failed write never replaces the old file";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1)
      << "nothing but the old file is left";
}

// The last two macro words take 4 bytes, so writing starts at size - 4. For "ABCDEFGH" that is 8 -
// 4 = 4: "xy" replaces "EF" and "GH" stays. With exactly 4 bytes writing starts at 0, and a
// shorter file is not opened at all.
TEST_F(WriterTest, ReopenBeforeEndReplacesTheLastTwoWords) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  };
  const std::vector<Case> cases = {
      {"ordinary macro", "ABCDEFGH", "ABCDxyGH"},
      {"exactly 4 bytes", "ABCD", "xyCD"},
      {"3 bytes: left alone", "ABC", "ABC"},
      {"empty: left alone", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAll("PG.WPM", c.before);
    OutputFile f = ReopenBeforeEnd(files(), "PG.WPM");
    WriteBytes(f, "xy");
    const bool open = f.IsOpen();
    // Closing succeeds exactly when the reopening did, so the files that are left alone must
    // report a failure.
    EXPECT_EQ(CloseOutputFile(f).ok(), open);
    EXPECT_EQ(ReadAll("PG.WPM"), c.after);
  }
  OutputFile missing = ReopenBeforeEnd(files(), "NONE.WPM");
  EXPECT_FALSE(missing.IsOpen());
  // Reopening must not create the file, not even after a write.
  WriteBytes(missing, "xy");
  EXPECT_FALSE(CloseOutputFile(missing).ok());
  EXPECT_FALSE(std::filesystem::exists("NONE.WPM"));
}

TEST_F(WriterTest, ReopenAtEndAppends) {
  WriteAll("T.PF", "head");
  OutputFile f = ReopenAtEnd(files(), "T.PF");
  WriteBytes(f, "tail");
  EXPECT_TRUE(CloseOutputFile(f).ok());
  EXPECT_EQ(ReadAll("T.PF"), "headtail");
  EXPECT_FALSE(ReopenAtEnd(files(), "MISSING.PF").IsOpen());
}

// The pieces add up to 288890 bytes in small writes of 2 to 6. As they are consecutive numbers, a
// lost, doubled or swapped piece would change the result.
TEST_F(WriterTest, LargeOutputIsWrittenWhole) {
  OutputFile f = CreateOutputFile(files(), "BIG.PF");
  std::string expected;
  for (int i = 0; i < 50000; ++i) {
    const std::string piece = std::to_string(i) + ",";
    WriteBytes(f, piece);
    expected += piece;
  }
  EXPECT_TRUE(CloseOutputFile(f).ok());
  EXPECT_FALSE(f.Failed());
  EXPECT_EQ(ReadAll("BIG.PF"), expected);
}

// Only Close publishes: a file moved over or destroyed unclosed is abandoned
// and the old one stands, and its temporary is gone.
TEST_F(WriterTest, AnUnclosedFileIsAbandonedWhetherMovedOverOrDestroyed) {
  const auto put = [&](const char* name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  };
  put("FIRST.PF", "old first");
  put("SECOND.PF", "old second");
  put("THIRD.PF", "old third");
  {
    OutputFile f = CreateOutputFile(files(), "FIRST.PF");
    WriteBytes(f, "first");
    // The first file is still open here, so the assignment has to abandon it and drop its
    // temporary.
    f = CreateOutputFile(files(), "SECOND.PF");
    WriteBytes(f, "second");
    ASSERT_TRUE(CloseOutputFile(f).ok());
    OutputFile dropped = CreateOutputFile(files(), "THIRD.PF");
    WriteBytes(dropped, std::string(100 * 1024, 'x'));  // flushed in part
  }
  EXPECT_EQ(ReadAll("FIRST.PF"), "old first");
  EXPECT_EQ(ReadAll("SECOND.PF"), "second");
  EXPECT_EQ(ReadAll("THIRD.PF"), "old third");
  // Counted after the inner scope has ended, since the third file is abandoned by its destructor.
  const auto entries = std::distance(std::filesystem::directory_iterator(dir_),
                                     std::filesystem::directory_iterator());
  EXPECT_EQ(entries, 3) << "no temporary is left";
}

// The path is a fixed field that may lack a terminator when full. Then 45 characters of path leave
// room for 65 - 45 = 20 of the name, which is cut after "T".
TEST(JoinNameTest, ConcatenatesAndCutsAt65) {
  std::array<char, 45> path{};
  std::memcpy(path.data(), "C:\\TQUILL\\", 10);
  EXPECT_EQ(JoinName(path, "TqPath.WPM"), "C:\\TQUILL\\TqPath.WPM");
  std::array<char, 45> empty{};
  EXPECT_EQ(JoinName(empty, "GetCRT.WPM"), "GetCRT.WPM");
  std::array<char, 45> full;
  full.fill('D');  // 45 characters, no terminator
  const std::string joined = JoinName(full, "ABCDEFGHIJKLMNOPQRSTUVWXYZ.WPM");
  EXPECT_EQ(joined.size(), 65u);
  EXPECT_EQ(joined, std::string(45, 'D') + "ABCDEFGHIJKLMNOPQRST");
}

// Zero must give one digit and not an empty string, and the largest 32-bit value must not turn
// negative.
TEST(FormatNumberTest, UnsignedDecimalWithoutPadding) {
  const std::vector<std::pair<uint32_t, std::string>> cases = {
      {0, "0"}, {1, "1"}, {20, "20"}, {125, "125"}, {65535, "65535"}, {4294967295u, "4294967295"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(FormatNumber(value), text);
}

}  // namespace
}  // namespace tq
