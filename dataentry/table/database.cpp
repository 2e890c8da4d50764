#include "dataentry/table/database.h"

#include <algorithm>

namespace tq::table {

namespace {

bool EntryLess(bool numeric, const IndexEntry& a, const IndexEntry& b) {
  const int c = CompareKeys(numeric, a.key, b.key);
  return c != 0 ? c < 0 : a.recno < b.recno;
}

}  // namespace

std::vector<IndexEntry> TableKeys(const Table& table, const KeyExpression& key) {
  std::vector<IndexEntry> entries;
  entries.reserve(table.RecordCount());
  table.ForEachRecord([&](uint32_t recno, std::string_view record) {
    entries.push_back({key.MakeKey(record, table.structure()), recno});
  });
  return entries;
}

std::optional<std::string> IndexDisagreement(const Index& index, const Table& table,
                                             const KeyExpression& key) {
  if (index.numeric() != key.numeric || index.keyLength() != key.keyLength)
    return "its keys are not those of \"" + key.text + "\"";
  std::vector<IndexEntry> expected = TableKeys(table, key);
  if (expected.size() != table.RecordCount()) return "the table cannot be read";
  std::sort(expected.begin(), expected.end(),
            [&](const IndexEntry& a, const IndexEntry& b) { return EntryLess(key.numeric, a, b); });
  const std::vector<IndexEntry> held = index.Entries();
  for (const IndexEntry& e : held)
    if (e.recno < 1 || e.recno > table.RecordCount())
      return "it has an entry for record " + std::to_string(e.recno) + ", beyond the table's " +
             std::to_string(table.RecordCount()) + " records";
  if (held.size() != expected.size())
    return "it holds " + std::to_string(held.size()) + " keys for " +
           std::to_string(expected.size()) + " records";
  for (size_t i = 0; i < held.size(); ++i) {
    if (held[i].recno != expected[i].recno ||
        CompareKeys(key.numeric, held[i].key, expected[i].key) != 0)
      return "the key of record " + std::to_string(expected[i].recno) + " is missing or wrong";
  }
  return std::nullopt;
}

Result<Database> Database::Open(Env& env, std::string_view tableName,
                                std::optional<IndexDef> indexDef, bool writable,
                                const MessageSink& say) {
  std::unique_ptr<FileLock> lock;
  if (writable) {
    lock = env.LockForWriting(tableName);
    if (!lock)
      return Result<Database>::Failure(std::string(tableName) +
                                       " is open for changes in another program; try again "
                                       "when it has finished");
  }
  Result<Table> table = Table::Open(env, tableName, writable);
  if (!table) return Result<Database>::Failure(table.error());
  Database db(env, std::move(*table), writable);
  db.lock_ = std::move(lock);
  // Readers that ignore the header's count (the front end, other dBASE
  // readers) would take bytes left after it by a cut-short append for records.
  if (writable && !db.table().Mend())
    return Result<Database>::Failure(std::string(tableName) + " cannot be mended");
  // A header with bytes after its 0Dh (as dBASE III PLUS writes it) puts the
  // front end's fixed offsets one byte off: write the table anew without them.
  if (writable && db.table().remarks().bytesAfterTerminator != 0) {
    if (say)
      say(std::string(tableName) + " has " +
          std::to_string(db.table().remarks().bytesAfterTerminator) +
          " byte(s) after its header's 0Dh terminator; writing it anew without them");
    std::string error;
    if (!db.RewriteHeader(error)) return Result<Database>::Failure(error);
  }
  if (!indexDef) return db;

  Result<KeyExpression> key = ParseKeyExpression(indexDef->keyExpression, db.structure());
  if (!key) return Result<Database>::Failure(indexDef->name + ": " + key.error());
  db.key_ = *key;
  db.indexName_ = indexDef->name;
  const std::string quoted = "\"" + indexDef->name + "\"";

  std::optional<std::string> reason;
  if (!env.Exists(indexDef->name)) {
    reason = "";
  } else {
    Result<Index> index = Index::Open(env, indexDef->name, writable);
    if (!index) {
      reason = index.error();
    } else if (!SameKeyExpression(index->expression(), key->text)) {
      reason = indexDef->name + " is keyed on \"" + index->expression() + "\", not \"" + key->text +
               "\"";
    } else if (std::optional<std::string> why = IndexDisagreement(*index, db.table(), *key)) {
      reason = indexDef->name + " disagrees with its table: " + *why;
    } else {
      db.index_ = std::move(*index);
    }
  }
  if (reason) {
    if (say && !reason->empty()) say(*reason);
    if (say) say("Creating index " + quoted + "...");
    std::vector<IndexEntry> entries = TableKeys(db.table(), *key);
    if (writable) {
      Result<Index> built = Index::Build(env, indexDef->name, *key, std::move(entries));
      if (!built) return Result<Database>::Failure(built.error());
      db.index_ = std::move(*built);
    } else {
      // Nothing may be written: keep the right order in memory.
      db.index_ = Index::BuildInMemory(*key, std::move(entries));
    }
  }
  return db;
}

std::string Database::KeyOf(std::string_view record) const {
  return key_ ? key_->MakeKey(record, structure()) : std::string();
}

bool Database::Load(uint32_t recno) {
  std::string record;
  if (!table_->ReadRecord(recno, record)) return false;
  recno_ = recno;
  record_ = std::move(record);
  return true;
}

bool Database::LoadEntry(const std::optional<IndexEntry>& entry) {
  return entry && Load(entry->recno);
}

bool Database::Top() {
  if (index_) return LoadEntry(index_->First());
  return RecordCount() > 0 && Load(1);
}

bool Database::Bottom() {
  if (index_) return LoadEntry(index_->Last());
  return RecordCount() > 0 && Load(RecordCount());
}

bool Database::Next() {
  if (recno_ == 0) return Top();
  if (index_) return LoadEntry(index_->After({KeyOf(record_), recno_}));
  return recno_ < RecordCount() && Load(recno_ + 1);
}

bool Database::Previous() {
  if (recno_ == 0) return false;
  if (index_) return LoadEntry(index_->Before({KeyOf(record_), recno_}));
  return recno_ > 1 && Load(recno_ - 1);
}

bool Database::Goto(uint32_t recno) {
  return Load(recno);
}

bool Database::Seek(std::string_view text) {
  if (!index_) return false;
  std::string key;
  if (index_->numeric()) {
    std::optional<double> value = ParseNumber(text);
    if (!value) return false;
    key = NumericKey(*value);
  } else {
    key = std::string(text.substr(0, index_->keyLength()));
  }
  std::optional<IndexEntry> found = index_->LowerBound(key);
  if (!found) return false;
  if (index_->numeric() ? CompareKeys(true, found->key, key) != 0
                        : found->key.compare(0, key.size(), key) != 0)
    return false;
  return Load(found->recno);
}

bool Database::Locate(const std::function<bool(std::string_view)>& accepts, bool fromTop) {
  const uint32_t oldRecno = recno_;
  const std::string oldRecord = record_;
  bool more = fromTop ? Top() : Next();
  while (more) {
    if (accepts(record_)) return true;
    more = Next();
  }
  recno_ = oldRecno;
  record_ = oldRecord;
  return false;
}

bool Database::Replace(std::string_view record) {
  if (!writable_ || recno_ == 0 || record.size() != structure().recordLength) return false;
  const std::string oldKey = KeyOf(record_);
  if (!table_->WriteRecord(recno_, record)) return false;
  const std::string newKey = KeyOf(record);
  record_ = std::string(record);
  if (index_ && oldKey != newKey) {
    if (!index_->Remove({oldKey, recno_}) || !index_->Insert({newKey, recno_})) {
      std::string error;
      return Reindex(error);
    }
  }
  return true;
}

bool Database::SetDeleted(bool deleted) {
  if (recno_ == 0) return false;
  std::string record = record_;
  record[0] = deleted ? kDeleted : kLive;
  return Replace(record);
}

bool Database::Append(const std::vector<std::string>& records) {
  if (!writable_) return false;
  const uint32_t first = RecordCount() + 1;
  if (!table_->Append(records)) return false;
  if (index_) {
    bool ok = index_->intact();
    for (size_t i = 0; ok && i < records.size(); ++i)
      ok = index_->Insert({KeyOf(records[i]), first + static_cast<uint32_t>(i)});
    if (!ok) {
      // The table has the records; an index that missed them is rebuilt now,
      // or else on the next open, which finds it out of step.
      std::string error;
      Reindex(error);
    }
  }
  if (!records.empty()) Load(RecordCount());
  return true;
}

Result<uint32_t> Database::AppendFrom(std::string_view temporaryName) {
  Result<Table> temporary = Table::Open(*env_, temporaryName, false);
  if (!temporary) return Result<uint32_t>::Failure(temporary.error());
  if (!temporary->structure().SameAs(structure()))
    return Result<uint32_t>::Failure(std::string(temporaryName) +
                                     " does not have the structure of " + table_->name());
  std::vector<std::string> records;
  temporary->ForEachRecord([&](uint32_t, std::string_view record) {
    if (record[0] != kDeleted) records.emplace_back(record);
  });
  if (records.size() + 0u == 0) return uint32_t{0};
  if (!Append(records)) return Result<uint32_t>::Failure(table_->name() + " could not be extended");
  return static_cast<uint32_t>(records.size());
}

std::string Database::ReadAllLive(uint32_t& live, bool& ok) const {
  // Two passes over the table in blocks: the first finds the live records,
  // the second drops each into its place in index order. No whole second
  // copy of the table is held, and the order costs no seeks.
  const size_t length = structure().recordLength;
  const uint32_t count = RecordCount();
  std::vector<uint32_t> place(size_t{count} + 1, 0);  // 1-based place in the copy; 0: left out
  ok = table_->ForEachRecord(
      [&](uint32_t recno, std::string_view record) { place[recno] = record[0] != kDeleted; });
  live = 0;
  if (index_) {
    index_->ForEachRecno([&](uint32_t recno) {
      if (recno >= 1 && recno <= count && place[recno] == 1) place[recno] = 2 + live++;
    });
    for (uint32_t r = 1; r <= count; ++r) place[r] = place[r] >= 2 ? place[r] - 1 : 0;
  } else {
    for (uint32_t r = 1; r <= count; ++r)
      if (place[r] == 1) place[r] = ++live;
  }
  std::string out(size_t{live} * length, '\0');
  ok = ok && table_->ForEachRecord([&](uint32_t recno, std::string_view record) {
    if (place[recno] != 0) out.replace(size_t{place[recno] - 1} * length, length, record);
  });
  return out;
}

Result<uint32_t> Database::CopyLiveTo(std::string_view name) {
  std::string records;
  return CopyLive(name, records);
}

Result<uint32_t> Database::CopyLive(std::string_view name, std::string& records) {
  using R = Result<uint32_t>;
  const std::string n(name);
  uint32_t undelrecs = 0;
  bool ok = false;
  records = ReadAllLive(undelrecs, ok);
  if (!ok) return R::Failure(table_->name() + " cannot be read");
  return WriteCheckedCopy(name, records, undelrecs);
}

Result<uint32_t> Database::WriteCheckedCopy(std::string_view name, const std::string& records,
                                            uint32_t undelrecs) {
  using R = Result<uint32_t>;
  const std::string n(name);
  {
    std::unique_ptr<File> file = env_->Create(name);
    if (!file) return R::Failure(n + " cannot be created");
    const std::string header = EncodeHeader(structure(), undelrecs, env_->Today());
    const char mark = static_cast<char>(kEndMark);
    if (!file->WriteAt(0, header.data(), header.size()) ||
        !file->WriteAt(header.size(), records.data(), records.size()) ||
        !file->WriteAt(header.size() + records.size(), &mark, 1) || !file->Sync())
      return R::Failure(n + " cannot be written (is the disk full?)");
  }
  // IsFileOK: the copy must read back as exactly what was meant to go in.
  Result<Table> copy = Table::Open(*env_, name, false);
  if (!copy) return R::Failure(copy.error());
  if (copy->RecordCount() != undelrecs)
    return R::Failure(n + " holds " + std::to_string(copy->RecordCount()) + " records, not " +
                      std::to_string(undelrecs));
  if (!copy->remarks().Clean() || !copy->structure().SameAs(structure()))
    return R::Failure(n + " does not read back as written");
  // Read back in blocks, so the check needs no second copy of the table in memory.
  const uint32_t perBlock =
      static_cast<uint32_t>(std::max<size_t>(1, (1 << 20) / structure().recordLength));
  std::string block;
  for (uint32_t first = 1; first <= undelrecs; first += perBlock) {
    const uint32_t count = std::min(perBlock, undelrecs - first + 1);
    if (!copy->ReadRange(first, count, block) ||
        records.compare(size_t{first - 1} * structure().recordLength, block.size(), block) != 0)
      return R::Failure(n + " does not read back as written");
  }
  return undelrecs;
}

bool Database::RewriteHeader(std::string& error) {
  // Every record stays, under its number, so the index stays right.
  const std::string name = table_->name();
  const std::string temporary = TemporaryName(name);
  std::string records;
  if (!table_->ReadRange(1, RecordCount(), records)) {
    error = name + " cannot be read";
    return false;
  }
  Result<uint32_t> copied = WriteCheckedCopy(temporary, records, RecordCount());
  if (!copied || !env_->Rename(temporary, name)) {
    env_->Remove(temporary);
    error = copied ? name + " could not be replaced by " + temporary : copied.error();
    return false;
  }
  Result<Table> fresh = Table::Open(*env_, name, true);
  if (!fresh) {
    error = fresh.error();
    return false;
  }
  *table_ = std::move(*fresh);
  return true;
}

bool Database::Pack(std::string& error, const MessageSink& say) {
  if (!writable_) {
    error = table_->name() + " is not open for changes";
    return false;
  }
  const std::string name = table_->name();
  const std::string temporary = TemporaryName(name);
  if (say) say("Copying \"" + temporary + "\"...");
  std::string records;
  Result<uint32_t> copied = CopyLive(temporary, records);
  if (!copied) {
    env_->Remove(temporary);
    error = copied.error();
    return false;
  }
  if (!env_->Rename(temporary, name)) {
    env_->Remove(temporary);
    error = name + " could not be replaced by " + temporary;
    return false;
  }
  // From here on the table is packed; an index that cannot be written now is
  // found out of step and rebuilt when the table is next opened.
  Result<Table> fresh = Table::Open(*env_, name, true);
  if (!fresh) {
    error = fresh.error();
    return false;
  }
  *table_ = std::move(*fresh);
  recno_ = 0;
  record_.clear();
  if (key_) {
    if (say) say("Recreating index \"" + indexName_ + "\"...");
    index_.reset();
    // The copy is in memory and in key order: its keys need no second read.
    const size_t length = structure().recordLength;
    std::vector<IndexEntry> entries;
    entries.reserve(*copied);
    for (uint32_t i = 0; i < *copied; ++i)
      entries.push_back(
          {key_->MakeKey(std::string_view(records).substr(size_t{i} * length, length), structure()),
           i + 1});
    Result<Index> built = Index::Build(*env_, indexName_, *key_, std::move(entries));
    if (!built) {
      if (say) say(built.error() + "; it is rebuilt when the table is next opened");
      index_ = Index::BuildInMemory(*key_, TableKeys(*table_, *key_));
    } else {
      index_ = std::move(*built);
    }
  }
  return true;
}

bool Database::Reindex(std::string& error) {
  if (!key_) return true;
  Result<Index> built = Index::Build(*env_, indexName_, *key_, TableKeys(*table_, *key_));
  if (!built) {
    error = built.error();
    // Keep the order right for this session; the file is rebuilt on the next open.
    index_ = Index::BuildInMemory(*key_, TableKeys(*table_, *key_));
    return false;
  }
  index_ = std::move(*built);
  return true;
}

Result<Table> PrepareTemporary(Env& env, std::string_view name, const Structure& structure) {
  return Table::Create(env, name, structure);
}

}  // namespace tq::table
