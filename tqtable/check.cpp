// tqtable check FILE.DBF [FILE.NDX]
#include <ostream>

#include "database/table_findings.h"
#include "office/product_directory.h"
#include "table/database.h"
#include "tqtable/commands.h"
#include "tqtable/help.h"

namespace tq::tqtable {

using namespace tq::table;

namespace {

// Says what is wrong with the table, line by line; true when nothing is.
bool CheckTable(const Table& table, std::ostream& out) {
  const std::vector<std::string> findings = db::TableFindings(table);
  for (const std::string& finding : findings) out << finding << "\n";
  if (findings.empty()) out << table.name() << ": sound, " << table.RecordCount() << " records\n";
  return findings.empty();
}

// Opening, parsing and comparing each need the result of the step before, so the first failure
// prints its one line and ends the check.
bool CheckIndex(Env& env, const Table& table, const std::string& name, std::ostream& out) {
  Result<Index> index = Index::Open(env, name, false);
  if (!index) {
    out << index.error() << "\n";
    return false;
  }
  // The expression stored in the index is parsed against this table's structure, so the key used
  // for the comparison fits both files.
  Result<KeyExpression> key = ParseKeyExpression(index->expression(), table.structure());
  if (!key) {
    out << name << ": " << key.error() << "\n";
    return false;
  }
  // A value here is the reason for the disagreement; an empty optional means index and table
  // agree.
  if (std::optional<std::string> why = IndexDisagreement(*index, table, *key)) {
    out << name << ": disagrees with " << table.name() << ": " << *why << "\n";
    return false;
  }
  out << name << ": sound, " << table.RecordCount() << " keys of \"" << index->expression()
      << "\" in order\n";
  return true;
}

}  // namespace

int RunCheck(const Args& args, Streams& io) {
  // Wrong usage gives 2 and writes to the error stream; findings and files that fail to open give
  // 1 and go to standard output.
  if (args.empty() || args.size() > 2) {
    io.err << CommandHelp("check");
    return 2;
  }
  const HostFile tableFile = SplitHostFile(args[0]);
  office::ProductEnv env(tableFile.folder);
  Result<Table> table = Table::Open(env, tableFile.name, false);
  if (!table) {
    io.out << table.error() << "\n";
    if (args.size() == 2) io.out << SplitHostFile(args[1]).name << ": not checked\n";
    return 1;
  }
  bool sound = CheckTable(*table, io.out);
  if (args.size() == 2) {
    const HostFile indexFile = SplitHostFile(args[1]);
    // The index is opened by its bare name through the table's environment, so a path to another
    // folder would be lost.
    if (!SameFolder(tableFile, indexFile)) {
      io.out << indexFile.name << ": an index must lie in the folder of its table\n";
      return 1;
    }
    // CheckIndex stands left of && so that it runs and reports even when the table already has
    // findings.
    sound = CheckIndex(env, *table, indexFile.name, io.out) && sound;
  }
  return sound ? 0 : 1;
}

}  // namespace tq::tqtable
