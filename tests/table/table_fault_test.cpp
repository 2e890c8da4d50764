// A write, flush, rename, truncate or create that fails at every point of a
// pack and of an append, with the machine stopping there or going on: the
// table and its index must open sound afterwards, with the old content or
// the new one, never a mix.
#include <gtest/gtest.h>

#include "table_fixtures.h"

namespace tq::table {
namespace {

using testing::AllRecords;
using testing::Court;
using testing::IndexOf;
using testing::WriteTable;

// Enough records for an index of several pages.
std::vector<std::string> OldRecords() {
  std::vector<std::string> records;
  for (int i = 0; i < 30; ++i)
    records.push_back(Court("Court " + std::to_string(500 - i * 7), i % 4 == 1));
  return records;
}

void Prepare(MemoryEnv& env) {
  WriteTable(env, db::kCourts, OldRecords());
  ASSERT_TRUE(Database::Open(env, "COURTS.DBF", IndexOf(db::kCourts), true, {}));
}

struct Operation {
  const char* name;
  std::function<bool(Database&)> run;
  std::vector<std::string> newRecords;
};

std::vector<std::string> Packed() {
  std::vector<std::string> live;
  for (const std::string& r : OldRecords())
    if (r[0] != '*') live.push_back(r);
  std::sort(live.begin(), live.end());
  return live;
}

std::vector<std::string> Appended() {
  std::vector<std::string> all = OldRecords();
  for (const char* d : {"Appeals", "Zoning Board", "Court 001"}) all.push_back(Court(d));
  return all;
}

const std::vector<Operation>& Operations() {
  static const std::vector<Operation> kOperations = {
      {"Pack",
       [](Database& db) {
         std::string error;
         return db.Pack(error, {});
       },
       Packed()},
      {"Append",
       [](Database& db) {
         return db.Append({Court("Appeals"), Court("Zoning Board"), Court("Court 001")});
       },
       Appended()},
  };
  return kOperations;
}

class FaultTest : public ::testing::TestWithParam<std::tuple<size_t, bool>> {};

TEST_P(FaultTest, EveryFailurePointLeavesTheOldOrTheNewTableWhole) {
  const Operation& operation = Operations()[std::get<0>(GetParam())];
  const bool crash = std::get<1>(GetParam());
  const std::vector<std::string> oldRecords = OldRecords();
  bool completed = false;
  uint64_t points = 0;
  for (uint64_t failAt = 1; !completed && failAt < 1000; ++failAt) {
    SCOPED_TRACE("failing operation " + std::to_string(failAt));
    MemoryEnv env;
    Prepare(env);
    FaultEnv faulty(env, failAt, crash);
    bool reported = false;
    {
      Result<Database> db = Database::Open(faulty, "COURTS.DBF", IndexOf(db::kCourts), true, {});
      ASSERT_TRUE(db) << db.error();
      reported = operation.run(*db);
    }
    completed = !faulty.failed();
    if (!completed) ++points;

    Result<Database> db = Database::Open(env, "COURTS.DBF", IndexOf(db::kCourts), true, {});
    ASSERT_TRUE(db) << db.error();
    const std::vector<std::string> records = AllRecords(db->table());
    const bool isOld = records == oldRecords;
    const bool isNew = records == operation.newRecords;
    ASSERT_TRUE(isOld || isNew) << records.size() << " records";
    if (completed) {
      EXPECT_TRUE(isNew && reported);
    }
    if (isOld && !crash) {
      EXPECT_FALSE(reported);  // a failure is never reported as success
    }
    EXPECT_EQ(IndexDisagreement(*db->index(), db->table(), *db->key()), std::nullopt);
    // Whatever the crash left beyond the records is gone after the next change.
    ASSERT_TRUE(db->Append({Court("After")}));
    Result<Table> table = Table::Open(env, "COURTS.DBF", false);
    ASSERT_TRUE(table);
    EXPECT_TRUE(table->remarks().Clean());
    EXPECT_EQ(table->RecordCount(), records.size() + 1);
  }
  EXPECT_TRUE(completed);
  EXPECT_GE(points, 3u);  // the operation had failure points to try
}

INSTANTIATE_TEST_SUITE_P(PackAndAppend, FaultTest,
                         ::testing::Combine(::testing::Values(0u, 1u), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(Operations()[std::get<0>(info.param)].name) +
                                  (std::get<1>(info.param) ? "Crash" : "FullDisk");
                         });

}  // namespace
}  // namespace tq::table
