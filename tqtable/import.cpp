// tqtable import FILE.DBF [--index FILE.NDX] < rows.csv
#include <algorithm>
#include <istream>
#include <ostream>

#include "office/product_directory.h"
#include "table/database.h"
#include "table/record_spool.h"
#include "tqtable/commands.h"
#include "tqtable/cp437.h"
#include "tqtable/csv.h"
#include "tqtable/help.h"
#include "tqtable/index_choice.h"
#include "tqtable/row_fit.h"
#include "tqtable/row_rules.h"

namespace tq::tqtable {

using namespace tq::table;

int RunImport(const Args& args, Streams& io) {
  std::optional<TableArgs> parsed = ParseTableArgs(args, "import", io);
  if (!parsed) return 2;
  office::ProductEnv env(parsed->table.folder);
  return ImportInto(env, *parsed, io.in, io);
}

int ImportInto(Env& env, const TableArgs& target, std::istream& csv, Streams& io) {
  const std::optional<HostFile>& indexFile = target.index;
  const std::optional<HostFile> tableFile = target.table;
  CsvReader reader(csv);
  CsvRow header;
  const Result<bool> headed = reader.Next(header);
  if (!headed) {
    io.err << "tqtable: standard input: " << headed.error() << "; nothing was added\n";
    return 1;
  }
  if (!*headed) {
    io.err << "tqtable: standard input has no header row; nothing was added\n";
    return 1;
  }

  Result<std::optional<IndexDef>> indexDef = ChooseIndex(env, *tableFile, indexFile);
  if (!indexDef) {
    io.err << "tqtable: " << indexDef.error() << "\n";
    return 1;
  }
  // The rows are checked before anything is opened for changes, so that a
  // refused import writes nothing at all (not even a rebuilt index).
  Result<Table> shape = Table::Open(env, tableFile->name, false);
  if (!shape) {
    io.err << "tqtable: " << shape.error() << "\n";
    return 1;
  }
  const Structure structure = shape->structure();
  Result<RowFitter> fitter = RowFitter::Make(structure, header);
  if (!fitter) {
    io.err << "tqtable: " << fitter.error() << "; nothing was added\n";
    return 1;
  }
  Result<RowRules> rules = RowRules::For(tableFile->name, *shape);
  if (!rules) {
    io.err << "tqtable: " << rules.error() << "; nothing was added\n";
    return 1;
  }
  // The fitted records wait in a spool (past its budget, in a scratch file
  // beside the table), each with its row number for the key check.
  RecordSpool records(env, CompanionName(tableFile->name, ".ADD"), structure.recordLength);
  std::vector<uint32_t> rowNumbers;
  std::vector<RowRefusal> refusals;
  CsvRow row;
  Result<bool> next = false;
  for (size_t r = 1; (next = reader.Next(row)) && *next; ++r) {
    if (row.size() == 1 && row[0].empty()) continue;  // a blank line
    RowFit fit = fitter->Fit(row, r);
    if (fit.error.empty() && !fit.marked) fit.error = rules->Refusal(fit.record, r);
    if (!fit.error.empty()) {
      refusals.emplace_back(r, std::move(fit.error));
    } else if (fit.marked) {
      io.err << "tqtable: row " << r << " is marked for deletion and is not added\n";
    } else if (Status spooled = records.Add(fit.record); !spooled) {
      io.err << "tqtable: " << spooled.Message() << "; nothing was added\n";
      return 1;
    } else {
      rowNumbers.push_back(static_cast<uint32_t>(r));
    }
  }
  if (!next) {
    io.err << "tqtable: standard input: " << next.error() << "; nothing was added\n";
    return 1;
  }
  std::vector<RowRefusal> duplicates;
  if (Status checked = rules->DuplicateKeys(env, *shape, records, rowNumbers, duplicates);
      !checked) {
    io.err << "tqtable: " << checked.Message() << "; nothing was added\n";
    return 1;
  }
  shape = Result<Table>::Failure("closed");
  std::vector<uint32_t>().swap(rowNumbers);  // its memory goes to the copy's sort
  if (!duplicates.empty()) {
    const size_t fitted = refusals.size();
    refusals.insert(refusals.end(), duplicates.begin(), duplicates.end());
    std::inplace_merge(refusals.begin(), refusals.begin() + static_cast<std::ptrdiff_t>(fitted),
                       refusals.end());
  }
  if (!refusals.empty()) {
    for (const RowRefusal& m : refusals) io.err << "tqtable: " << m.second << "\n";
    io.err << "tqtable: " << refusals.size() << " row" << (refusals.size() == 1 ? "" : "s")
           << " refused; nothing was added to " << tableFile->name << "\n";
    return 1;
  }

  MessageSink say = [&](const std::string& m) { io.err << "tqtable: " << m << "\n"; };
  // The old index is not read: the copy's new one is built from every key.
  Result<Database> db =
      Database::Open(env, tableFile->name, *indexDef, true, say, IndexUse::kReplaced);
  if (!db) {
    io.err << "tqtable: " << db.error() << "\n";
    return 1;
  }
  if (!db->structure().SameAs(structure)) {
    io.err << "tqtable: " << tableFile->name << " changed while it was read; nothing was added\n";
    return 1;
  }
  // All the records or none: the table is replaced by a checked copy that
  // holds them, as the pack replaces it. Records typed in tqdata that it
  // could not add come first: the rows could take their keys.
  const std::string temporary = TemporaryName(db->table().name());
  if (Result<std::vector<std::string>> kept = db->RecordsToAdd(temporary); kept && !kept->empty()) {
    io.err << "tqtable: " << temporary << " holds " << kept->size()
           << " record(s) typed in tqdata that could not be added; enter the database in "
              "tqdata to add them first; nothing was added\n";
    return 1;
  }
  const uint32_t before = db->RecordCount();
  Result<uint32_t> added = db->AppendWhole(records, {});
  if (!added && db->RecordCount() == before) {
    io.err << "tqtable: " << added.error() << "; nothing was added\n";
    return 1;
  }
  if (!added) {
    // The records are in; only the index lags, and the next open rebuilds it.
    io.err << "tqtable: " << records.size() << " records added to " << tableFile->name << ", but "
           << added.error() << "\n";
    return 1;
  }
  io.err << "tqtable: " << *added << " record" << (*added == 1 ? "" : "s") << " added to "
         << tableFile->name << "\n";
  return 0;
}

}  // namespace tq::tqtable
