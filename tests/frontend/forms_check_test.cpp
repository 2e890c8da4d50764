#include "frontend/forms_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/console/memory_console.h"
#include "temp_office.h"
#include "tests/support/private_mounts.h"
#include "tests/wpoutput/wpd_text.h"
#include "textui/fileops.h"
#include "textui/text.h"

namespace tq {
namespace {

using testing::Bytes;
using testing::TempOffice;

// A WordPerfect document: signature, document pointer, product and file type,
// major and minor version, then a little text.
std::string Document(int minorVersion, std::string_view body = "Form text.") {
  std::string d = Bytes({0xFF, 'W', 'P', 'C', 16, 0, 0, 0, 1, 0x0A, 0, minorVersion, 0, 0, 0, 0});
  d += body;
  return d;
}

// The hook of a form whose signature flag is P (pleading) or L (letter), as
// codes.h builds it.
std::string ExpectedHook(const char* tail) {
  return std::string(
      code::View(std::string_view(tail) == "PSig~" ? code::kPleadingHook : code::kLetterHook));
}

// An office with nine form directories C:\F1\ .. C:\F9\ configured as user
// form paths 1 to 9 and the current form path at path 1.
class FormsCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDefaultPaths(record);
    for (int k = 1; k <= 9; ++k) {
      std::filesystem::create_directories(Dir(k));
      SetText(record.UserFormPath(k), "C:\\F" + std::to_string(k) + "\\");
    }
    paths.currentFormPath = record.UserFormPath(1);
  }

  std::filesystem::path Dir(int k) const { return office.DriveC() / ("F" + std::to_string(k)); }
  std::string Current() const { return std::string(TextView(paths.currentFormPath)); }

  // Each FindForm or CheckForms call with the keys it may use for error boxes.
  FormsChecker Checker(HookWrite write = {}) {
    console.OnKeyRead([this](const MemoryConsole&) {
      messages.push_back(std::string(TextView(session.ErrorText)));
    });
    return FormsChecker(session, record, paths, std::move(write));
  }

  TempOffice office;
  MemoryConsole console;
  Session session{console, false, office.files()};
  ConfigurationRecord record;
  WorkingPaths paths;
  std::vector<std::string> messages;  // error box texts, one per key read
};

TEST_F(FormsCheckTest, AHookedFormReadsAsItsTextFollowedByTheMacroName) {
  // An outside reader takes the comment as a comment and the merge codes as
  // codes: only the name of the signature macro is printed after the text.
  struct Case {
    char flag;
    const char* printed;
  };
  for (const Case& c :
       {Case{'P', "Form text.TqPath~B4PSig~\n"}, Case{'L', "Form text.TqPath~B4LSig~\n"},
        Case{'X', "Form text.TqPath~B4LSig~\n"}, Case{' ', "Form text.TqPath~B4LSig~\n"}}) {
    SCOPED_TRACE(c.flag);
    const auto hook = SignatureHook(c.flag);
    TempOffice::Write(Dir(1) / "HOOKED.WP", Document(1) + std::string(hook.begin(), hook.end()));
    TQ_WPD_TEXT(text, Dir(1) / "HOOKED.WP");
    EXPECT_EQ(text, c.printed);
  }
}

TEST_F(FormsCheckTest, FindFormKeepsTheCurrentPathWhenTheFormIsThere) {
  TempOffice::Write(Dir(1) / "A.WP", Document(1));
  TempOffice::Write(Dir(2) / "A.WP", Document(1));
  FormsChecker checker = Checker();
  checker.FindForm("A.WP");
  EXPECT_EQ(Current(), "C:\\F1\\");
  EXPECT_TRUE(messages.empty());
}

TEST_F(FormsCheckTest, AFormFoundInPathThreeIsLookedForThereFirstNextTime) {
  TempOffice::Write(Dir(3) / "X.WP", Document(1));
  TempOffice::Write(Dir(2) / "Y.WP", Document(1));
  TempOffice::Write(Dir(3) / "Y.WP", Document(1));
  FormsChecker checker = Checker();
  checker.FindForm("x.wp");  // names match without regard to case
  EXPECT_EQ(Current(), "C:\\F3\\");
  checker.FindForm("Y.WP");
  EXPECT_EQ(Current(), "C:\\F3\\");
}

