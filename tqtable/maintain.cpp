// tqtable reindex FILE.DBF FILE.NDX KEY and tqtable pack FILE.DBF [FILE.NDX KEY]
#include <ostream>

#include "office/product_directory.h"
#include "table/database.h"
#include "table/index_build.h"
#include "tqtable/commands.h"
#include "tqtable/help.h"
#include "tqtable/index_choice.h"

namespace tq::tqtable {

using namespace tq::table;

// Status 2 is kept for what the user typed, the argument count and the key expression; files that
// cannot be used give 1.
int RunReindex(const Args& args, Streams& io) {
  if (args.size() != 3) {
    io.err << CommandHelp("reindex");
    return 2;
  }
  const HostFile tableFile = SplitHostFile(args[0]);
  const HostFile indexFile = SplitHostFile(args[1]);
  if (!SameFolder(tableFile, indexFile)) {
    io.err << "tqtable: " << indexFile.name << ": an index must lie in the folder of its table\n";
    return 1;
  }
  office::ProductEnv env(tableFile.folder);
  // Taken before the table is opened and held until the return, so that no writer who honours the
  // lock changes records between their reading and the finished index.
  const Result<std::unique_ptr<FileLock>> lock = LockTableForWriting(
      env, tableFile.name, [&](const std::string& m) { io.err << "tqtable: " << m << "\n"; });
  if (!lock) {
    io.err << "tqtable: " << lock.error() << "\n";
    return 1;
  }
  // Opened for reading only: the table supplies the records, and only the index file is written.
  Result<Table> table = Table::Open(env, tableFile.name, false);
  if (!table) {
    io.err << "tqtable: " << table.error() << "\n";
    return 1;
  }
  // An index of the counted records only would hide the others for good.
  if (table->Damaged()) {
    io.err << "tqtable: " << table->DamageMessage() << "\n";
    return 1;
  }
  // The fields in the expression are looked up in this table's structure, so it can be parsed only
  // once the table is open.
  Result<KeyExpression> key = ParseKeyExpression(args[2], table->structure());
  if (!key) {
    io.err << "tqtable: " << key.error() << "\n";
    return 2;
  }
  // Written page after page, not held: the process ends here.
  Result<Index> index = BuildIndexOf(env, *table, *key, indexFile.name, false);
  if (!index) {
    io.err << "tqtable: " << index.error() << "\n";
    return 1;
  }
  return 0;
}

// The index definition is settled first, since Database::Open takes it and Pack works from the
// opened database.
int RunPack(const Args& args, Streams& io) {
  if (args.size() != 1 && args.size() != 3) {
    io.err << CommandHelp("pack");
    return 2;
  }
  const HostFile tableFile = SplitHostFile(args[0]);
  office::ProductEnv env(tableFile.folder);
  std::optional<IndexDef> indexDef;
  if (args.size() == 3) {
    const HostFile indexFile = SplitHostFile(args[1]);
    if (!SameFolder(tableFile, indexFile)) {
      io.err << "tqtable: " << indexFile.name << ": an index must lie in the folder of its table\n";
      return 1;
    }
    // The expression is passed on as typed, so a bad one does not end in status 2 here as it does
    // in reindex.
    indexDef = IndexDef{indexFile.name, args[2]};
  } else {
    // With no index named, ChooseIndex has no failing path: one of the five databases gets the
    // index of its layout, and another table an empty choice, which leaves its records in physical
    // order.
    Result<std::optional<IndexDef>> chosen = ChooseIndex(env, tableFile, std::nullopt);
    if (chosen) indexDef = *chosen;
  }
  MessageSink say = [&](const std::string& m) { io.err << "tqtable: " << m << "\n"; };
  // The old index is neither read nor checked: the pack writes a new one.
  Result<Database> db =
      Database::Open(env, tableFile.name, indexDef, true, say, IndexUse::kReplaced);
  if (!db) {
    io.err << "tqtable: " << db.error() << "\n";
    return 1;
  }
  // The same sink serves the opening and the pack, so notes from both reach io.err with the
  // program's name before them.
  if (Status packed = db->Pack(say); !packed) {
    io.err << "tqtable: The file could not be packed. (" << packed.Message() << ")\n";
    return 1;
  }
  return 0;
}

}  // namespace tq::tqtable
