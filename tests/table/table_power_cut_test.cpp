// The table commands cut by a power failure after each of their file
// operations, with the disk keeping only what was synced (names only once
// their folder was, or every name with its data as of its last sync): the
// table is its old or its new version whole, no record is lost, the next
// program opens it cleanly or mends it with a message, and a run that got to
// its end leaves nothing to mend.
#include <gtest/gtest.h>

#include <sstream>

#include "database/table_structure.h"
#include "table/index_build.h"
#include "table_fixtures.h"
#include "tests/support/power_cut.h"
#include "tqtable/commands.h"

namespace tq::table {
namespace {

using testing::AllRecords;
using testing::Court;
using testing::IndexOf;

const char* const kArchive = "TQARCHIV\\COURTS.CSV";

std::string TableBytes(const std::vector<std::string>& records, uint32_t count) {
  std::string bytes = EncodeHeader(StructureOf(db::kCourts), count, {2026, 12, 25});
  for (const std::string& r : records) bytes += r;
  bytes.push_back(static_cast<char>(kEndMark));
  return bytes;
}

std::vector<std::string> OldCourts() {
  std::vector<std::string> records;
  for (int i = 0; i < 40; ++i)
    records.push_back(Court("Court " + std::to_string(900 - i * 13), i % 3 == 1));
  return records;
}

std::vector<std::string> Live(std::vector<std::string> records) {
  std::erase_if(records, [](const std::string& r) { return r[0] == kDeleted; });
  std::sort(records.begin(), records.end());
  return records;
}

std::vector<std::string> Lines(const std::optional<std::string>& text) {
  std::vector<std::string> lines;
  std::istringstream in(text.value_or(""));
  for (std::string line; std::getline(in, line);) lines.push_back(line.substr(0, line.rfind(',')));
  return lines;
}

struct Scenario {
  const char* name;
  std::vector<std::string> before;  // the table's records
  uint32_t count;                   // its header's count
  bool withIndex;                   // COURTS.NDX made before
  bool withArchive;                 // an archive of an earlier pack
  std::function<void(Env&)> run;
  std::vector<std::string> after;  // the records of the finished run
};

int Import(Env& env, const std::string& csv) {
  std::istringstream in(csv);
  std::ostringstream out, err;
  tqtable::Streams io{in, out, err};
  return tqtable::ImportInto(env, {{"", "COURTS.DBF"}, std::nullopt}, in, io);
}

int Repair(Env& env) {
  std::istringstream in;
  std::ostringstream out, err;
  tqtable::Streams io{in, out, err};
  return tqtable::RepairIn(env, {{"", "COURTS.DBF"}, std::nullopt}, true, io);
}

const std::vector<Scenario>& Scenarios() {
  static const std::vector<Scenario> kScenarios = [] {
    const std::vector<std::string> old = OldCourts();
    std::vector<std::string> imported = old;
    for (const char* d : {"Appeals", "Zoning", "Tax"})
      imported.push_back(testing::MakeRecord(db::kCourts, {d}));
    const auto pack = [](Env& env) {
      Result<Database> db = Database::Open(env, "COURTS.DBF", IndexOf(db::kCourts), true, {});
      if (db) static_cast<void>(db->Pack({}));
    };
    return std::vector<Scenario>{
        {"PackMakingTheArchive", old, 40, true, false, pack, Live(old)},
        {"PackAddingToTheArchive", old, 40, true, true, pack, Live(old)},
        {"Import", old, 40, true, false,
         [](Env& env) { Import(env, "CMENU_DESC\nAppeals\nZoning\nTax\n"); }, imported},
        {"Repair", old, 25, true, false, [](Env& env) { Repair(env); }, old},
        {"Reindex", old, 40, true, false,
         [](Env& env) {
           Result<Table> table = Table::Open(env, "COURTS.DBF", false);
           Result<KeyExpression> key = ParseKeyExpression("cmenu_desc", table->structure());
           if (table && key)
             static_cast<void>(BuildIndexOf(env, *table, *key, "COURTS.NDX", false));
         },
         old},
    };
  }();
  return kScenarios;
}

std::unique_ptr<MemoryFileSystem> Disk(const Scenario& s) {
  auto disk = std::make_unique<MemoryFileSystem>();
  Env env(*disk);
  if (s.withArchive) {
    disk->SetFile("COURTS.DBF", TableBytes({Court("Earlier", true)}, 1));
    Result<Database> db = Database::Open(env, "COURTS.DBF", IndexOf(db::kCourts), true, {});
    const Status packed = db ? db->Pack({}) : db.status();
    EXPECT_TRUE(packed) << packed.Message();
  }
  disk->SetFile("COURTS.DBF", TableBytes(s.before, static_cast<uint32_t>(s.before.size())));
  if (s.withIndex) {
    EXPECT_TRUE(Database::Open(env, "COURTS.DBF", IndexOf(db::kCourts), true, {}));
  }
  // The count written last, over what the index was built from.
  disk->SetFile("COURTS.DBF", TableBytes(s.before, s.count));
  for (const std::string& name : disk->FileNames())  // all of it on disk
    disk->SetFile(name, *disk->FileBytes(name));
  return disk;
}

class PowerCutTest : public ::testing::TestWithParam<std::tuple<size_t, CutMode>> {};

TEST_P(PowerCutTest, EveryCutLeavesTheOldOrTheNewTableWholeAndNothingLost) {
  const Scenario& s = Scenarios()[std::get<0>(GetParam())];
  const CutMode mode = std::get<1>(GetParam());
  // What the finished run leaves, uncut.
  std::optional<std::string> finishedArchive, finishedIndex;
  {
    std::unique_ptr<MemoryFileSystem> disk = Disk(s);
    Env env(*disk);
    s.run(env);
    finishedArchive = disk->FileBytes(kArchive);
    finishedIndex = disk->FileBytes("COURTS.NDX");
  }
  const std::optional<std::string> oldIndex = Disk(s)->FileBytes("COURTS.NDX");
  const std::string oldTable = TableBytes(s.before, s.count);
  const uint64_t total = tq::testing::ForEachPowerCut(
      [&] { return Disk(s); },
      [&](FileSystem& files) {
        Env env(files);
        s.run(env);
      },
      [&](MemoryFileSystem& disk, uint64_t n, uint64_t total) {
        Env env(disk);
        if (std::string_view(s.name) == "Repair") {
          // Whatever changed in place, the old table stands whole beside it.
          if (disk.FileBytes("COURTS.DBF") != oldTable) {
            EXPECT_EQ(disk.FileBytes("COURTS.BAK"), oldTable) << "the table changed unkept";
          }
          Result<Table> table = Table::Open(env, "COURTS.DBF", false);
          ASSERT_TRUE(table) << table.error();
          if (table->Damaged()) {
            ASSERT_EQ(Repair(env), 0);
          }
        }
        if (std::string_view(s.name) == "Reindex") {
          const std::optional<std::string> index = disk.FileBytes("COURTS.NDX");
          EXPECT_TRUE(index == oldIndex || index == finishedIndex) << "the index is torn";
        }
        std::vector<std::string> messages;
        Result<Database> db = Database::Open(env, "COURTS.DBF", IndexOf(db::kCourts), true,
                                             [&](const std::string& m) { messages.push_back(m); });
        ASSERT_TRUE(db) << db.error();
        const std::vector<std::string> records = AllRecords(db->table());
        const bool isNew = records == s.after;
        ASSERT_TRUE(isNew || records == s.before) << records.size() << " records";
        EXPECT_EQ(IndexDisagreement(*db->index(), db->table(), *db->key()), std::nullopt);
        EXPECT_FALSE(env.Exists("COURTS$.NEW"));
        if (n == total) {
          EXPECT_TRUE(isNew);
          EXPECT_TRUE(messages.empty()) << "a finished run left " << messages.front();
        }
        if (finishedArchive) {
          // The archive holds each removed record once when the table has
          // lost it, and once more after the pack is run again.
          if (!isNew) {
            db = Result<Database>::Failure("closed");
            s.run(env);
          }
          EXPECT_EQ(Lines(disk.FileBytes(kArchive)), Lines(finishedArchive));
        }
      },
      mode);
  EXPECT_GT(total, 3u);
}

INSTANTIATE_TEST_SUITE_P(TableCommands, PowerCutTest,
                         ::testing::Combine(::testing::Range<size_t>(0, Scenarios().size()),
                                            ::testing::ValuesIn(tq::testing::kCutModes)),
                         [](const auto& info) {
                           return std::string(Scenarios()[std::get<0>(info.param)].name) +
                                  tq::testing::CutModeName(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace tq::table
