// An import under a failing disk: at every write, flush and rename it can
// make, a failure leaves the table and its index exactly as they were, or (a
// failure after the new table is in place) holds every record, and is never
// reported as success.
#include <gtest/gtest.h>

#include <sstream>

#include "command_runner.h"
#include "dataentry/table/database.h"
#include "dataentry/tqtable/commands.h"
#include "table_fixtures.h"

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
    HostEnv host(office.path());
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
      HostEnv host(office.path());
      CreateOffice(office);
      const std::string table = ReadWhole(office.path() / "COURTS.DBF");
      const std::string index = ReadWhole(office.path() / "COURTS.NDX");
      Outcome outcome;
      {
        FaultEnv faults(host, failAt, crash);
        outcome = Import(faults, office, csv);
        ASSERT_TRUE(faults.failed());
      }
      const bool unchanged = ReadWhole(office.path() / "COURTS.DBF") == table &&
                             ReadWhole(office.path() / "COURTS.NDX") == index;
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

}  // namespace
}  // namespace tq::table
