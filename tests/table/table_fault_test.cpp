// A write, flush, rename, truncate or create that fails at every point of a
// pack, of an append and of a whole-or-nothing append, with the machine stopping there or going on:
// the table and its index must open sound afterwards, with the old content or the new one, never a
// mix.
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "database/table_structure.h"
#include "platform/files/forwarding_file_system.h"
#include "table_fixtures.h"
#include "tests/support/table_envs.h"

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
  // Whether the index changes only together with the table.
  bool whole = false;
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
      {"Pack", [](Database& db) { return db.Pack({}).ok(); }, Packed()},
      {"Append",
       [](Database& db) {
         return db.Append({Court("Appeals"), Court("Zoning Board"), Court("Court 001")});
       },
       Appended()},
      {"AppendWhole",
       [](Database& db) {
         return bool(
             db.AppendWhole({Court("Appeals"), Court("Zoning Board"), Court("Court 001")}, {}));
       },
       Appended(), true},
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
    const std::optional<std::string> oldTable = env.FileBytes("COURTS.DBF");
    const std::optional<std::string> oldIndex = env.FileBytes("COURTS.NDX");
    FaultEnv faulty(env, failAt, crash);
    bool reported = false;
    {
      Result<Database> db = Database::Open(faulty, "COURTS.DBF", IndexOf(db::kCourts), true, {});
      ASSERT_TRUE(db) << db.error();
      reported = operation.run(*db);
    }
    completed = !faulty.failed();
    if (!completed) ++points;
    if (operation.whole && env.FileBytes("COURTS.DBF") == oldTable) {
      EXPECT_EQ(env.FileBytes("COURTS.NDX"), oldIndex) << "the index changed without its table";
    }
    if (operation.whole && reported) {
      // Success means the index on disk holds every new key, not one rebuilt later.
      Result<Table> table = Table::Open(env, "COURTS.DBF", false);
      Result<Index> index = Index::Open(env, "COURTS.NDX", false);
      ASSERT_TRUE(table && index);
      Result<KeyExpression> key = ParseKeyExpression("cmenu_desc", table->structure());
      ASSERT_TRUE(key);
      EXPECT_EQ(IndexDisagreement(*index, *table, *key), std::nullopt);
    }

    Result<Database> db = Database::Open(env, "COURTS.DBF", IndexOf(db::kCourts), true, {});
    ASSERT_TRUE(db) << db.error();
    const std::vector<std::string> records = AllRecords(db->table());
    const bool isOld = records == oldRecords;
    const bool isNew = records == operation.newRecords;
    ASSERT_TRUE(isOld || isNew) << records.size() << " records";
    if (std::string_view(operation.name) == "Pack") {
      // The archive holds the removed records once the table has lost them,
      // and, the machine going on, never while the table still has them.
      const std::optional<std::string> archive = env.FileBytes("TQARCHIV\\COURTS.CSV");
      const size_t rows = archive ? std::count(archive->begin(), archive->end(), '\n') : 0;
      const size_t removed = oldRecords.size() - Packed().size();
      if (isNew) {
        EXPECT_EQ(rows, 1 + removed);
      }
      if (isOld && !crash) {
        EXPECT_EQ(rows, 0u);
      }
    }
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
                         ::testing::Combine(::testing::Values(0u, 1u, 2u), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(Operations()[std::get<0>(info.param)].name) +
                                  (std::get<1>(info.param) ? "Crash" : "FullDisk");
                         });

// Writes down, in order, each write ("W NAME OFFSET SIZE"), flush ("S NAME")
// and rename ("R FROM TO"): the fault environment loses writes only in
// program order, so a flush left out would go unseen there; the order itself
// must be asserted.
class RecordingFiles : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  Result<std::unique_ptr<File>> Open(std::string_view name, OpenMode mode) override {
    return Recorded(base().Open(name, mode), name);
  }
  Result<std::unique_ptr<File>> Create(std::string_view name) override {
    return Recorded(base().Create(name), name);
  }
  Status Rename(std::string_view from, std::string_view to) override {
    log_.push_back({'R', std::string(from), 0, 0, std::string(to)});
    return base().Rename(from, to);
  }
  Status RenameNoSync(std::string_view from, std::string_view to) override {
    log_.push_back({'R', std::string(from), 0, 0, std::string(to)});
    return base().RenameNoSync(from, to);
  }
  Status Remove(std::string_view name) override {
    log_.push_back({'D', std::string(name), 0, 0, {}});
    return base().Remove(name);
  }

  struct Step {
    char kind;  // 'W', 'S', 'R' or 'D'
    std::string name;
    uint64_t offset, size;
    std::string to;  // for 'R'
  };
  const std::vector<Step>& log() const { return log_; }

 private:
  class RecordingFile : public File {
   public:
    RecordingFile(std::unique_ptr<File> base, std::string name, std::vector<Step>& log)
        : base_(std::move(base)), name_(std::move(name)), log_(log) {}
    Result<size_t> ReadAt(uint64_t offset, void* buffer, size_t n) override {
      return base_->ReadAt(offset, buffer, n);
    }
    Status WriteAt(uint64_t offset, const void* buffer, size_t n) override {
      log_.push_back({'W', name_, offset, n, {}});
      return base_->WriteAt(offset, buffer, n);
    }
    Status Sync() override {
      log_.push_back({'S', name_, 0, 0, {}});
      return base_->Sync();
    }
    std::optional<uint64_t> Size() override { return base_->Size(); }
    Status Truncate(uint64_t size) override { return base_->Truncate(size); }

   private:
    std::unique_ptr<File> base_;
    std::string name_;
    std::vector<Step>& log_;
  };
  Result<std::unique_ptr<File>> Recorded(Result<std::unique_ptr<File>> file,
                                         std::string_view name) {
    if (!file) return file;
    return std::unique_ptr<File>(
        std::make_unique<RecordingFile>(std::move(*file), std::string(name), log_));
  }
  std::vector<Step> log_;
};

