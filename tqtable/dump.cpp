// tqtable dump FILE.DBF [--index FILE.NDX]
#include <ostream>

#include "office/product_directory.h"
#include "table/database.h"
#include "tqtable/commands.h"
#include "tqtable/cp437.h"
#include "tqtable/csv.h"
#include "tqtable/help.h"
#include "tqtable/index_choice.h"

namespace tq::tqtable {

using namespace tq::table;

int RunDump(const Args& args, Streams& io) {
  std::optional<TableArgs> parsed = ParseTableArgs(args, "dump", io);
  if (!parsed) return 2;
  const std::optional<HostFile>& indexFile = parsed->index;
  const std::optional<HostFile> tableFile = parsed->table;
  office::ProductEnv env(tableFile->folder);
  std::optional<IndexDef> indexDef;
  // Without --index ChooseIndex is not asked at all, so even one of the five databases comes out
  // in physical order.
  if (indexFile) {
    Result<std::optional<IndexDef>> chosen = ChooseIndex(env, *tableFile, indexFile);
    if (!chosen) {
      io.err << "tqtable: " << chosen.error() << "\n";
      return 1;
    }
    indexDef = *chosen;
  }
  // Messages go to io.err, so that they do not mix with the CSV on io.out.
  MessageSink say = [&](const std::string& m) { io.err << "tqtable: " << m << "\n"; };
  Result<Database> db = Database::Open(env, tableFile->name, indexDef, false, say);
  if (!db) {
    io.err << "tqtable: " << db.error() << "\n";
    return 1;
  }
  const Structure& structure = db->structure();
  io.out << CsvLine(CsvHeaderOf(structure));
  // Top is false for a table with no records, which leaves the header row alone in the output.
  for (bool more = db->Top(); more; more = db->Next())
    io.out << CsvLine(CsvRowOf(db->Record(), structure));
  // Flushed before the stream is tested: a disk that fills up on the last buffered rows still
  // gives status 1.
  io.out.flush();
  return io.out ? 0 : 1;
}

}  // namespace tq::tqtable
