/*
 * Checks how the words typed after the program name become option flags. The tables go from the
 * inside out: first HasOption on a single tail and word, then ReadOptionFlags on tails written by
 * hand, then typed words that pass through CaptureCommandTail before ReadOptionFlags or
 * WordsThatAreNoOption sees them. A tail written by hand must already have the form the capture
 * gives, because nothing in the first two groups converts it.
 */
#include "frontend/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/process/command_tail.h"

namespace tq {
namespace {

// Tails as the capture leaves them: upper case, one blank appended.
struct MatchCase {
  // Goes to HasOption unchanged, so a row can leave out the closing blank on purpose.
  const char* tail;
  const char* word;
  bool expected;
};

class HasOptionTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(HasOptionTest, FollowsTheSubstringRule) {
  const MatchCase& c = GetParam();
  EXPECT_EQ(HasOption(c.tail, c.word), c.expected) << "tail \"" << c.tail << "\" word " << c.word;
}

// A row is true when the word, followed at once by a blank, occurs somewhere in the tail. What
// stands before it does not matter: "NOFORMS " holds "FORMS ", while "FORMS/ " does not, because
// the slash comes between the word and the blank.
INSTANTIATE_TEST_SUITE_P(
    Tails, HasOptionTest,
    ::testing::Values(
        MatchCase{"HELP ", "HELP", true}, MatchCase{"/HELP ", "HELP", true},
        MatchCase{"XHELP ", "HELP", true}, MatchCase{"HELP. ", "HELP", false},
        MatchCase{"HELPME ", "HELP", false}, MatchCase{"HELP CONFIGURE ", "CONFIGURE", true},
        MatchCase{"NOFORMS ", "FORMS", true}, MatchCase{"FORMS, ", "FORMS", false},
        MatchCase{"FORMS/ ", "FORMS", false}, MatchCase{"COURTS  COURTS ", "COURTS", true},
        MatchCase{"NOCOLOR ", "NOCOLOR", true}, MatchCase{" ", "HELP", false},
        MatchCase{"", "HELP", false},
        // The appended blank is what lets the last word count.
        MatchCase{"COURTS", "COURTS", false}, MatchCase{"SIGNATURE ", "SIGNATURES", false}));

// CONFIGURE and COURTS both satisfy the substring rule here, so their flags stay false only
// because HELP is in the same tail.
TEST(ReadOptionFlagsTest, HelpHidesEveryOtherOption) {
  const OptionFlags flags = ReadOptionFlags("HELP CONFIGURE COURTS ");
  EXPECT_TRUE(flags.help);
  EXPECT_FALSE(flags.configure);
  EXPECT_FALSE(flags.courts);
}

struct FlagCase {
  const char* tail;
  // The rows fill these by position. A flag inserted in the middle would shift the later values
  // and still compile, with the last one defaulting to false.
  bool configure, attorney, courts, captions, forms, signatures, runDataEntry;
};

class ReadOptionFlagsTable : public ::testing::TestWithParam<FlagCase> {};

// Expects help to be false for every row, so a tail with HELP cannot go into this table.
TEST_P(ReadOptionFlagsTable, SetsFlagsAndTheRunFlag) {
  const FlagCase& c = GetParam();
  const OptionFlags f = ReadOptionFlags(c.tail);
  EXPECT_FALSE(f.help);
  EXPECT_EQ(f.configure, c.configure) << c.tail;
  EXPECT_EQ(f.attorney, c.attorney) << c.tail;
  EXPECT_EQ(f.courts, c.courts) << c.tail;
  EXPECT_EQ(f.captions, c.captions) << c.tail;
  EXPECT_EQ(f.forms, c.forms) << c.tail;
  EXPECT_EQ(f.signatures, c.signatures) << c.tail;
  EXPECT_EQ(f.runDataEntry, c.runDataEntry) << c.tail;
}

// The run flag is false as soon as one of ATTORNEY, COURTS, CAPTIONS, FORMS or SIGNATURES is
// found; CONFIGURE alone leaves it true. "CAPTIONS CONFIGURE " sets both flags and CAPTIONS clears
// the run flag. In "FORMS, COURTS; " the punctuation keeps both words from counting, so the result
// equals that of an empty command line.
INSTANTIATE_TEST_SUITE_P(
    Tails, ReadOptionFlagsTable,
    ::testing::Values(FlagCase{" ", false, false, false, false, false, false, true},
                      FlagCase{"CONFIGURE ", true, false, false, false, false, false, true},
                      FlagCase{"NOCOLOR ", false, false, false, false, false, false, true},
                      FlagCase{"COURTS ", false, false, true, false, false, false, false},
                      FlagCase{"ATTORNEY ", false, true, false, false, false, false, false},
                      FlagCase{"SIGNATURES FORMS ", false, false, false, false, true, true, false},
                      FlagCase{"CAPTIONS CONFIGURE ", true, false, false, true, false, false,
                               false},
                      FlagCase{"NOFORMS ", false, false, false, false, true, false, false},
                      FlagCase{"FORMS, COURTS; ", false, false, false, false, false, false, true},
                      FlagCase{"WHATEVER ELSE ", false, false, false, false, false, false, true}));

// From the words typed after the program name to the flags, through the
// captured tail (upper-cased, one blank appended).
struct CommandLineCase {
  std::vector<const char*> words;
  // The attorney, captions and signatures flags are not compared in this table.
  bool help, configure, courts, forms, runDataEntry;
};

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, ReadsTheTypedWords) {
  // Stands in the place of argv[0]. No null pointer closes the array, so the capture has to go by
  // the count.
  std::vector<const char*> argv = {"tquill51"};
  argv.insert(argv.end(), GetParam().words.begin(), GetParam().words.end());
  const std::string tail = CaptureCommandTail(static_cast<int>(argv.size()), argv.data());
  const OptionFlags f = ReadOptionFlags(tail);
  EXPECT_EQ(f.help, GetParam().help) << tail;
  EXPECT_EQ(f.configure, GetParam().configure) << tail;
  EXPECT_EQ(f.courts, GetParam().courts) << tail;
  EXPECT_EQ(f.forms, GetParam().forms) << tail;
  EXPECT_EQ(f.runDataEntry, GetParam().runDataEntry) << tail;
}

// The help rows still expect a true run flag. "courts forms" is a single argument with a blank
// inside; the captured tail is "COURTS FORMS ", so both flags are set.
INSTANTIATE_TEST_SUITE_P(
    Words, CommandLineTest,
    ::testing::Values(CommandLineCase{{"help", "configure"}, true, false, false, false, true},
                      CommandLineCase{{"/help"}, true, false, false, false, true},
                      CommandLineCase{{"xhelp"}, true, false, false, false, true},
                      CommandLineCase{{"HELP."}, false, false, false, false, true},
                      CommandLineCase{{"Configure"}, false, true, false, false, true},
                      CommandLineCase{{"courts"}, false, false, true, false, false},
                      CommandLineCase{{"noforms"}, false, false, false, true, false},
                      CommandLineCase{{"forms,"}, false, false, false, false, true},
                      CommandLineCase{{"courts forms"}, false, false, true, true, false},
                      CommandLineCase{{}, false, false, false, false, true}));

// Which typed words are refused before anything runs: every word must hold an
// option word by the substring rule, or be one of the words every program
// takes.
struct RefusalCase {
  std::vector<const char*> words;
  // Compared as a whole list, so order and number count. The words are in upper case because they
  // are taken from the captured tail.
  std::vector<std::string> refused;
};

class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTest, RefusesExactlyTheWordsThatHoldNoOption) {
  // With no words typed the refused list must be empty, so the program name itself must not reach
  // the tail.
  std::vector<const char*> argv = {"tquill51"};
  argv.insert(argv.end(), GetParam().words.begin(), GetParam().words.end());
  const std::string tail = CaptureCommandTail(static_cast<int>(argv.size()), argv.data());
  EXPECT_EQ(WordsThatAreNoOption(tail), GetParam().refused) << tail;
}