TEST(WriteOrder, RecordsAreFlushedBeforeTheCountCopiesBeforeTheirRenameAndAllBeforeTheEnd) {
  const size_t header = StructureOf(db::kCourts).HeaderLength();
  for (const Operation& operation : Operations()) {
    SCOPED_TRACE(operation.name);
    MemoryEnv env;
    Prepare(env);
    RecordingFiles recordingFiles(env.files());
    Env recording(recordingFiles);
    {
      Result<Database> db = Database::Open(recording, "COURTS.DBF", IndexOf(db::kCourts), true, {});
      ASSERT_TRUE(db) << db.error();
      ASSERT_TRUE(operation.run(*db));
    }
    const std::vector<RecordingFiles::Step>& log = recordingFiles.log();
    // Per file: whether something written to it is not yet flushed, and
    // whether records went to it since its last flush.
    std::map<std::string, bool> unflushed, recordsUnflushed;
    size_t countWrites = 0, renames = 0;
    for (const RecordingFiles::Step& step : log) {
      if (step.kind == 'W') {
        // The live table's count; a copy's counts only once it is renamed.
        if (step.name == "COURTS.DBF" && step.offset < header) {
          ++countWrites;
          EXPECT_FALSE(recordsUnflushed[step.name])
              << "the count is written before its records are on disk";
        } else if (step.name == "COURTS.DBF") {
          recordsUnflushed[step.name] = true;
        }
        unflushed[step.name] = true;
      } else if (step.kind == 'S') {
        unflushed[step.name] = false;
        recordsUnflushed[step.name] = false;
      } else if (step.kind == 'D') {
        unflushed.erase(step.name);  // a scratch file, gone
      } else {
        ++renames;
        EXPECT_FALSE(unflushed[step.name]) << step.name << " is renamed before it is on disk";
        unflushed.erase(step.name);
      }
    }
    // The in-place append writes the live count; the others replace the table.
    EXPECT_GT(std::string_view(operation.name) == "Append" ? countWrites : renames, 0u);
    // Done, every change is on disk: the table and the index that goes with it.
    for (const auto& [name, open] : unflushed) EXPECT_FALSE(open) << name << " is left unflushed";
  }
}

// A failed flush of the copy loses what it held (the memory file system
// models that), so it can never be put in place: Pack and AppendWhole report
// the failure, and table and index stay byte for byte as they were.
TEST(CopyFlush, AFailedFlushOfTheCopyIsAFailureAndChangesNothing) {
  for (const Operation& operation : Operations()) {
    if (std::string_view(operation.name) == "Append") continue;  // no copy
    SCOPED_TRACE(operation.name);
    std::vector<uint64_t> flushes;
    {
      MemoryEnv env;
      Prepare(env);
      FaultEnv counting(env, 0, false);
      Result<Database> db = Database::Open(counting, "COURTS.DBF", IndexOf(db::kCourts), true, {});
      ASSERT_TRUE(db && operation.run(*db));
      for (size_t i = 0; i < counting.log().size(); ++i)
        if (counting.log()[i] == "sync COURTS$.NEW") flushes.push_back(i + 1);
    }
    ASSERT_FALSE(flushes.empty());
    for (uint64_t failAt : flushes) {
      MemoryEnv env;
      Prepare(env);
      const std::string table = *env.FileBytes("COURTS.DBF");
      const std::string index = *env.FileBytes("COURTS.NDX");
      FaultEnv faulty(env, failAt, false);
      {
        Result<Database> db = Database::Open(faulty, "COURTS.DBF", IndexOf(db::kCourts), true, {});
        ASSERT_TRUE(db);
        EXPECT_FALSE(operation.run(*db)) << "a failed flush reported as success";
      }
      EXPECT_EQ(*env.FileBytes("COURTS.DBF"), table);
      EXPECT_EQ(*env.FileBytes("COURTS.NDX"), index);
    }
  }
}

