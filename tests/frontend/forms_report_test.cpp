#include "frontend/forms_report.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console/memory_console.h"
#include "temp_office.h"
#include "tests/support/dbf_builder.h"
#include "textui/text.h"

namespace tq {
namespace {

using testing::Bytes;
using testing::TempOffice;

// Any small WordPerfect 5.1 document serves as the template.
const std::string kTemplate =
    Bytes({0xFF, 'W', 'P', 'C', 16, 0, 0, 0, 1, 0x0A, 0, 1, 0, 0, 0, 0}) + "Forms\n\n";

const std::string kTab = Bytes({0xC1, 0x00, 0x40, 0x05, 0x40, 0x05, 0x0B, 0x00, 0xC1});
const std::string kIndent =
    Bytes({0xC2, 0x00, 0xB8, 0x0B, 0xA0, 0x0E, 0xA0, 0x0E, 0x1F, 0x00, 0xC2});

// Cuts a value that is too long as well as padding a short one, so the columns after it keep their
// offsets: "T.WP" in a width of 12 gets 8 blanks.
std::string Field(std::string_view value, size_t width) {
  std::string f(value);
  f.resize(width, ' ');
  return f;
}

// The tests fill this by position in braces, so the order of the members matters; a form given
// only its four texts is undeleted and has flag N.
struct Form {
  std::string number, description, comments, fileName;
  char flag = 'N';
  char deletion = ' ';
};

// A record is 1 + 6 + 30 + 65 + 12 + 1 = 115 bytes. The file name starts at offset 102, behind the
// comments, although the report prints it second.
std::string Record(const Form& f) {
  return std::string(1, f.deletion) + Field(f.number, 6) + Field(f.description, 30) +
         Field(f.comments, 65) + Field(f.fileName, 12) + std::string(1, f.flag);
}

std::string FormsFile(std::initializer_list<Form> forms, bool endMark = true) {
  std::string file = testing::DbfHeader(db::kForms, static_cast<uint32_t>(forms.size()));
  for (const Form& f : forms) file += Record(f);
  if (endMark) file += '\x1A';
  return file;
}

class FormsReportTest : public ::testing::Test {
 protected:
  void SetUp() override { TempOffice::Write("Report.FMT", kTemplate); }

  std::string Report(const std::string& formsFile) {
    TempOffice::Write("FORMS.DBF", formsFile);
    // What it wrote, or left, is what the tests compare.
    static_cast<void>(WriteFormsReport(session));
    return TempOffice::Read(office.Host("TqForms.RPT"));
  }

