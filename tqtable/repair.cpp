// tqtable repair FILE.DBF [--index FILE.NDX] [--yes]: counts in the whole
// records that a header's count leaves out, after showing what it will do and
// keeping the file as it was under FILE.BAK.
#include <istream>
#include <ostream>

#include "office/product_directory.h"
#include "table/database.h"
#include "tqtable/commands.h"
#include "tqtable/help.h"
#include "tqtable/index_choice.h"

namespace tq::tqtable {

using namespace tq::table;

namespace {

// The last dot and what follows it give way to ".BAK", so "COURTS.DBF" becomes "COURTS.BAK". In a
// name without a dot, rfind returns npos and the whole name is kept in front of ".BAK".
std::string BackupName(std::string_view name) {
  const size_t dot = name.rfind('.');
  return std::string(name.substr(0, dot)) + ".BAK";
}

// The file as it is, byte for byte and flushed, under `to`.
Status CopyDurably(Env& env, std::string_view from, std::string_view to) {
  Result<std::unique_ptr<File>> in = env.Open(from, false);
  if (!in) return in.status();
  Result<std::unique_ptr<File>> out = env.Create(to);
  if (!out) return out.status();
  std::string block(1 << 20, '\0');
  for (uint64_t at = 0;;) {
    // A read may return less than the block asked for, because `at` moves on by what was really
    // read. Only a read of zero bytes ends the loop.
    const Result<size_t> got = (*in)->ReadAt(at, block.data(), block.size());
    if (!got) return got.status();
    if (*got == 0) break;
    if (Status written = (*out)->WriteAt(at, block.data(), *got); !written) return written;
    at += *got;
  }
  if (Status synced = (*out)->Sync(); !synced) return synced;
  // The sizes are compared after the flush, so a copy that ended early is reported before the
  // caller changes the table.
  if ((*in)->Size() != (*out)->Size())
    return Status::Described(std::string(to) + ": the copy is short", EIO);
  // Its name too: the table is then changed in place, and a power cut must
  // not take the only copy of the old one with it.
  return env.SyncFolderOf(to);
}

// Only the first character that is no blank or tab decides: "  Yes" agrees, while "n", an empty
// line and the end of the input all decline.
bool Agreed(Streams& io) {
  std::string answer;
  if (!std::getline(io.in, answer)) return false;
  const size_t at = answer.find_first_not_of(" \t");
  return at != std::string::npos && (answer[at] == 'y' || answer[at] == 'Y');
}

}  // namespace

int RunRepair(const Args& args, Streams& io) {
  Args rest;
  bool yes = false;
  // "--yes" is taken out wherever it stands, so ParseTableArgs sees only the remaining arguments
  // in their order.
  for (const std::string& a : args) {
    if (a == "--yes")
      yes = true;
    else
      rest.push_back(a);
  }
  std::optional<TableArgs> parsed = ParseTableArgs(rest, "repair", io);
  if (!parsed) return 2;
  office::ProductEnv env(parsed->table.folder);
  return RepairIn(env, *parsed, yes, io);
}

// Everything up to the question only reads the table. After it come the durable copy, the recount
// and the index, in that order, so the table is changed only once its copy is on disk. Returns 0
// when the table is repaired or needs no repair, and 1 otherwise, which includes a declined
// question.
int RepairIn(Env& env, const TableArgs& target, bool yes, Streams& io) {
  const HostFile& tableFile = target.table;
  const std::string& name = tableFile.name;
  Result<std::optional<IndexDef>> indexDef = ChooseIndex(env, tableFile, target.index);
  if (!indexDef) {
    io.err << "tqtable: " << indexDef.error() << "\n";
    return 1;
  }
  // Taken before the header is read and held until the recount is done, so the numbers shown to
  // the user still hold for other users of this lock when the table is changed.
  Result<std::unique_ptr<FileLock>> lock = LockTableForWriting(
      env, name, [&](const std::string& m) { io.err << "tqtable: " << m << "\n"; });
  if (!lock) {
    io.err << "tqtable: " << lock.error() << "\n";
    return 1;
  }
  Result<Table> table = Table::Open(env, name, false);
  if (!table) {
    io.err << "tqtable: " << table.error() << "\n";
    return 1;
  }
  if (!table->Damaged()) {
    io.out << name << ": its header counts all " << table->RecordCount()
           << " whole records; nothing to repair\n";
    return 0;
  }
  const uint32_t counted = table->RecordCount();
  const uint32_t all = counted + table->remarks().uncountedRecords;
  // Widened to 64 bits before multiplying, as the product can pass 32 bits. With 3 uncounted
  // records of 50 bytes and 171 bytes after the counted ones, wholeBytes is 150 and torn is 21.
  const uint64_t wholeBytes =
      uint64_t{table->remarks().uncountedRecords} * table->structure().recordLength;
  const uint64_t torn = table->remarks().bytesAfterRecords - wholeBytes;
  const std::string backup = BackupName(name);
  io.out << name << ": the header counts " << counted << " records, but " << all
         << " whole records are there.\n"
         << "Repair will:\n"
         << "  set the record count to " << all << ", keeping records 1 to " << all << " (records "
         << counted + 1 << " to " << all << " are counted in)\n";
  if (torn > 1)  // more than the 1Ah after the last record
    io.out << "  cut off the " << torn << " bytes after record " << all
           << " (a record cut short, or bytes that are no record)\n";
  if (*indexDef)
    io.out << "  rebuild " << (*indexDef)->name << " from \"" << (*indexDef)->keyExpression
           << "\"\n";
  io.out << "  keep the file as it is now as " << backup << "\n";
  if (!yes) {
    io.out << "Repair " << name << "? (y/n) " << std::flush;
    if (!Agreed(io)) {
      io.out << "Nothing was changed.\n";
      return 1;
    }
  }
  // Assigning a failure destroys the Table held so far, which ends the read-only use of the file
  // before it is copied and opened for writing. The lock stays held.
  table = Result<Table>::Failure("closed");
  if (Status copied = CopyDurably(env, name, backup); !copied) {
    io.err << "tqtable: " << backup << " could not be written (" << copied.Reason()
           << "); nothing was changed\n";
    static_cast<void>(env.Remove(backup));  // the copy's failure is the one told
    return 1;
  }
  Result<Table> writable = Table::Open(env, name, true);
  // Recount runs only if the table opened. Either failure comes after the copy was finished, so
  // the message can point to the backup.
  if (!writable || !writable->Recount()) {
    io.err << "tqtable: " << name << " could not be repaired; " << backup
           << " holds it as it was\n";
    return 1;
  }
  // The writable table goes before the lock does, so Database::Open below starts from the file
  // with its new count.
  writable = Result<Table>::Failure("closed");
  lock->reset();  // the database takes it again
  if (*indexDef) {
    MessageSink say = [&](const std::string& m) { io.err << "tqtable: " << m << "\n"; };
    Result<Database> db = Database::Open(env, name, *indexDef, true, say);
    // Reindex needs an open database, so a failed open hands on its own status and both cases
    // share one message. The new record count stays in place either way.
    const Status rebuilt = db ? db->Reindex() : db.status();
    if (!rebuilt) {
      io.err << "tqtable: " << name << " now counts " << all << " records, but "
             << (*indexDef)->name << " could not be rebuilt (" << rebuilt.Message()
             << "); it is rebuilt when the table is next opened\n";
      return 1;
    }
  }
  io.out << name << ": repaired, " << all << " records; the old file is " << backup << "\n";
  return 0;
}

}  // namespace tq::tqtable
