// An import under a failing disk: at every write, flush and rename it can
// make, a failure leaves the table and its index exactly as they were, or
// both new, and is never reported as success; only a crash that stops the
// machine between the two renames leaves the index to be mended by the next
// open.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "command_runner.h"
#include "office/product_directory.h"
#include "table/database.h"
#include "table_fixtures.h"
#include "tests/support/private_mounts.h"
#include "tests/support/table_envs.h"
#include "tqtable/commands.h"

namespace tq::table {
namespace {

using testing::ReadWhole;
using testing::TempFolder;

struct Outcome {
  int status = 0;
  std::string err;
};

Outcome Import(Env& env, const TempFolder& office, const std::string& csv) {
  std::istringstream in(csv);
  std::ostringstream out, err;
  tqtable::Streams io{in, out, err};
  tqtable::TableArgs target{{office.path(), "COURTS.DBF"},
                            tqtable::HostFile{office.path(), "COURTS.NDX"}};
  const int status = tqtable::ImportInto(env, target, in, io);
  return {status, err.str()};
}

// The five empty databases of an office, as tqtable create makes them.
void CreateOffice(const TempFolder& office) {
  std::istringstream in;
  std::ostringstream out, err;
  tqtable::Streams io{in, out, err};
  ASSERT_EQ(tqtable::RunCreate({office.path().string()}, io), 0) << err.str();
}

// The court descriptions in index order, as the next program to open the
// table sees them.
std::vector<std::string> Descriptions(Env& env) {
  Result<Database> db = Database::Open(env, "COURTS.DBF", testing::IndexOf(db::kCourts), true, {});
  if (!db) return {"<" + db.error() + ">"};
  std::vector<std::string> names;
  for (std::string& key : testing::KeysInOrder(*db)) {
    key.erase(key.find_last_not_of(' ') + 1);
    names.push_back(key);
  }
  return names;
}

TEST(ImportFaults, EveryFailureLeavesTheTableWholeAndIsReported) {
  const std::string csv = "CMENU_DESC,C_LINE1\nSuperior,IN THE SUPERIOR COURT\nAppeals,X\n";
  // A clean run counts the operations to fail one by one.
  uint64_t operations = 0;
  {
    TempFolder office;
    office::ProductEnv host(office.path());
    CreateOffice(office);
    FaultEnv counting(host, 0, false);
    ASSERT_EQ(Import(counting, office, csv).status, 0);
    operations = counting.operations();
    ASSERT_GT(operations, 3u);
  }
  for (bool crash : {false, true}) {
    for (uint64_t failAt = 1; failAt <= operations; ++failAt) {
      SCOPED_TRACE((crash ? "crash at " : "full disk at ") + std::to_string(failAt));
      TempFolder office;
      office::ProductEnv host(office.path());
      CreateOffice(office);
      const std::string table = ReadWhole(office.path() / "COURTS.DBF");
      const std::string index = ReadWhole(office.path() / "COURTS.NDX");
      Outcome outcome;
      std::string failed;
      {
        FaultEnv faults(host, failAt, crash);
        outcome = Import(faults, office, csv);
        ASSERT_TRUE(faults.failed());
        for (const std::string& step : faults.log())
          if (step.size() > 7 && step.compare(step.size() - 7, 7, " failed") == 0) failed = step;
      }
      const bool unchanged = ReadWhole(office.path() / "COURTS.DBF") == table &&
                             ReadWhole(office.path() / "COURTS.NDX") == index;
      // One failure, the machine going on: table and index are both as they
      // were, or (the folder's flush failing after both renames) both new,
      // the index as written, not rebuilt later.
      if (!crash && outcome.status != 0) {
        if (failed.rfind("sync directory", 0) == 0) {
          Result<Table> t = Table::Open(host, "COURTS.DBF", false);
          Result<Index> i = Index::Open(host, "COURTS.NDX", false);
          ASSERT_TRUE(t && i);
          Result<KeyExpression> key = ParseKeyExpression("cmenu_desc", t->structure());
          ASSERT_TRUE(key);
          EXPECT_EQ(IndexDisagreement(*i, *t, *key), std::nullopt);
          EXPECT_EQ(t->RecordCount(), 2u);
        } else {
          EXPECT_TRUE(unchanged) << failed << ": " << outcome.err;
        }
      }
      if (outcome.status == 0) {
        // A failure the import could take back (a temporary's) may still end
        // in success, but then with every record.
        EXPECT_EQ(Descriptions(host), (std::vector<std::string>{"Appeals", "Superior"}));
        continue;
      }
      EXPECT_FALSE(outcome.err.empty());
      if (!unchanged) {
        // Past the point of no return the records are all in; the next
        // open mends an index that lags.
        EXPECT_EQ(Descriptions(host), (std::vector<std::string>{"Appeals", "Superior"}))
            << outcome.err;
      } else {
        EXPECT_NE(outcome.err.find("nothing was added"), std::string::npos) << outcome.err;
      }
    }
  }
}

// A real full disk: a small tmpfs filled to leave every amount of room from
// less than the new table needs to more than the table and its index need.
// Each import adds all 300 courts with an index that holds them, or nothing:
// table and index byte for byte as they were.
TEST(ImportFaults, AFullDiskAtEveryLevelLeavesBothAsTheyWereOrBothNew) {
  std::string csv = "cmenu_desc,c_line1\n";
  for (int i = 0; i < 300; ++i) csv += "Court " + std::to_string(1000 + i) + ",LINE\n";
  const std::optional<bool> sound = tq::testing::WithPrivateMounts([&] {
    int whole = 0, none = 0;
    bool ok = true;
    const auto complain = [&](uint64_t room, const std::string& what) {
      std::fprintf(stderr, "%llu KB free: %s\n", static_cast<unsigned long long>(room >> 10),
                   what.c_str());
      ok = false;
    };
    for (uint64_t room = 64 << 10; room <= 224 << 10; room += 8 << 10) {
      TempFolder office;
      if (::mount("tq-test", office.path().c_str(), "tmpfs", 0, "size=512k") != 0) return false;
      {
        CreateOffice(office);
        const std::string table = ReadWhole(office.path() / "COURTS.DBF");
        const std::string index = ReadWhole(office.path() / "COURTS.NDX");
        struct statvfs fs {};
        ::statvfs(office.path().c_str(), &fs);
        const uint64_t free = uint64_t{fs.f_bavail} * fs.f_frsize;
        if (free > room) {
          std::ofstream(office.path() / "FILLER", std::ios::binary)
              << std::string(free - room, 'x');
        }
        office::ProductEnv host(office.path());
        const Outcome outcome = Import(host, office, csv);
        Result<Table> t = Table::Open(host, "COURTS.DBF", false);
        Result<Index> i = Index::Open(host, "COURTS.NDX", false);
        if (outcome.status == 0) {
          ++whole;
          Result<KeyExpression> key = t ? ParseKeyExpression("cmenu_desc", t->structure())
                                        : Result<KeyExpression>(Status());
          if (!t || !i || !key || t->RecordCount() != 300 || IndexDisagreement(*i, *t, *key))
            complain(room, "reported done, but the table and its index do not hold the 300");
        } else {
          ++none;
          if (ReadWhole(office.path() / "COURTS.DBF") != table ||
              ReadWhole(office.path() / "COURTS.NDX") != index)
            complain(room, "failed, and changed the table or its index: " + outcome.err);
          if (outcome.err.find("nothing was added") == std::string::npos)
            complain(room, "failed without saying nothing was added: " + outcome.err);
        }
      }
      ::umount(office.path().c_str());  // its files go with it
    }
    if (whole == 0 || none == 0) {
      std::fprintf(stderr, "%d whole, %d refused: the levels miss the edge\n", whole, none);
      return false;
    }
    return ok;
  });
  if (!sound) GTEST_SKIP() << "mounts cannot be made private here";
  EXPECT_TRUE(*sound);
}

}  // namespace
}  // namespace tq::table
