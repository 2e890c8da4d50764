// The generated product templates as an outside reader sees them, and the
// pleading start file built on one by the attorney rewrite.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "database/layouts.h"
#include "platform/console/memory_console.h"
#include "tests/support/dbf_builder.h"
#include "tests/wpoutput/wpd_text.h"
#include "wpoutput/rewrites.h"
#include "wpoutput/wpwriter.h"

namespace tq {
namespace {

namespace fs = std::filesystem;
using test::ReadAll;
using test::WriteAll;

const fs::path kTemplates = TQ_TEMPLATE_DIR;

// The length is given because the prefix holds zero bytes, and a string built from the pointer
// alone would end at the first of them.
std::string DocPrefix() {
  return std::string(reinterpret_cast<const char*>(kDocumentPrefix), 76);
}

// Three checks on one file: its first 76 bytes are the document prefix, its printed text is a
// single line end, and its margins and line height show up in the raw structure, since printed
// text cannot show them.
TEST(TemplateTest, PleadingTemplateIsAnEmptyFirstPageWithPleadingMargins) {
  const fs::path file = kTemplates / "PLEAD51.FMT";
  const std::string bytes = ReadAll(file);
  ASSERT_GT(bytes.size(), 76u);
  EXPECT_EQ(bytes.substr(0, 76), DocPrefix());
  TQ_WPD_TEXT(text, file);
  EXPECT_EQ(text, "\n");
  // A missing wpd2text has already ended the test as a skip, so from here on a missing wpd2raw
  // counts as a failure.
  const std::optional<std::string> raw = test::WpdRaw(file);
  ASSERT_TRUE(raw);
  for (const char* property :
       {"fo:margin-top: 1.0000in", "fo:margin-bottom: 0.6667in", "fo:margin-left: 1.4000in",
        "fo:margin-right: 0.6000in", "fo:line-height: 100.0000%"}) {
    EXPECT_NE(raw->find(property), std::string::npos) << property << " in\n" << *raw;
  }
}

TEST(TemplateTest, ReportTemplateHeadsTheColumnsOfTheReportParagraphs) {
  const fs::path file = kTemplates / "REPORT.FMT";
  const std::string bytes = ReadAll(file);
  ASSERT_GT(bytes.size(), 76u);
  EXPECT_EQ(bytes.substr(0, 76), DocPrefix());
  TQ_WPD_TEXT(text, file);
  EXPECT_EQ(text, "Torvanquillet Forms Report\n\nNumber\tFile name\tDescription; comments\n\n");

  // A paragraph appended as the forms report writes it lines up under the
  // headings: the same tab and indent codes, in the same places.
  const fs::path report = fs::temp_directory_path() / ("tq_report_" + std::to_string(::getpid()));
  // The codes contain zero bytes, hence the explicit lengths 9 and 11. Their positions are low
  // byte first in 1/1200 inch: 40 05 is 0540h = 1344, or 1.12 in, and A0 0E is 0EA0h = 3744, or
  // 3.12 in, the two stops that the next test looks for.
  WriteAll(report, bytes + " 2.000" + std::string("\xC1\x00\x40\x05\x40\x05\x0B\x00\xC1", 9) +
                       "LEASE.WP" +
                       std::string("\xC2\x00\xB8\x0B\xA0\x0E\xA0\x0E\x1F\x00\xC2", 11) +
                       "Lease agreement; \n\n");
  TQ_WPD_TEXT(withParagraph, report);
  fs::remove(report);
  EXPECT_EQ(withParagraph, text + " 2.000\tLEASE.WP\tLease agreement; \n\n");
}

// The columns stand on stops of the report's own, not on a reader's defaults:
// every paragraph carries the same two stops, past the widest number (six
// characters) and the widest file name (twelve).
TEST(TemplateTest, ReportTemplateSetsTheTabStopsOfItsColumns) {
  const fs::path file = kTemplates / "REPORT.FMT";
  const std::optional<std::string> raw = test::WpdRaw(file);
  if (!raw) GTEST_SKIP() << "wpd2raw is not installed";
  const std::string stops =
      "style:tab-stops: ((style:position: 1.1200in), (style:position: 3.1200in))";
  size_t paragraphs = 0;
  // Each paragraph is taken from its opening call to the end of that line, so a stop list
  // elsewhere in the output cannot satisfy the check.
  for (size_t at = raw->find("openParagraph("); at != std::string::npos;
       at = raw->find("openParagraph(", at + 1)) {
    ++paragraphs;
    const size_t end = raw->find('\n', at);
    EXPECT_NE(raw->substr(at, end - at).find(stops), std::string::npos)
        << raw->substr(at, end - at);
  }
  // Without a lower bound the loop would pass on output that has no paragraph at all.
  EXPECT_GE(paragraphs, 3u);
}

class AttorneyRewriteTest : public test::TempDirTest {
 protected:
  // The base class must run first: it makes the temporary directory current, and the relative
  // names used here and in the tests land there. The counts 10 and 9 copy the paths without the
  // literal's NUL.
  void SetUp() override {
    TempDirTest::SetUp();
    WriteAll("PLEAD51.FMT", ReadAll(kTemplates / "PLEAD51.FMT"));
    std::memcpy(paths_.productPath.data(), "C:\\TQUILL\\", 10);
    std::memcpy(paths_.currentFormPath.data(), "C:\\FORMS\\", 9);
  }
  static std::string Header(uint32_t count = 0) {
    return tq::testing::DbfHeader(db::kAttorney, count);
  }
  // Each run gets a new session, so a test that runs twice carries over just the console, the
  // paths and the files in the directory.
  RewriteResult Run() {
    Session session(console_, false, files());
    RewriteContext context{session, paths_, nullptr};
    return RewriteAttorney(context);
  }
  // The end shared by both start files. Its first code differs from Narrow() in one word, the
  // right margin: D0 02 is 02D0h = 720, or 0.6 in, the template's own value, so the margin is
  // restored before the macro lines.
  std::string Closing() const {
    return std::string("\n\xD0\x01\x0C\x00\xB0\x04\xB0\x04\x90\x06\xD0\x02\x0C\x00\x01\xD0\n", 18) +
           std::string("\xDE\x20\x04\x00\x04\x00\x20\xDE", 8) + "TqPath~C:\\TQUILL\\~" +
           std::string("\xDE\x28\x04\x00\x04\x00\x28\xDE", 8) + "C:\\TQUILL\\-GetClnt.WPM~";
  }
  // Sets the left margin to 0690h = 1680, or 1.4 in as in the template, and the right one to 0E10h
  // = 3600, or 3 in.
  static std::string Narrow() {
    return std::string("\xD0\x01\x0C\x00\xB0\x04\xB0\x04\x90\x06\x10\x0E\x0C\x00\x01\xD0", 16);
  }
  MemoryConsole console_;
  WorkingPaths paths_;
};

TEST_F(AttorneyRewriteTest, FirstRecordBecomesTheStartFile) {
  // Byte 0 of a record is the dBASE deletion flag, so fields start at 1. With fields of 65
  // characters the third starts at 1 + 2 * 65 = 131. Both records are alike, so the expected bytes
  // also prove that the text is written once.
  std::string record(846, ' ');
  std::memcpy(&record[1], "JOHN SMITH", 10);
  std::memcpy(&record[1 + 2 * 65], "Attorney(s) for ?", 17);
  WriteAll("ATTORNEY.DBF", Header(2) + record + record + "\x1A");
  EXPECT_EQ(Run(), RewriteResult::kDone);
  const std::string bytes = ReadAll("-START.PF");
  const std::string tmpl = ReadAll("PLEAD51.FMT");
  // The "?" that ends the third field is not copied: the A7 A8 pair and the prompt for the client
  // names stand in its place.
  EXPECT_EQ(bytes, tmpl + "JOHN SMITH\n\n" + Narrow() + "Attorney(s) for \xA7\xA8" +
                       std::string("\xDE\x60\x04\x00\x04\x00\x60\xDE", 8) +
                       "Type client(s) names, then F9,~" + Closing());
  EXPECT_STREQ(paths_.currentFormPath.data(), "C:\\FORMS\\") << "put back afterwards";
  TQ_WPD_TEXT(text, dir_ / "-START.PF");
  EXPECT_EQ(text,
            "JOHN SMITH\n\nAttorney(s) for Type client(s) names, then F9,~\n\n"
            "TqPath~C:\\TQUILL\\~C:\\TQUILL\\-GetClnt.WPM~\n");
}

TEST_F(AttorneyRewriteTest, DatabaseWithoutRecordGivesAWellFormedStartFile) {
  // A header with a count of zero and the 1Ah end mark is a valid empty table: the start file then
  // has neither attorney lines nor a prompt, but keeps both margin codes and the macro lines.
  WriteAll("ATTORNEY.DBF", Header() + "\x1A");
  EXPECT_EQ(Run(), RewriteResult::kDone);
  const std::string written = ReadAll("-START.PF");
  EXPECT_EQ(written, ReadAll("PLEAD51.FMT") + Narrow() + "\xA7\xA8" + Closing());
  TQ_WPD_TEXT(text, dir_ / "-START.PF");
  EXPECT_EQ(text, "\n\nTqPath~C:\\TQUILL\\~C:\\TQUILL\\-GetClnt.WPM~\n");
  // Without its 1Ah the table is not sound: not read, the start file kept.
  WriteAll("ATTORNEY.DBF", Header());
  EXPECT_EQ(Run(), RewriteResult::kDatabaseRefused);
  EXPECT_EQ(ReadAll("-START.PF"), written);
}

// A missing database and a read-only one give the same result, and after both the older start file
// and the form path must be as they were.
TEST_F(AttorneyRewriteTest, UnopenableDatabaseEndsTheRewriteUntouched) {
  WriteAll("-START.PF", "older");
  EXPECT_EQ(Run(), RewriteResult::kDatabaseUnavailable);  // missing
  WriteAll("ATTORNEY.DBF", Header() + "\x1A");
  ::chmod("ATTORNEY.DBF", 0444);
  EXPECT_EQ(Run(), RewriteResult::kDatabaseUnavailable);  // read-only
  EXPECT_EQ(ReadAll("-START.PF"), "older");
  EXPECT_STREQ(paths_.currentFormPath.data(), "C:\\FORMS\\");
}

}  // namespace
}  // namespace tq
