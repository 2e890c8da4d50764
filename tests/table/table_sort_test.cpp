// The bounded sort and what rests on it: past its budget the sort spills runs
// to a scratch file beside the table and merges them, and each result (the
// order, the index file, the packed table) is the one a sort in memory gives.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "table/index_build.h"
#include "table/key_sorter.h"
#include "table/record_spool.h"
#include "table_fixtures.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/table_envs.h"

namespace tq::table {
namespace {

using testing::Court;
using testing::IndexOf;
using testing::WriteTable;

// Sorters, spools and index builds are run under small budgets or on failing disks and held
// against expected values kept in memory. Items from a fixed seed go in through Add and come back
// through ForEach, where order, ties and bytes are compared. The build, pack and append tests work
// one level up and compare whole files. Scopes matter throughout: a scratch file is looked for
// while its owner lives, and again once the owner is destroyed.
struct Item {
  std::string key;
  uint32_t recno;
  std::string payload;
};

// Keys from a small alphabet, so that many tie on their first bytes or on
// all of them.
std::vector<Item> RandomItems(bool numeric, size_t keyLength, size_t payloadLength, size_t n) {
  std::mt19937 random(3);
  std::vector<Item> items;
  for (size_t i = 0; i < n; ++i) {
    std::string key;
    if (numeric) {
      // Yields quarters from -5 to 5, negative and fractional values among them. That is 41
      // distinct keys, so with 3000 items each comes about 73 times.
      key = NumericKey(static_cast<double>(static_cast<int>(random() % 41) - 20) / 4);
    } else {
      // The first nine positions draw from the first 1, 2, 3, 4, 1, 2, 3, 4, 1 characters of the
      // literal, later ones from all four. Positions 0, 1, 4, 5 and 8 are therefore 'A' in every
      // key, which leaves 2*3*2*3 = 36 different beginnings of eight bytes. A key of length 3 can
      // only be AAA or AAB.
      for (size_t k = 0; k < keyLength; ++k) key += "AAB "[random() % (k < 9 ? 1 + k % 4 : 4)];
    }
    std::string payload;
    for (size_t p = 0; p < payloadLength; ++p) payload += static_cast<char>('a' + random() % 26);
    // Record numbers run 1, 4, 7 and so on: distinct and rising, but not the position in the list,
    // so they tell which of two equal keys came first.
    items.push_back({key, static_cast<uint32_t>(i * 3 + 1), payload});
  }
  return items;
}

TEST(KeySorter, PastItsBudgetItMergesSpilledRunsIntoTheOrderOfAFullSort) {
  struct Case {
    const char* name;
    bool numeric;
    size_t keyLength, payloadLength, budget;
    // Whether the budget must force a spill. It is checked, so a case meant for the scratch file
    // cannot pass by sorting in memory.
    bool spills;
    size_t count = 3000;
  } cases[] = {
      {"character keys with records, in memory", false, 30, 20, kSortBudget, false},
      {"character keys with records, spilled", false, 30, 20, 4000, true},
      {"character keys alone, in memory", false, 30, 0, kSortBudget, false},
      {"character keys with a row number, spilled", false, 30, 4, 9000, true},
      {"keys shorter than eight bytes, spilled", false, 3, 0, 1000, true},
      {"keys of a multiple of eight bytes, spilled", false, 16, 0, 2000, true},
      {"numeric keys, in memory", true, 8, 0, kSortBudget, false},
      {"numeric keys, spilled", true, 8, 4, 500, true},
      // Enough items for the sort to share its buckets among threads.
      {"character keys with a row number, in memory, many", false, 30, 4, kSortBudget, false,
       200000},
      {"numeric keys, in memory, many", true, 8, 0, kSortBudget, false, 200000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryEnv env;
    std::vector<Item> items = RandomItems(c.numeric, c.keyLength, c.payloadLength, c.count);
    std::vector<Item> expected = items;
    // A stable sort keeps equal keys in the order they were added. The sorter is held to the same
    // order, even where equal keys fall into different runs.
    std::stable_sort(expected.begin(), expected.end(), [&](const Item& a, const Item& b) {
      return CompareKeys(c.numeric, a.key, b.key) < 0;
    });
    std::vector<Item> got;
    {
      KeySorter sorter(env, "T$.SRT", c.numeric, c.keyLength, c.payloadLength, c.budget);
      for (const Item& i : items) ASSERT_TRUE(sorter.Add(i.key, i.recno, i.payload));
      EXPECT_EQ(sorter.size(), items.size());
      EXPECT_EQ(sorter.spilled(), c.spills);
      EXPECT_EQ(env.Exists("T$.SRT"), c.spills);
      ASSERT_TRUE(sorter.ForEach([&](std::string_view k, uint32_t recno, std::string_view p) {
        // The views are copied into strings, since got is compared after the sorter is destroyed.
        got.push_back({std::string(k), recno, std::string(p)});
        return true;
      }));
    }
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      // Record numbers are unique, so this catches two items with equal keys that changed places;
      // the key comparison would not.
      ASSERT_EQ(got[i].recno, expected[i].recno) << "at " << i;
      EXPECT_EQ(got[i].key, expected[i].key);
      EXPECT_EQ(got[i].payload, expected[i].payload);
    }
    EXPECT_FALSE(env.Exists("T$.SRT")) << "the scratch file goes with the sorter";
  }
}

TEST(KeySorter, AScratchFileThatCannotBeWrittenIsReportedAndRemoved) {
  for (uint64_t failAt : {1u, 2u}) {  // the create, the first write
    MemoryEnv base;
    FaultEnv env(base, failAt, false);
    {
      KeySorter sorter(env, "T$.SRT", false, 10, 0, 200);
      Status added;
      // Stops at the first failed Add. A hundred keys of length 10 are far over the budget of 200,
      // so a spill, and with it the fault, comes before the keys run out.
      for (uint32_t i = 1; added && i <= 100; ++i) added = sorter.Add("key" + std::to_string(i), i);
      EXPECT_FALSE(added);
      EXPECT_NE(added.Message().find("T$.SRT"), std::string::npos) << added.Message();
    }
    EXPECT_FALSE(base.Exists("T$.SRT"));
  }
}

TEST(KeySorter, ASpillFileThatCannotBeReadBackSaysWhy) {
  MemoryEnv base;
  FaultFileSystem faults(base.files(), 0, false);
  Env env(faults);
  KeySorter sorter(env, "T$.SRT", false, 10, 0, 200);
  for (uint32_t i = 1; i <= 100; ++i) ASSERT_TRUE(sorter.Add("key" + std::to_string(i), i));
  ASSERT_TRUE(sorter.spilled());
  // Set only after the spill is confirmed, so the error comes from reading the runs back and not
  // from writing them.
  faults.FailReadsFrom(1);
  const Status sorted =
      sorter.ForEach([](std::string_view, uint32_t, std::string_view) { return true; });
  EXPECT_EQ(sorted.Message(), "T$.SRT cannot be read: input/output error");
}

// Courts with many equal descriptions, in no order.
std::vector<std::string> ManyCourts(size_t n) {
  std::vector<std::string> records;
  // 7919 shares no divisor with n / 3 for the sizes used here, so the numbers jump about yet each
  // occurs: for n = 2000 they go 0, 593, 520, and each of the 666 descriptions comes three or four
  // times. n must be at least 3, or the remainder divides by zero. The flag is set for i = 3, 13,
  // 23, one record in ten.
  for (size_t i = 0; i < n; ++i)
    records.push_back(Court("Court " + std::to_string((i * 7919) % (n / 3)), i % 10 == 3));
  return records;
}

TEST(IndexBuild, ASpilledBuildWritesTheIndexASortInMemoryWrites) {
  MemoryEnv env;
  WriteTable(env, db::kCourts, ManyCourts(2000));
  Result<Table> table = Table::Open(env, "COURTS.DBF", false);
  ASSERT_TRUE(table);
  Result<KeyExpression> key = ParseKeyExpression("cmenu_desc", table->structure());
  ASSERT_TRUE(key);
  ASSERT_TRUE(Index::Build(env, "SORTED.NDX", *key, TableKeys(*table, *key)));
  ASSERT_TRUE(BuildIndexOf(env, *table, *key, "MEMORY.NDX", false));
  ASSERT_TRUE(BuildIndexOf(env, *table, *key, "SPILLED.NDX", false, 3000));
  EXPECT_EQ(env.FileBytes("MEMORY.NDX"), env.FileBytes("SORTED.NDX"));
  EXPECT_EQ(env.FileBytes("SPILLED.NDX"), env.FileBytes("SORTED.NDX"));
  // Neither the sort's scratch file, named after the table, nor the temporary index, named after
  // the index, may stay behind.
  EXPECT_FALSE(env.Exists("COURTS$.SRT"));
  EXPECT_FALSE(env.Exists("SPILLED$.NDX"));
  Result<Index> index = Index::Open(env, "SPILLED.NDX", false);
  ASSERT_TRUE(index) << index.error();
  // Equal bytes alone would let three equally wrong files pass, so the index is also held against
  // the table.
  EXPECT_EQ(IndexDisagreement(*index, *table, *key), std::nullopt);
}

TEST(IndexBuild, AFileThatCannotBeCreatedIsNamedWithTheReason) {
  MemoryEnv base;
  WriteTable(base, db::kCourts, ManyCourts(2000));
  Result<Table> table = Table::Open(base, "COURTS.DBF", false);
  ASSERT_TRUE(table);
  Result<KeyExpression> key = ParseKeyExpression("cmenu_desc", table->structure());
  ASSERT_TRUE(key);
  // Each operation of a spilled build fails in turn: a file that cannot be
  // created says so, and why.
  std::set<std::string> notCreated;
  // No count of operations is needed: failAt rises until a build finishes without reaching it,
  // which failed() tells.
  for (uint64_t failAt = 1;; ++failAt) {
    FaultEnv env(base, failAt, false);
    Result<Index> built = BuildIndexOf(env, *table, *key, "SPILLED.NDX", false, 3000);
    if (!env.failed()) break;
    if (built) {
      // Only the scratch file's removal may fail unsaid: the index is whole.
      EXPECT_EQ(env.log().back(), "remove COURTS$.SRT failed");
      continue;
    }
    const std::string message = built.error();
    const size_t at = message.find(" cannot be created");
    // Failures at other steps have other messages and are passed over.
    if (at == std::string::npos) continue;
    EXPECT_EQ(message.substr(at), " cannot be created: no space left on device");
    notCreated.insert(message.substr(0, at));
  }
  // Both creates must have been met; without this the loop could end having checked no message at
  // all.
  EXPECT_EQ(notCreated, (std::set<std::string>{"COURTS$.SRT", "SPILLED$.NDX"}));
}

TEST(PackAndWholeAppend, ASpilledSortLeavesTheFilesASortInMemoryLeaves) {
  // One key sorts before the courts and one after, while Court 5 equals keys already in the table,
  // so ties between old and new records are compared too.
  const std::vector<std::string> extra = {Court("Appeals"), Court("Court 5"), Court("Zoning")};
  for (bool pack : {true, false}) {
    SCOPED_TRACE(pack ? "pack" : "whole append");
    std::optional<std::string> table[2], index[2];
    for (int spilled = 0; spilled < 2; ++spilled) {
      MemoryEnv env;
      WriteTable(env, db::kCourts, ManyCourts(1500));
      Result<Database> db = Database::Open(env, "COURTS.DBF", IndexOf(db::kCourts), true, {});
      ASSERT_TRUE(db) << db.error();
      if (spilled) db->SetSortBudget(20000);  // some fifty records a run
      if (pack) {
        const Status packed = db->Pack({});
        ASSERT_TRUE(packed) << packed.Message();
      } else {
        Result<uint32_t> added = db->AppendWhole(extra, {});
        ASSERT_TRUE(added) << added.error();
      }
      EXPECT_EQ(IndexDisagreement(*db->index(), db->table(), *db->key()), std::nullopt);
      EXPECT_FALSE(env.Exists("COURTS$.SRT"));
      table[spilled] = env.FileBytes("COURTS.DBF");
      index[spilled] = env.FileBytes("COURTS.NDX");
    }
    // Compared as a bool, so that a mismatch does not print whole binary files.
    EXPECT_TRUE(table[0] == table[1]);
    EXPECT_TRUE(index[0] == index[1]);
  }
}

TEST(RecordSpool, PastItsBudgetTheRecordsComeBackInOrderAndTheScratchFileGoes) {
  MemoryEnv env;
  std::vector<std::string> records;
  for (int i = 0; i < 500; ++i) records.push_back(Court("Court " + std::to_string(i)));
  {
    RecordSpool spool(env, "COURTS$.ADD", records[0].size(), 10 * records[0].size());
    for (const std::string& r : records) ASSERT_TRUE(spool.Add(r));
    EXPECT_TRUE(env.Exists("COURTS$.ADD"));
    EXPECT_EQ(spool.size(), records.size());
    // Read twice: a first pass must not use up the records.
    for (int pass = 0; pass < 2; ++pass) {
      std::vector<std::string> back;
      ASSERT_TRUE(spool.ForEach([&](std::string_view r) {
        back.emplace_back(r);
        return true;
      }));
      EXPECT_TRUE(back == records);
    }
  }
  EXPECT_FALSE(env.Exists("COURTS$.ADD"));
}

// Records kept without their trailing blanks come back whole whatever their
// blanks: none, all, inside, one at the end; across the scratch file's read
// blocks (over 1 MB of it) and from memory.
TEST(RecordSpool, EveryRecordComesBackWholeWhateverItsBlanks) {
  const size_t length = Court("x").size();
  std::string lastByte = Court("last byte");
  lastByte.back() = 'x';
  std::string oneBlank(length, 'y');
  oneBlank.back() = ' ';
  const std::vector<std::string> shapes = {std::string(length, ' '), lastByte, oneBlank,
                                           Court("inner    blanks"), Court("")};
  const struct {
    size_t count;
    size_t budget;
  } cases[] = {{12000, 3 * length}, {7, 1 << 20}, {1, length}};
  // The cases are 12000 records with room for three, seven that fit in memory, and a single record
  // that fills its budget exactly.
  for (const auto& c : cases) {
    MemoryEnv env;
    std::vector<std::string> records;
    // Cycles through the five shapes, so neighbours differ in their trailing blanks and a wrongly
    // kept length would show in the records around it.
    for (size_t i = 0; i < c.count; ++i) records.push_back(shapes[i % shapes.size()]);
    RecordSpool spool(env, "COURTS$.ADD", length, c.budget);
    for (const std::string& r : records) ASSERT_TRUE(spool.Add(r));
    std::vector<std::string> back;
    ASSERT_TRUE(spool.ForEach([&](std::string_view r) {
      back.emplace_back(r);
      return true;
    }));
    EXPECT_TRUE(back == records) << c.count << " records";
  }
}

}  // namespace
}  // namespace tq::table
