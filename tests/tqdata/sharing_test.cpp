// tqdata beside other programs on the same database: it waits for readers
// (the front end rewriting menus) before it changes a table, and where
// another writer holds the table it offers to show it without changes.
#include <gtest/gtest.h>

#include "tqdata_harness.h"

namespace tq::tqdata::testing {
namespace {

RecordValues Court(const std::string& description) {
  return Values(db::kCourts, {description, "SUPERIOR COURT"});
}

std::unique_ptr<FileLock> Lock(Office& office, const char* name, LockKind kind) {
  Result<std::unique_ptr<FileLock>> lock = office.env().files().Lock(name, kind);
  EXPECT_TRUE(lock);
  return lock ? std::move(*lock) : nullptr;
}

TEST(Sharing, AnAddWaitsForAReaderThatLetsGoAndSaysSo) {
  Office office;
  office.CreateAllTables();
  std::unique_ptr<FileLock> reader = Lock(office, "COURTS.DBF", LockKind::kShared);
  std::string shownWhileWaiting;
  office.env().SetLockPatience({std::chrono::seconds(60), std::chrono::milliseconds(100), [&] {
                                  shownWhileWaiting = Row(office.Now(), 23);
                                  reader.reset();
                                }});
  office.Run("21Superior{CtrlW}F00");
  EXPECT_EQ(Trim(shownWhileWaiting),
            "COURTS.DBF is being read by another program; waiting, 60 seconds left ...");
  ASSERT_EQ(office.Records(db::kCourts).size(), 1u);
}

// The courts held by another writer: looked at, never changed.
TEST(Sharing, ADatabaseAnotherProgramChangesCanBeViewedWithoutChanges) {
  Office office;
  office.CreateAllTables();
  office.CreateTable(db::kCourts,
                     {Court("Gamma"), Values(db::kCourts, {"Alpha", "A"}, true), Court("Beta")});
  std::unique_ptr<FileLock> writer = Lock(office, "COURTS.DBF", LockKind::kExclusive);
  const auto before = office.env().FileBytes("COURTS.DBF");
  // N: back to the main menu. Y: the menu, whose Add is refused; the loop,
  // where E and Del do nothing and N moves; no question about the marked one.
  office.Run("2N2Y12E{Del}NF00");
  EXPECT_TRUE(Shown(office,
                    "COURTS.DBF is being changed in another program. View it without changes? "
                    "(y/n)"));
  EXPECT_TRUE(Shown(office, "VIEW ONLY:  another program is changing COURTS.DBF."));
  const ScreenMemory* loop = LastWith(office, 24, "VIEW ONLY : :");
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(Row(*loop, 24).find("{E}dit"), std::string::npos);
  EXPECT_EQ(Row(*loop, 24).find("{Del}"), std::string::npos);
  EXPECT_EQ(Trim(Row(*loop, 4).substr(27, 30)), "Beta") << "N moved on from the first";
  EXPECT_FALSE(Shown(office, "Press {Ctrl-W} to Exit")) << "E edits nothing";
  EXPECT_FALSE(Shown(office, "OK to permanently delete"));
  EXPECT_EQ(office.env().FileBytes("COURTS.DBF"), before);
  EXPECT_FALSE(office.env().FileBytes("COURTS$.DBF"));
  EXPECT_FALSE(office.env().FileBytes("COURTS.NDX")) << "its index is built in memory only";
}

// Records typed earlier wait while another program changes the table: a
// view cannot add them, so it does not offer to, and leaves them waiting.
TEST(Sharing, AViewDoesNotOfferTheRecordsTypedEarlier) {
  Office office;
  office.CreateAllTables();
  office.CreateTable(db::kCourts, {Court("Gamma")});
  const std::string typed =
      table::EncodeHeader(db::StructureOf(db::kCourts), 1, office.env().Today()) +
      EncodeRecord(db::kCourts, Court("Typed")) + "\x1A";
  office.env().SetFile("COURTS$.DBF", typed);
  std::unique_ptr<FileLock> writer = Lock(office, "COURTS.DBF", LockKind::kExclusive);
  office.Run("2Y00");
  EXPECT_TRUE(Shown(office, "View it without changes? (y/n)"));
  EXPECT_FALSE(Shown(office, "typed earlier could not be added"));
  EXPECT_EQ(office.env().FileBytes("COURTS$.DBF"), typed);
  writer.reset();
  office.Run("2N00");
  EXPECT_TRUE(Shown(office, "1 record typed earlier could not be added. Add it now? (y/n)"));
}

TEST(Sharing, TheFormsBrowseOfAViewShowsNoEdit) {
  Office office;
  office.CreateAllTables();
  office.CreateTable(db::kForms, {Values(db::kForms, {"1", "Complaint"})});
  std::unique_ptr<FileLock> writer = Lock(office, "FORMS.DBF", LockKind::kExclusive);
  const auto before = office.env().FileBytes("FORMS.DBF");
  office.Run("4Y3EF00");
  const ScreenMemory* browse = LastWith(office, 22, "BROWSE:");
  ASSERT_NE(browse, nullptr);
  EXPECT_EQ(Row(*browse, 22).find("{E}dit"), std::string::npos);
  EXPECT_NE(Row(*browse, 22).find("{I}solate"), std::string::npos);
  EXPECT_FALSE(Shown(office, "VIEW ONLY : :")) << "E never reached the loop";
  EXPECT_EQ(office.env().FileBytes("FORMS.DBF"), before);
}

}  // namespace
}  // namespace tq::tqdata::testing