TEST_F(FormsCheckTest, AFormPutInPlaceUnreportedIsFoundBeforeItIsReportedMissing) {
  // The form directories are listed by a first search; then a file system
  // mounted over one of them brings the form, which no change notification
  // tells of (as a form put there from another machine on a network drive).
  const std::optional<bool> found = testing::WithPrivateMounts([&] {
    FormsChecker checker = Checker();
    // Looked for there before: F5 is listed, without the form.
    if (FileExists(office.files(), "C:\\F5\\NEW.WP")) return false;
    if (!testing::MountOver(Dir(5).c_str())) return false;
    TempOffice::Write(Dir(5) / "new.wp", Document(1));
    paths.currentFormPath = record.UserFormPath(1);
    checker.FindForm("NEW.WP");  // no key is scripted: an error box would fail
    return Current() == "C:\\F5\\" && messages.empty();
  });
  if (!found) GTEST_SKIP() << "mounts cannot be made private here";
  EXPECT_TRUE(*found);
}

TEST_F(FormsCheckTest, AMissingFormIsReported) {
  console.AddKeys(MemoryConsole::Keys({key::kEsc}));
  FormsChecker checker = Checker();
  checker.FindForm("GONE.WP");
  EXPECT_EQ(messages, std::vector<std::string>{"Cannot find your form : GONE.WP"});
  EXPECT_EQ(Current(), "C:\\F1\\");
}

TEST_F(FormsCheckTest, CategoryIsNeverReported) {
  FormsChecker checker = Checker();  // no keys: an error box would throw
  checker.FindForm("CATEGORY");
  checker.CheckFormEntries(std::vector<FormEntry>{{"CATEGORY", 'P'}});
  EXPECT_TRUE(messages.empty());
}

TEST_F(FormsCheckTest, CategoryIsNotSearchedBeyondTheCurrentPath) {
  TempOffice::Write(Dir(2) / "CATEGORY", Document(1));
  FormsChecker checker = Checker();
  checker.CheckFormEntries(std::vector<FormEntry>{{"CATEGORY", 'P'}});
  EXPECT_EQ(TempOffice::Read(Dir(2) / "CATEGORY"), Document(1));
  EXPECT_EQ(Current(), "C:\\F1\\");
}

TEST_F(FormsCheckTest, AnEmptyFirstPathEndsTheCheckButNotTheFind) {
  record.UserFormPath(1)[0] = '\0';
  paths.currentFormPath = record.UserFormPath(1);
  TempOffice::Write(Dir(3) / "A.WP", Document(1));
  TempOffice::Write(Dir(2) / "B.WP", Document(1));
  FormsChecker checker = Checker();
  checker.FindForm("A.WP");
  EXPECT_EQ(Current(), "C:\\F3\\");
  checker.FindForm("B.WP");
  EXPECT_EQ(Current(), "C:\\F2\\");
  checker.CheckFormEntries(std::vector<FormEntry>{{"A.WP", 'P'}, {"B.WP", 'P'}});
  EXPECT_EQ(TempOffice::Read(Dir(3) / "A.WP"), Document(1));
  EXPECT_EQ(TempOffice::Read(Dir(2) / "B.WP"), Document(1) + ExpectedHook("PSig~"));
  EXPECT_EQ(Current(), "C:\\F2\\");
  EXPECT_TRUE(messages.empty());
}

TEST_F(FormsCheckTest, AFormOnlyInTheNinthPathIsFoundAndHookedThere) {
  // The last of the nine form paths is searched too, by the find and by the
  // page check, with nothing found in the eight before it.
  TempOffice::Write(Dir(9) / "LAST.WP", Document(1));
  FormsChecker checker = Checker();
  checker.FindForm("LAST.WP");
  EXPECT_EQ(Current(), "C:\\F9\\");
  paths.currentFormPath = record.UserFormPath(1);
  checker.CheckFormEntries(std::vector<FormEntry>{{"LAST.WP", 'P'}});
  EXPECT_EQ(Current(), "C:\\F9\\");
  EXPECT_EQ(TempOffice::Read(Dir(9) / "LAST.WP"), Document(1) + ExpectedHook("PSig~"));
  EXPECT_TRUE(messages.empty());
}

TEST_F(FormsCheckTest, CheckFormsMovesTheCurrentPath) {
  TempOffice::Write(Dir(4) / "C.WP", Document(1));
  FormsChecker checker = Checker();
  checker.CheckFormEntries(std::vector<FormEntry>{{"C.WP", 'L'}});
  EXPECT_EQ(Current(), "C:\\F4\\");
  EXPECT_EQ(TempOffice::Read(Dir(4) / "C.WP"), Document(1) + ExpectedHook("LSig~"));
}

