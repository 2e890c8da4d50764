#include "platform/process/command_tail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tq {
namespace {

std::string Capture(std::vector<std::string> words) {
  std::vector<const char*> argv = {"tquill51"};
  for (const std::string& w : words) argv.push_back(w.c_str());
  return CaptureCommandTail(static_cast<int>(argv.size()), argv.data());
}

TEST(CommandTail, CapturedForm) {
  struct Case {
    std::vector<std::string> words;
    std::string tail;
  };
  const Case cases[] = {
      {{}, " "},
      {{"help"}, "HELP "},
      {{"help", "configure"}, "HELP CONFIGURE "},
      {{"Forms,", "/nocolor"}, "FORMS, /NOCOLOR "},
      {{"  signatures"}, "SIGNATURES "},  // leading blanks skipped
      {{"a  b"}, "A  B "},                // blanks inside are kept
      {{"\tcourts"}, "\tCOURTS "},        // only 20h counts as a leading blank
      {{"c:\\wp51\\x9", "\xE9t\xC3\xA9"}, "C:\\WP51\\X9 \xE9T\xC3\xA9 "},  // only a-z change
      {{"", "x"}, "X "},
  };
  for (const Case& c : cases) EXPECT_EQ(Capture(c.words), c.tail);
}

TEST(CommandTail, CutAtDosLimitBeforeTheBlankIsAppended) {
  const std::string longWord(200, 'f');
  const std::string tail = Capture({longWord});
  EXPECT_EQ(tail, std::string(127, 'F') + " ");

  // The limit counts the raw tail, joining blanks included.
  std::vector<std::string> words(64, "ab");  // 64 * 3 - 1 = 191 characters
  const std::string joined = Capture(words);
  ASSERT_EQ(joined.size(), 128u);
  EXPECT_EQ(joined.substr(0, 6), "AB AB ");
  EXPECT_EQ(joined.substr(123), "AB A ");  // the 127th character is the 'a' of word 43

  // Leading blanks are skipped after the cut, so they use up the limit.
  const std::string padded = Capture({std::string(126, ' ') + "xyz"});
  EXPECT_EQ(padded, "X ");
}

TEST(CommandTail, CarriageReturnEndsTheTail) {
  EXPECT_EQ(Capture({"forms\rcourts", "attorney"}), "FORMS ");
}

}  // namespace
}  // namespace tq