// In the row with "-v", "courts" and "--frob", COURTS passes and the other two come back in typed
// order. "SIGNATURE" is refused because the option word ends in S.
INSTANTIATE_TEST_SUITE_P(
    Words, RefusalTest,
    ::testing::Values(RefusalCase{{}, {}}, RefusalCase{{"courts", "signatures"}, {}},
                      RefusalCase{{"COURTS", "SIGNATURE"}, {"SIGNATURE"}},
                      // The substring rule: a word that ends with an option word.
                      RefusalCase{{"noforms", "/help", "xhelp"}, {}},
                      RefusalCase{{"HELP."}, {"HELP."}}, RefusalCase{{"forms,"}, {"FORMS,"}},
                      RefusalCase{{"-h"}, {}}, RefusalCase{{"--help"}, {}}, RefusalCase{{"/?"}, {}},
                      RefusalCase{{"--version"}, {}},
                      RefusalCase{{"-v", "courts", "--frob"}, {"-V", "--FROB"}},
                      // Blanks inside one argument part words as the command tail does.
                      RefusalCase{{"courts  forms "}, {}}));

struct ProgramWordCase {
  const char* word;
  bool help, version;
};

class ProgramWordTest : public ::testing::TestWithParam<ProgramWordCase> {};

TEST_P(ProgramWordTest, AsksForHelpOrTheVersion) {
  std::vector<const char*> argv = {"tquill51", GetParam().word};
  const std::string tail = CaptureCommandTail(2, argv.data());
  const OptionFlags f = ReadOptionFlags(tail);
  EXPECT_EQ(f.help, GetParam().help) << tail;
  EXPECT_EQ(f.version, GetParam().version) << tail;
}

// These words must match whole, unlike the option words: "x-h" ends in "-h" and still does not ask
// for help, whereas "xhelp" does.
INSTANTIATE_TEST_SUITE_P(Words, ProgramWordTest,
                         ::testing::Values(ProgramWordCase{"-h", true, false},
                                           ProgramWordCase{"--help", true, false},
                                           ProgramWordCase{"/?", true, false},
                                           ProgramWordCase{"--version", false, true},
                                           ProgramWordCase{"x-h", false, false},
                                           ProgramWordCase{"courts", false, false}));

}  // namespace
}  // namespace tq