TEST_F(FormsCheckTest, APageSearchesOnceButSeesWhatChangedMeanwhile) {
  // The check of a page reuses the searches its menu items just made, except
  // after an error box, during which the user may have put the form in place.
  FormsChecker checker = Checker();
  console.OnKeyRead([this](const MemoryConsole&) {
    TempOffice::Write(Dir(2) / "LATE.WP", Document(1));  // copied in while the box is up
  });
  console.AddKeys(MemoryConsole::Keys({key::kEsc}));
  checker.FindForm("LATE.WP");
  EXPECT_EQ(console.KeysLeft(), 0u);  // the box was shown
  checker.CheckFormEntries(std::vector<FormEntry>{{"LATE.WP", 'P'}});
  EXPECT_EQ(TempOffice::Read(Dir(2) / "LATE.WP"), Document(1) + ExpectedHook("PSig~"));

  // Nor do a page's answers outlive it: a form missing from one page's check
  // and added afterwards is found by the next page's.
  console.OnKeyRead([](const MemoryConsole&) { FAIL() << "no error box expected"; });
  checker.CheckFormEntries(std::vector<FormEntry>{{"NEXT.WP", 'L'}});
  TempOffice::Write(Dir(2) / "NEXT.WP", Document(1));
  checker.CheckFormEntries(std::vector<FormEntry>{{"NEXT.WP", 'L'}});
  EXPECT_EQ(TempOffice::Read(Dir(2) / "NEXT.WP"), Document(1) + ExpectedHook("LSig~"));
}

TEST_F(FormsCheckTest, TheHookIsAppendedOnceOverTwoRuns) {
  TempOffice::Write(Dir(1) / "A.WP", Document(1));
  for (int run = 0; run < 2; ++run) {
    FormsChecker checker = Checker();
    checker.CheckFormEntries(std::vector<FormEntry>{{"A.WP", 'P'}});
  }
  EXPECT_EQ(TempOffice::Read(Dir(1) / "A.WP"), Document(1) + ExpectedHook("PSig~"));
}

struct UntouchedCase {
  const char* name;
  std::string content;
  char flag;
};
void PrintTo(const UntouchedCase& c, std::ostream* os) {
  *os << c.name;
}

class FormsLeftAloneTest : public FormsCheckTest,
                           public ::testing::WithParamInterface<UntouchedCase> {};

TEST_P(FormsLeftAloneTest, IsNeverHooked) {
  TempOffice::Write(Dir(1) / "F.WP", GetParam().content);
  FormsChecker checker = Checker();
  checker.CheckFormEntries(std::vector<FormEntry>{{"F.WP", GetParam().flag}});
  EXPECT_EQ(TempOffice::Read(Dir(1) / "F.WP"), GetParam().content);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, FormsLeftAloneTest,
    ::testing::Values(UntouchedCase{"WordPerfect50", Document(0), 'P'},
                      UntouchedCase{"EndsInTilde", Document(1, "ends so~"), 'L'},
                      UntouchedCase{"NoSignatureNeeded", Document(1), 'N'},
                      UntouchedCase{"NotWordPerfect", "plain text of some length", 'P'},
                      UntouchedCase{"ShorterThanAHeader", Bytes({0xFF, 'W', 'P', 'C', 1}), 'P'},
                      UntouchedCase{"Empty", "", 'P'}),
    [](const auto& info) { return std::string(info.param.name); });

// A read-only document is never changed; one that needs the hook is named
// in the findings with why it has none, one that needs none is not.
struct ReadOnlyCase {
  const char* name;
  std::string content;
  char flag;
  bool refused;
};

class ReadOnlyFormTest : public FormsCheckTest,
                         public ::testing::WithParamInterface<ReadOnlyCase> {};