  TempOffice office;
  MemoryConsole console;
  Session session{console, false, office.files()};
};

TEST_F(FormsReportTest, NoRecordsGiveAnExactCopyOfTheTemplate) {
  EXPECT_EQ(Report(FormsFile({})), kTemplate);
}

TEST_F(FormsReportTest, TheLeaseExample) {
  // The "; " follows a description even when the comments are empty.
  EXPECT_EQ(Report(FormsFile({{" 2.000", "Lease agreement", "", "LEASE.WP"}})),
            kTemplate + " 2.000" + kTab + "LEASE.WP" + kIndent + "Lease agreement; " + "\n\n");
}

struct ParagraphCase {
  const char* name;
  Form form;
  std::string paragraph;
};
void PrintTo(const ParagraphCase& c, std::ostream* os) {
  *os << c.name;
}

class FormsReportParagraphTest : public FormsReportTest,
                                 public ::testing::WithParamInterface<ParagraphCase> {};

TEST_P(FormsReportParagraphTest, WritesThePieces) {
  EXPECT_EQ(Report(FormsFile({GetParam().form})), kTemplate + GetParam().paragraph);
}

// Trailing blanks of a column are dropped but leading ones stay: " 1.000" keeps its blank, while
// an empty number, stored as six blanks, prints nothing. The length 21 in the last case counts 3 +
// 4 + 2 + 6 + 4 + 2 bytes and must change with the literal.
INSTANTIATE_TEST_SUITE_P(
    Records, FormsReportParagraphTest,
    ::testing::Values(
        ParagraphCase{"EmptyDescriptionHasNoSeparator",
                      {"10.500", "", "Use for tenants", "T.WP"},
                      "10.500" + kTab + "T.WP" + kIndent + "Use for tenants\n\n"},
        ParagraphCase{"DescriptionAndComments",
                      {" 1.000", "Will", "Simple will", "WILL.WP"},
                      " 1.000" + kTab + "WILL.WP" + kIndent + "Will; Simple will\n\n"},
        ParagraphCase{"DeletedRecordIsListed",
                      {" 3.000", "Old", "", "OLD.WP", 'P', '*'},
                      " 3.000" + kTab + "OLD.WP" + kIndent + "Old; \n\n"},
        ParagraphCase{"EverythingEmpty", {"", "", "", ""}, kTab + kIndent + "\n\n"},
        // A byte of 80h or above, or below 20h, would be a function code:
        // such characters are written as WordPerfect characters; '~' is text.
        ParagraphCase{"CharactersAsWordPerfectCharacters",
                      {" 4.000", "Caf\x82", "~tilde\x01", "E.WP"},
                      " 4.000" + kTab + "E.WP" + kIndent +
                          std::string("Caf\xC0\x29\x01\xC0; ~tilde\xC0\x07\x05\xC0\n\n", 21)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormsReportTest, RecordsFollowInFileOrder) {
  // The numbers descend here, so a listing sorted by number would fail.
  const std::string report =
      Report(FormsFile({{" 2.000", "B", "", "B.WP"}, {" 1.000", "A", "", "A.WP"}}));
  EXPECT_EQ(report, kTemplate + " 2.000" + kTab + "B.WP" + kIndent + "B; \n\n" + " 1.000" + kTab +
                        "A.WP" + kIndent + "A; \n\n");
}

// The byte after the last record is read as the next record's deletion flag;
// an end mark in the following number chunk stops the listing. Such a file
// is the table check's to judge: the walk reads it when the check has let it
// through.
TEST_F(FormsReportTest, AnEndMarkInsideTheNumberEndsTheList) {
  std::string file = FormsFile({{" 1.000", "A", "", "A.WP"}, {"  \x1A", "B", "", "B.WP"}});
  EXPECT_EQ(Report(file), kTemplate + " 1.000" + kTab + "A.WP" + kIndent + "A; \n\n");
}

TEST_F(FormsReportTest, AMissingTemplateLeavesTheOldReport) {
  std::filesystem::remove("Report.FMT");
  TempOffice::Write("TqForms.RPT", "older report");
  console.AddKeys(MemoryConsole::Keys({key::kEsc}));
  std::string message;
  // The text is taken at the key read, while the error box is waiting for the scripted Esc.
  console.OnKeyRead([&](const MemoryConsole&) { message = TextView(session.ErrorText); });
  EXPECT_EQ(Report(FormsFile({{" 1.000", "A", "", "A.WP"}})), "older report");
  EXPECT_EQ(message, "Could not find source to copy.");
}

TEST_F(FormsReportTest, AnEmptyTableAndAMissingFileGiveTheTemplate) {
  EXPECT_EQ(Report(FormsFile({})), kTemplate);
  std::filesystem::remove("FORMS.DBF");
  EXPECT_TRUE(WriteFormsReport(session));
  EXPECT_EQ(TempOffice::Read(office.Host("TqForms.RPT")), kTemplate);
}

// A forms table that is not sound is not read, and the report of the last
// run stays (the forms rewrite before it has said why).
TEST_F(FormsReportTest, AnUnsoundTableLeavesTheOldReport) {
  const std::string forms[] = {std::string(100, ' '),
                               FormsFile({{" 5.000", "Last", "", "L.WP"}}, false)};
  for (const std::string& file : forms) {
    TempOffice::Write("TqForms.RPT", "older report");
    EXPECT_EQ(Report(file), "older report");
  }
}

}  // namespace
}  // namespace tq
