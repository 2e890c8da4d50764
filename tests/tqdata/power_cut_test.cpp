// tqdata adding records and finishing, cut by a power failure after each of
// its file operations: the table is its old version or has every new record,
// its index agrees, every record stored in the temporary file before the cut
// is in the table or offered from there, and once Finish is done the next
// open has nothing to mend.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/power_cut.h"
#include "tqdata/main_menu.h"
#include "tqdata_harness.h"

namespace tq::tqdata::testing {
namespace {

std::string Bytes(const std::vector<RecordValues>& records, const table::Date& today) {
  std::string bytes = table::EncodeHeader(db::StructureOf(db::kCourts),
                                          static_cast<uint32_t>(records.size()), today);
  for (const RecordValues& r : records) bytes += EncodeRecord(db::kCourts, r);
  return bytes + "\x1A";
}

const std::vector<std::string> kTyped = {"Alpha", "Beta", "Gamma"};

std::unique_ptr<MemoryFileSystem> Disk() {
  auto disk = std::make_unique<MemoryFileSystem>();
  {
    for (const db::TableLayout* layout : db::kAllTables)
      disk->SetFile(layout->fileName, Bytes({}, disk->Today()));
    disk->SetFile("COURTS.DBF",
                  Bytes({Values(db::kCourts, {"Superior"}), Values(db::kCourts, {"Municipal"})},
                        disk->Today()));
    table::Env env(*disk);
    EXPECT_TRUE(table::Database::Open(env, "COURTS.DBF",
                                      table::IndexDef{"COURTS.NDX", "cmenu_desc"}, true, {}));
  }
  for (const std::string& name : disk->FileNames()) disk->SetFile(name, *disk->FileBytes(name));
  return disk;
}

void Session(FileSystem& files) {
  table::Env env(files);
  Office office(&env);
  std::string keys = "21";
  for (size_t i = 0; i < kTyped.size(); ++i)
    keys += kTyped[i] + "{CtrlW}" + (i + 1 < kTyped.size() ? "A" : "F");
  office.console().AddKeys(Script(keys + "00"));
  try {
    RunMainMenu(office.state());
  } catch (const ScriptExhausted&) {
    // The failures after the cut asked for keys the script does not hold.
  }
}

std::vector<std::string> Keys(const std::vector<std::string>& records) {
  std::vector<std::string> keys;
  for (const std::string& r : records) keys.push_back(Trim(r.substr(1, 30)));
  return keys;
}

class AddPowerCut : public ::testing::TestWithParam<CutMode> {};

TEST_P(AddPowerCut, NoStoredRecordIsLostAndAFinishedAddLeavesNothingToMend) {
  // The operations after which the k-th typed record is on disk in the
  // temporary file: its name made durable, then each append's second flush.
  std::vector<std::string> log;
  {
    std::unique_ptr<MemoryFileSystem> disk = Disk();
    FaultFileSystem counting(*disk, 0, false);
    Session(counting);
    log = counting.log();
  }
  std::vector<uint64_t> stored;
  uint64_t named = 0;
  size_t flushes = 0;
  for (uint64_t i = 0; i < log.size(); ++i) {
    if (log[i] == "sync directory COURTS$.DBF" && named == 0) named = i + 1;
    if (log[i] == "sync COURTS$.DBF" && ++flushes % 2 == 1 && flushes > 1)
      stored.push_back(std::max(named, i + 1));
  }
  ASSERT_NE(named, 0u) << "the temporary file's name is never made durable";
  ASSERT_GE(stored.size(), kTyped.size());
  const std::vector<std::string> old = {"Superior", "Municipal"};
  std::vector<std::string> all = old;
  all.insert(all.end(), kTyped.begin(), kTyped.end());

  tq::testing::ForEachPowerCut(
      Disk, Session,
      [&](MemoryFileSystem& disk, uint64_t n, uint64_t total) {
        table::Env env(disk);
        std::vector<std::string> messages;
        table::Result<table::Database> db =
            table::Database::Open(env, "COURTS.DBF", table::IndexDef{"COURTS.NDX", "cmenu_desc"},
                                  true, [&](const std::string& m) { messages.push_back(m); });
        ASSERT_TRUE(db) << db.error();
        std::vector<std::string> records;
        for (uint32_t r = 1; db->Goto(r); ++r) records.push_back(db->Record());
        const std::vector<std::string> keys = Keys(records);
        ASSERT_TRUE(keys == old || keys == all) << keys.size() << " records";
        EXPECT_EQ(table::IndexDisagreement(*db->index(), db->table(), *db->key()), std::nullopt);
        table::Result<std::vector<std::string>> offered = db->RecordsToAdd("COURTS$.DBF");
        ASSERT_TRUE(offered) << offered.error();
        std::vector<std::string> kept = keys;
        for (const std::string& k : Keys(*offered)) kept.push_back(k);
        for (size_t k = 0; k < kTyped.size(); ++k) {
          if (n >= stored[k]) {
            EXPECT_NE(std::find(kept.begin(), kept.end(), kTyped[k]), kept.end())
                << kTyped[k] << " was stored and is lost";
          }
        }
        if (n == total) {
          EXPECT_EQ(keys, all);
          EXPECT_TRUE(messages.empty()) << "a finished add left " << messages.front();
          EXPECT_FALSE(disk.FileBytes("COURTS$.DBF"));
        }
      },
      GetParam());
}

INSTANTIATE_TEST_SUITE_P(Tqdata, AddPowerCut, ::testing::ValuesIn(tq::testing::kCutModes),
                         [](const auto& info) { return tq::testing::CutModeName(info.param); });

}  // namespace
}  // namespace tq::tqdata::testing
