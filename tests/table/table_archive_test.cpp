// The archive of removed records after a pack that stopped anywhere: run
// again, the pack archives each removed record once, and the rows bring the
// records back through tqtable import; the names of a new archive are made
// durable before the table changes.
#include <gtest/gtest.h>

#include <sstream>

#include "database/table_structure.h"
#include "table_fixtures.h"
#include "tqtable/commands.h"

namespace tq::table {
namespace {

using testing::AllRecords;
using testing::Court;
using testing::IndexOf;
using testing::MakeRecord;
using testing::WriteTable;

const char* const kArchive = "TQARCHIV\\COURTS.CSV";

// `n` courts, every other one marked; with `full`, every line filled, so
// that the rows of the removed records outgrow what the archive gathers
// before it writes.
std::vector<std::string> Courts(int n, bool full) {
  std::vector<std::string> records;
  for (int i = 0; i < n; ++i) {
    const std::string name = "Court " + std::to_string(100000 + i * 7919 % n);
    const std::string line = full ? std::string(60, 'A' + i % 26) : "";
    std::string r = MakeRecord(db::kCourts, {name, line, line, line, line, line});
    if (i % 2 == 1) r[0] = '*';
    records.push_back(r);
  }
  return records;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The rows without their time of removal, which differs between runs.
std::vector<std::string> Untimed(const std::optional<std::string>& archive) {
  std::vector<std::string> rows = Lines(archive.value_or(""));
  for (size_t i = 1; i < rows.size(); ++i)
    if (const size_t comma = rows[i].rfind(','); comma != std::string::npos) rows[i].erase(comma);
  return rows;
}

bool PackIn(Env& env) {
  Result<Database> db = Database::Open(env, "COURTS.DBF", IndexOf(db::kCourts), true, {});
  return db && db->Pack({});
}

struct ArchiveCase {
  const char* name;
  int records;
  bool full;
  bool archiveExists;  // an earlier pack's rows stand before
};

class StoppedPackTest : public ::testing::TestWithParam<ArchiveCase> {};

TEST_P(StoppedPackTest, RunAgainItArchivesEachRecordOnceAndTheRowsComeBack) {
  const ArchiveCase& c = GetParam();
  const std::vector<std::string> records = Courts(c.records, c.full);
  const auto prepare = [&](MemoryEnv& env) {
    if (c.archiveExists) {
      WriteTable(env, db::kCourts, {Court("Earlier", true)});
      ASSERT_TRUE(PackIn(env));
    }
    WriteTable(env, db::kCourts, records);
  };
  std::vector<std::string> expected;
  {
    MemoryEnv env;
    prepare(env);
    ASSERT_TRUE(PackIn(env));
    expected = Untimed(env.FileBytes(kArchive));
    ASSERT_EQ(expected.size(), 1 + (c.archiveExists ? 1 : 0) + records.size() / 2);
  }
  bool completed = false;
  for (uint64_t failAt = 1; !completed; ++failAt) {
    SCOPED_TRACE("stopped at operation " + std::to_string(failAt));
    MemoryEnv env;
    prepare(env);
    {
      FaultEnv faulty(env, failAt, true);
      PackIn(faulty);
      completed = !faulty.failed();
    }
    ASSERT_TRUE(PackIn(env));
    EXPECT_EQ(Untimed(env.FileBytes(kArchive)), expected);

    // The README's recipe: the header row and the rows wanted, imported.
    const std::vector<std::string> rows = Lines(*env.FileBytes(kArchive));
    std::string wanted = rows[0] + "\n";
    for (size_t i = rows.size() - records.size() / 2; i < rows.size(); ++i)
      wanted += rows[i] + "\n";
    std::istringstream in(wanted);
    std::ostringstream out, err;
    tqtable::Streams io{in, out, err};
    ASSERT_EQ(tqtable::ImportInto(env, {{"", "COURTS.DBF"}, std::nullopt}, in, io), 0) << err.str();
    Result<Table> table = Table::Open(env, "COURTS.DBF", false);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->RecordCount(), records.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Archive, StoppedPackTest,
                         ::testing::Values(ArchiveCase{"NewArchive", 30, false, false},
                                           ArchiveCase{"ArchiveWithRows", 30, false, true},
                                           ArchiveCase{"RowsBeyondOneWrite", 8000, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A last row without its line end that is no row of the pack (a hand edit)
// keeps its place, and the pack's rows start on a line of their own.
TEST(PackArchive, ALastRowWithoutItsLineEndThatIsNoneOfOursIsKept) {
  MemoryEnv env;
  WriteTable(env, db::kCourts, {Court("Earlier", true)});
  ASSERT_TRUE(PackIn(env));
  std::string archive = *env.FileBytes(kArchive);
  const std::string hand = ",Typed by hand,,,,,,2020-01-01 00:00:00";
  archive += hand;
  env.SetFile(kArchive, archive);
  WriteTable(env, db::kCourts, {Court("Superior"), Court("Gone", true)});
  ASSERT_TRUE(PackIn(env));
  const std::vector<std::string> rows = Untimed(env.FileBytes(kArchive));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1], ",Earlier,SUPERIOR COURT,,,,");
  EXPECT_EQ(rows[2], ",Typed by hand,,,,,");
  EXPECT_EQ(rows[3], ",Gone,SUPERIOR COURT,,,,");
}

// A new archive's file and folder are durable before the table is renamed;
// a pack that adds to an existing archive makes no folder durable again.
TEST(PackArchive, TheNamesOfANewArchiveAreSyncedBeforeTheTableIsRenamed) {
  MemoryEnv env;
  std::vector<std::string> firstLog;
  for (int pack = 0; pack < 2; ++pack) {
    SCOPED_TRACE(pack == 0 ? "new archive" : "existing archive");
    WriteTable(env, db::kCourts, {Court("Superior"), Court("Gone " + std::to_string(pack), true)});
    FaultEnv logging(env, 0, false);
    ASSERT_TRUE(PackIn(logging));
    const std::vector<std::string>& log = logging.log();
    const auto at = [&](const std::string& entry) {
      return std::find(log.begin(), log.end(), entry) - log.begin();
    };
    const auto rename = at("rename COURTS.DBF");
    ASSERT_LT(rename, static_cast<std::ptrdiff_t>(log.size()));
    const auto fileName = at("sync directory TQARCHIV\\COURTS.CSV");
    const auto folderName = at("sync directory TQARCHIV");
    if (pack == 0) {
      EXPECT_LT(at("sync TQARCHIV\\COURTS.CSV"), fileName);
      EXPECT_LT(fileName, rename);
      EXPECT_LT(folderName, rename);
    } else {
      EXPECT_EQ(fileName, static_cast<std::ptrdiff_t>(log.size()));
      EXPECT_EQ(folderName, static_cast<std::ptrdiff_t>(log.size()));
      EXPECT_LT(at("sync TQARCHIV\\COURTS.CSV"), rename);
    }
  }
  EXPECT_EQ(AllRecords(*Table::Open(env, "COURTS.DBF", false)),
            std::vector<std::string>{Court("Superior")});
}

}  // namespace
}  // namespace tq::table
