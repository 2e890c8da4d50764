// Records typed in an add run when the disk fails them: the temporary file
// is flushed before its records are appended, and records that could not be
// appended stay there until they are, offered each time the database is
// entered.
#include <gtest/gtest.h>

#include "tqdata_harness.h"

namespace tq::tqdata::testing {
namespace {

std::vector<std::string> Descriptions(const std::vector<RecordValues>& records) {
  std::vector<std::string> out;
  for (const RecordValues& r : records) out.push_back(Trim(r.text[0]) + (r.deleted ? "*" : ""));
  return out;
}

// The 1-based numbers of the logged changes that are `what`.
std::vector<uint64_t> Changes(const std::vector<std::string>& log, const std::string& what) {
  std::vector<uint64_t> found;
  for (uint64_t i = 0; i < log.size(); ++i)
    if (log[i] == what) found.push_back(i + 1);
  return found;
}

const std::string kTwoCourts = "21Alpha{CtrlW}ABeta{CtrlW}F";

TEST(TypedRecords, AFailedFinishKeepsThemAndOffersThemUntilTheyAreAdded) {
  uint64_t append = 0;
  {
    Office counting(uint64_t{0});
    counting.CreateAllTables();
    counting.Run(kTwoCourts + "00");
    const std::vector<uint64_t> writes = Changes(counting.faults().log(), "write COURTS.DBF");
    ASSERT_FALSE(writes.empty());
    append = writes.front();
  }
  Office office(append);  // the disk is full when the records are appended
  office.CreateAllTables();
  office.Run(kTwoCourts + " 00");
  EXPECT_TRUE(Shown(office, "COURTS.DBF could not be extended; the 2 records typed stay in"));
  EXPECT_TRUE(Shown(office, "are offered the next time"));
  EXPECT_TRUE(office.Records(db::kCourts).empty());
  EXPECT_EQ(Descriptions(office.Records(db::kCourts, "COURTS$.DBF")),
            (std::vector<std::string>{"Alpha", "Beta"}));

  // N keeps them, on entering and on choosing Add, which would need the file.
  office.Run("2N1N 00");
  EXPECT_TRUE(Shown(office, "2 records typed earlier could not be added. Add them now? (y/n)"));
  EXPECT_TRUE(Shown(office, "The records typed earlier stay in COURTS$.DBF until they are added"));
  EXPECT_TRUE(office.Records(db::kCourts).empty());
  EXPECT_EQ(office.Records(db::kCourts, "COURTS$.DBF").size(), 2u);

  // A pack writes its copy elsewhere: it goes ahead, and they still wait.
  office.CreateTable(db::kCourts,
                     {Values(db::kCourts, {"Gone"}, true), Values(db::kCourts, {"Kept"})});
  office.Run("2N2FY 00");
  EXPECT_FALSE(Shown(office, "The file could not be packed."));
  EXPECT_EQ(Descriptions(office.Records(db::kCourts)), (std::vector<std::string>{"Kept"}));
  EXPECT_EQ(office.Records(db::kCourts, "COURTS$.DBF").size(), 2u);

  // Y adds them, and only then is the file removed.
  office.Run("2Y00");
  EXPECT_EQ(Descriptions(office.Records(db::kCourts)),
            (std::vector<std::string>{"Kept", "Alpha", "Beta"}));
  EXPECT_FALSE(office.env().FileBytes("COURTS$.DBF"));
  office.Run("200");
  EXPECT_EQ(office.Records(db::kCourts).size(), 3u) << "nothing is offered twice";
}

// The add run's file is flushed after its last change and before its records
// are appended, and a failed flush is not taken for a good one: the record
// changed by E, whose write the failed flush loses, is not added as it stood
// before.
TEST(TypedRecords, TheTemporaryFileIsFlushedBeforeTheAppendAndAFailedFlushSaysSo) {
  const std::string keys = "21Superior{CtrlW}E{^Y}Federal{CtrlW}F";
  uint64_t flush = 0;
  {
    Office counting(uint64_t{0});
    counting.CreateAllTables();
    counting.CreateTable(db::kCourts, {Values(db::kCourts, {"Superior"})});
    counting.Run(keys + "00");
    const std::vector<std::string>& log = counting.faults().log();
    const uint64_t append = Changes(log, "write COURTS.DBF").front();
    const std::vector<uint64_t> tempWrites = Changes(log, "write COURTS$.DBF");
    ASSERT_FALSE(tempWrites.empty());
    ASSERT_LT(tempWrites.back(), append);
    for (uint64_t s : Changes(log, "sync COURTS$.DBF"))
      if (s > tempWrites.back() && s < append) flush = s;
    ASSERT_NE(flush, 0u) << "no flush of COURTS$.DBF between its last write and the append";
    EXPECT_EQ(Descriptions(counting.Records(db::kCourts)),
              (std::vector<std::string>{"Superior", "Federal"}));
  }
  Office office(flush);
  office.CreateAllTables();
  office.CreateTable(db::kCourts, {Values(db::kCourts, {"Superior"})});
  office.Run(keys + " 00");
  EXPECT_TRUE(Shown(office, "COURTS$.DBF could not be written; the records of this run are not"));
  EXPECT_EQ(Descriptions(office.Records(db::kCourts)), (std::vector<std::string>{"Superior"}));
  EXPECT_FALSE(office.env().FileBytes("COURTS$.DBF"));
}

// Records appended whose temporary file cannot be removed afterwards: the
// file is emptied instead, so that they are not offered, and added, again.
TEST(TypedRecords, AddedRecordsAreNotOfferedAgainWhenTheirFileCannotBeRemoved) {
  uint64_t removal = 0;
  {
    Office counting(uint64_t{0});
    counting.CreateAllTables();
    counting.Run(kTwoCourts + "00");
    const std::vector<std::string>& log = counting.faults().log();
    const uint64_t append = Changes(log, "write COURTS.DBF").front();
    for (uint64_t r : Changes(log, "remove COURTS$.DBF"))
      if (r > append && removal == 0) removal = r;
    ASSERT_NE(removal, 0u) << "COURTS$.DBF is not removed after the append";
  }
  Office office(removal);
  office.CreateAllTables();
  office.Run(kTwoCourts + "00");
  ASSERT_TRUE(office.faults().failed());
  EXPECT_EQ(Descriptions(office.Records(db::kCourts)), (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_TRUE(office.Records(db::kCourts, "COURTS$.DBF").empty());
  office.Run("2Y00");
  EXPECT_FALSE(Shown(office, "typed earlier could not be added"));
  EXPECT_EQ(Descriptions(office.Records(db::kCourts)), (std::vector<std::string>{"Alpha", "Beta"}));
}

}  // namespace
}  // namespace tq::tqdata::testing
