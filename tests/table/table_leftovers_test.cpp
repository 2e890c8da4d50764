// What stands beside a table under the names of its temporaries when a
// writer opens it: typed records to offer, or a leftover to remove with a
// message that says what it was.
#include <gtest/gtest.h>

#include "database/table_structure.h"
#include "table_fixtures.h"

namespace tq::table {
namespace {

using testing::AllRecords;
using testing::Court;
using testing::IndexOf;
using testing::WriteTable;

// The second record carries the deletion mark, so the cases can tell a copy of the whole table
// (three records) from a packed one (two).
std::vector<std::string> TableRecords() {
  return {Court("Superior"), Court("Municipal", true), Court("Appeals")};
}

// A header counting `count` records, then `records` (fewer, or pages of
// zeros) and the end mark.
std::string TableBytes(uint32_t count, const std::vector<std::string>& records, Date today) {
  // The count goes into the header as given and is never compared with the records, which lets a
  // case claim records that the body lacks.
  std::string bytes = EncodeHeader(StructureOf(db::kCourts), count, today);
  for (const std::string& r : records) bytes += r;
  bytes.push_back(static_cast<char>(kEndMark));
  return bytes;
}

// One file put beside the table, and what opening the table must make of it.
struct LeftoverCase {
  const char* name;
  const char* file;  // COURTS$.DBF or COURTS$.NEW
  std::function<std::string(Date)> bytes;
  // Empty: the file is kept. Else the start of the message, and it is gone.
  const char* message;
  std::vector<std::string> offered;  // what tqdata may add from COURTS$.DBF
};

// A function-local static, because the suite registration below already calls this while globals
// are being initialised. The lambdas outlive the first call, so they capture the zeros by value.
const std::vector<LeftoverCase>& Cases() {
  const std::string zeros(Court("").size(), '\0');
  static const std::vector<LeftoverCase> kCases = {
      {"TypedRecordsAreKept",
       "COURTS$.DBF",
       [](Date d) {
         // The marked record in the middle is not offered, so three records in the file give two
         // to add.
         return TableBytes(3, {Court("Federal"), Court("Superior", true), Court("Tax")}, d);
       },
       "",
       {Court("Federal"), Court("Tax")}},
      {"AnEmptyTemporaryIsKept",
       "COURTS$.DBF",
       [](Date d) { return TableBytes(0, {}, d); },
       "",
       {}},
      {"AZeroedRecordAmongTypedOnesIsNotOffered",
       "COURTS$.DBF",
       [zeros](Date d) {
         // One typed record is enough to keep the whole file, zeros included.
         return TableBytes(2, {zeros, Court("Federal")}, d);
       },
       "",
       {Court("Federal")}},
      {"AnOlderPacksCopyIsRemoved",
       "COURTS$.DBF",
       [](Date d) {
         // The table's live records in another order and without the deleted one: a match cannot
         // depend on position.
         return TableBytes(2, {Court("Appeals"), Court("Superior")}, d);
       },
       "COURTS$.DBF holds only records that COURTS.DBF has already",
       {}},
      {"AnOlderImportsCopyIsRemovedWithoutItsRows",
       "COURTS$.DBF",
       [](Date d) {
         // All three table records come first, in table order and with the deleted one, then one
         // more. That opening makes Federal an import's row here, though the first case offers the
         // same record.
         std::vector<std::string> copy = TableRecords();
         copy.push_back(Court("Federal"));
         return TableBytes(4, copy, d);
       },
       "COURTS$.DBF is a copy of COURTS.DBF with 1 more record, left by an import",
       {}},
      {"PagesOfZerosAreRemoved",
       "COURTS$.DBF",
       [zeros](Date d) {
         return TableBytes(2, {zeros, zeros}, d);
       },
       "COURTS$.DBF holds 2 records that are no whole records",
       {}},
      {"AHeaderCountingRecordsThatAreNotThereIsRemoved",
       "COURTS$.DBF",
       [](Date d) {
         // Dropping the end mark leaves a bare header that counts 22 records.
         std::string bytes = TableBytes(22, {}, d);
         bytes.pop_back();
         return bytes;
       },
       "COURTS$.DBF holds no whole table",
       {}},
      {"ACopyAPackDidNotFinishIsRemoved",
       "COURTS$.NEW",
       [](Date d) {
         return TableBytes(2, {Court("Appeals"), Court("Superior")}, d);
       },
       "COURTS$.NEW, the copy of COURTS.DBF that a pack or import did not finish, is removed",
       {}},
  };
  return kCases;
}

class LeftoverTest : public ::testing::TestWithParam<size_t> {};

// Each case runs the same path: a reader looks, a writer opens and keeps or removes the file, then
// the offered records are appended.
TEST_P(LeftoverTest, AWriterKeepsTypedRecordsAndRemovesWhatIsNone) {
  const LeftoverCase& c = Cases()[GetParam()];
  MemoryEnv env;
  WriteTable(env, db::kCourts, TableRecords());
  const std::string bytes = c.bytes(env.Today());
  env.SetFile(c.file, bytes);

  // A reader looks without touching it, and is never offered a leftover.
  {
    Result<Database> reader = Database::Open(env, "COURTS.DBF", IndexOf(db::kCourts), false, {});
    ASSERT_TRUE(reader) << reader.error();
    // For a file that the writer will remove, the reader must already get an empty list and no
    // error.
    Result<std::vector<std::string>> offered = reader->RecordsToAdd("COURTS$.DBF");
    ASSERT_TRUE(offered) << offered.error();
    EXPECT_EQ(*offered, c.offered);
    EXPECT_EQ(env.FileBytes(c.file), bytes);
  }

  std::vector<std::string> messages;
  Result<Database> db = Database::Open(env, "COURTS.DBF", IndexOf(db::kCourts), true,
                                       [&](const std::string& m) { messages.push_back(m); });
  ASSERT_TRUE(db) << db.error();
  const std::string expected = c.message;
  if (expected.empty()) {
    EXPECT_EQ(env.FileBytes(c.file), bytes);
    // The table was written without an index, so the writer's open reports making one first. A
    // leftover's message is therefore the second.
    EXPECT_EQ(messages, std::vector<std::string>{"Creating index \"COURTS.NDX\"..."});
  } else {
    EXPECT_FALSE(env.Exists(c.file));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].rfind(expected, 0), 0u) << messages[1];
  }
  // Where the file is gone or never existed, this must still succeed and add 0.
  Result<uint32_t> added = db->AppendFrom("COURTS$.DBF");
  ASSERT_TRUE(added) << added.error();
  EXPECT_EQ(*added, c.offered.size());
  // Added records follow the old ones, which keep their order and marks: 3 + 2 = 5 in the first
  // case.
  std::vector<std::string> all = TableRecords();
  all.insert(all.end(), c.offered.begin(), c.offered.end());
  EXPECT_EQ(AllRecords(db->table()), all);
}

// The parameter is an index into the cases, so a new entry is picked up by itself. Its name
// becomes part of the test name and must be unique, with letters and digits only.
INSTANTIATE_TEST_SUITE_P(Temporaries, LeftoverTest, ::testing::Range<size_t>(0, Cases().size()),
                         [](const auto& info) { return std::string(Cases()[info.param].name); });

}  // namespace
}  // namespace tq::table