TEST_P(ReadOnlyFormTest, IsLeftAloneAndSaidWhereItNeedsTheHook) {
  TempOffice::Write(Dir(1) / "RO.WP", GetParam().content);
  ASSERT_EQ(chmod((Dir(1) / "RO.WP").c_str(), 0444), 0);
  FormsChecker checker = Checker();
  checker.CheckFormEntries(std::vector<FormEntry>{{"RO.WP", GetParam().flag}});
  EXPECT_EQ(TempOffice::Read(Dir(1) / "RO.WP"), GetParam().content);
  const FormsFindings findings = checker.TakeFindings();
  EXPECT_EQ(findings.hooksAdded, 0u);
  EXPECT_EQ(findings.hooksNotAdded,
            GetParam().refused ? std::vector<std::string>{"C:\\F1\\RO.WP (permission denied)"}
                               : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Documents, ReadOnlyFormTest,
    ::testing::Values(ReadOnlyCase{"NeedsTheHook", Document(1), 'P', true},
                      ReadOnlyCase{"HookedAlready", Document(1) + ExpectedHook("PSig~"), 'P',
                                   false},
                      ReadOnlyCase{"WordPerfect50", Document(0), 'L', false},
                      ReadOnlyCase{"NoSignatureNeeded", Document(1), 'N', false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormsCheckTest, ALinkOutOfTheDriveIsNeverHookedALinkInsideIs) {
  namespace fs = std::filesystem;
  const fs::path outside = office.Office().parent_path() / "outside";
  fs::create_directories(outside);
  TempOffice::Write(outside / "deed.wp", Document(1));
  TempOffice::Write(outside / "LEASE.WP", Document(1));
  TempOffice::Write(Dir(9) / "WILL.WP", Document(1));
  fs::create_symlink(outside / "deed.wp", Dir(1) / "DEED.WP");  // a form as a link
  fs::create_symlink(Dir(9) / "WILL.WP", Dir(2) / "WILL.WP");   // a link inside
  fs::remove(Dir(3));
  fs::create_directory_symlink(outside, Dir(3));  // a form folder as a link
  FormsChecker checker = Checker();
  checker.CheckFormEntries(
      std::vector<FormEntry>{{"DEED.WP", 'P'}, {"WILL.WP", 'L'}, {"LEASE.WP", 'P'}});
  EXPECT_EQ(TempOffice::Read(outside / "deed.wp"), Document(1));
  EXPECT_EQ(TempOffice::Read(outside / "LEASE.WP"), Document(1));
  EXPECT_EQ(TempOffice::Read(Dir(9) / "WILL.WP"), Document(1) + ExpectedHook("LSig~"));
  EXPECT_TRUE(messages.empty());
}

TEST_F(FormsCheckTest, AShortWriteIsRolledBack) {
  TempOffice::Write(Dir(1) / "A.WP", Document(1));
  size_t offered = 0;
  FormsChecker checker = Checker([&](OutputFile& file, const void* bytes, size_t n) {
    offered = n;
    WriteBytes(file, bytes, 30);  // the disk fills up part way
    return false;
  });
  checker.CheckFormEntries(std::vector<FormEntry>{{"A.WP", 'P'}});
  EXPECT_EQ(offered, 74u);
  EXPECT_EQ(TempOffice::Read(Dir(1) / "A.WP"), Document(1));
  EXPECT_EQ(checker.TakeFindings().hooksNotAdded,
            std::vector<std::string>{"C:\\F1\\A.WP (it could not be written whole)"});
}

TEST_F(FormsCheckTest, AFailedWriteLeavesTheDocument) {
  TempOffice::Write(Dir(1) / "A.WP", Document(1));
  FormsChecker checker = Checker([](OutputFile&, const void*, size_t) { return false; });
  checker.CheckFormEntries(std::vector<FormEntry>{{"A.WP", 'P'}});
  EXPECT_EQ(TempOffice::Read(Dir(1) / "A.WP"), Document(1));
}

class UnsafeNameTest : public FormsCheckTest, public ::testing::WithParamInterface<const char*> {};

// Every unsafe name below would otherwise reach C:\SECRET.WP (beside the form
// directories) or a file of another form directory.
TEST_P(UnsafeNameTest, IsNeitherFoundNorHooked) {
  const std::string secret = Document(1, "private");
  TempOffice::Write(office.DriveC() / "SECRET.WP", secret);
  TempOffice::Write(Dir(2) / "SECRET.WP", secret);
  TempOffice::Write(office.Office() / "SECRET.WP", secret);
  console.AddKeys(MemoryConsole::Keys({key::kEsc}));
  FormsChecker checker = Checker();
  checker.FindForm(GetParam());
  EXPECT_EQ(messages,
            std::vector<std::string>{std::string("Cannot find your form : ") + GetParam()});
  checker.CheckFormEntries(std::vector<FormEntry>{{GetParam(), 'P'}});
  EXPECT_EQ(TempOffice::Read(office.DriveC() / "SECRET.WP"), secret);
  EXPECT_EQ(TempOffice::Read(Dir(2) / "SECRET.WP"), secret);
  EXPECT_EQ(TempOffice::Read(office.Office() / "SECRET.WP"), secret);
  EXPECT_EQ(Current(), "C:\\F1\\");
}

INSTANTIATE_TEST_SUITE_P(Names, UnsafeNameTest,
                         ::testing::Values("..\\SECRET.WP", "../SECRET.WP", "\\SECRET.WP",
                                           "C:SECRET.WP", "C:\\SECRET.WP", "..\\F2\\SECRET.WP",
                                           "/SECRET.WP", ".."));

TEST_F(FormsCheckTest, AnEmptyCurrentPathLooksInTheProductDirectory) {
  paths.currentFormPath[0] = '\0';
  TempOffice::Write(office.Office() / "HERE.WP", Document(1));
  FormsChecker checker = Checker();
  checker.FindForm("HERE.WP");
  checker.CheckFormEntries(std::vector<FormEntry>{{"HERE.WP", 'L'}});
  EXPECT_EQ(TempOffice::Read(office.Office() / "HERE.WP"), Document(1) + ExpectedHook("LSig~"));
}

}  // namespace
}  // namespace tq