// A pack of the prepared courts in `env` whose `step`, as the fault log
// names it, fails: its message, and the table as it was before.
struct FailedPack {
  std::string message;
  std::string tableBefore;
};
// Nullopt when the pack takes no such step.
std::optional<FailedPack> PackFailingAt(MemoryEnv& env, const std::string& step) {
  uint64_t failAt = 0;
  {
    MemoryEnv counted;
    Prepare(counted);
    FaultEnv counting(counted, 0, false);
    Result<Database> db = Database::Open(counting, "COURTS.DBF", IndexOf(db::kCourts), true, {});
    const Status packed = db ? db->Pack({}) : db.status();
    EXPECT_TRUE(packed) << packed.Message();
    for (size_t i = 0; i < counting.log().size() && failAt == 0; ++i)
      if (counting.log()[i] == step) failAt = i + 1;
  }
  if (failAt == 0) return std::nullopt;
  Prepare(env);
  FailedPack failed{{}, *env.FileBytes("COURTS.DBF")};
  FaultEnv faulty(env, failAt, false);
  Result<Database> db = Database::Open(faulty, "COURTS.DBF", IndexOf(db::kCourts), true, {});
  failed.message = db ? db->Pack({}).Message() : db.error();
  return failed;
}

// A step of the pack that fails is told in the pack's words with the
// host's reason after them, and the table stays as it was.
TEST(PackFailure, AFailedStepKeepsItsReason) {
  const struct {
    const char* step;
    const char* message;
  } cases[] = {
      {"create COURTS$.NEW", "COURTS$.NEW cannot be created: no space left on device"},
      {"create COURTS$.NDX", "COURTS$.NDX cannot be created: no space left on device"},
      {"rename COURTS.DBF",
       "COURTS.DBF could not be replaced by COURTS$.NEW: no space left on device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    MemoryEnv env;
    const std::optional<FailedPack> pack = PackFailingAt(env, c.step);
    ASSERT_TRUE(pack);
    EXPECT_EQ(pack->message, c.message);
    EXPECT_EQ(*env.FileBytes("COURTS.DBF"), pack->tableBefore);
  }
}

// The archive of the removed records cannot be made, written or flushed:
// the pack stops with a message before it changes the table.
TEST(PackArchive, AnArchiveThatCannotBeWrittenStopsThePack) {
  for (const char* step : {"mkdir TQARCHIV", "create TQARCHIV\\COURTS.CSV",
                           "write TQARCHIV\\COURTS.CSV", "sync TQARCHIV\\COURTS.CSV"}) {
    SCOPED_TRACE(step);
    MemoryEnv env;
    const std::optional<FailedPack> pack = PackFailingAt(env, step);
    ASSERT_TRUE(pack);
    const std::string& error = pack->message;
    EXPECT_NE(error.find("the archive"), std::string::npos) << error;
    EXPECT_NE(error.find("nothing was removed"), std::string::npos) << error;
    EXPECT_EQ(*env.FileBytes("COURTS.DBF"), pack->tableBefore);
    EXPECT_FALSE(env.FileBytes("TQARCHIV\\COURTS.CSV"));
  }
}

// A disk that says yes to every write to the pack's copy but stores its header
// (the last write, which carries the count) wrong: the copy's count, read
// back against the live records, tells.
class SilentlyWrongFiles : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  Result<std::unique_ptr<File>> Create(std::string_view name) override {
    Result<std::unique_ptr<File>> file = base().Create(name);
    if (!file || name != "COURTS$.NEW") return file;
    return std::unique_ptr<File>(std::make_unique<WrongFile>(std::move(*file)));
  }

 private:
  class WrongFile : public File {
   public:
    explicit WrongFile(std::unique_ptr<File> base) : base_(std::move(base)) {}
    Result<size_t> ReadAt(uint64_t offset, void* buffer, size_t n) override {
      return base_->ReadAt(offset, buffer, n);
    }
    Status WriteAt(uint64_t offset, const void* buffer, size_t n) override {
      std::string bytes(static_cast<const char*>(buffer), n);
      if (offset == 0 && n > 4) bytes[4] ^= 0x01;  // the count's low byte
      return base_->WriteAt(offset, bytes.data(), n);
    }
    Status Sync() override { return base_->Sync(); }
    std::optional<uint64_t> Size() override { return base_->Size(); }
    Status Truncate(uint64_t size) override { return base_->Truncate(size); }

   private:
    std::unique_ptr<File> base_;
  };
};

TEST(PackCheck, ACopyThatDoesNotReadBackAsWrittenIsNeverPutInPlace) {
  MemoryEnv env;
  Prepare(env);
  const std::string table = *env.FileBytes("COURTS.DBF");
  const std::string index = *env.FileBytes("COURTS.NDX");
  SilentlyWrongFiles wrongFiles(env.files());
  Env wrong(wrongFiles);
  {
    Result<Database> db = Database::Open(wrong, "COURTS.DBF", IndexOf(db::kCourts), true, {});
    ASSERT_TRUE(db) << db.error();
    const std::string error = db->Pack({}).Message();  // empty for a success
    EXPECT_EQ(error, "COURTS$.NEW does not read back as written");
  }
  EXPECT_EQ(*env.FileBytes("COURTS.DBF"), table);
  EXPECT_EQ(*env.FileBytes("COURTS.NDX"), index);
  EXPECT_FALSE(env.Exists("COURTS$.NEW"));
  EXPECT_FALSE(env.Exists("COURTS$.NDX"));
}

}  // namespace
}  // namespace tq::table
