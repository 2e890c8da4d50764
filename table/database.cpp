#include "table/database.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "table/index_build.h"

namespace tq::table {

std::vector<IndexEntry> TableKeys(const Table& table, const KeyExpression& key) {
  std::vector<IndexEntry> entries;
  entries.reserve(table.RecordCount());
  table.ForEachRecord([&](uint32_t recno, std::string_view record) {
    entries.push_back({key.MakeKey(record, table.structure()), recno});
  });
  return entries;
}

// The table's write lock; none (and no failure) where the file system keeps
// no locks.
Result<std::unique_ptr<FileLock>> LockTableForWriting(Env& env, const std::string& name,
                                                      const MessageSink& say) {
  Result<std::unique_ptr<FileLock>> lock = env.LockForWriting(name, [&](std::chrono::seconds left) {
    if (say) say(WaitingWords(name, "is being read by another program", left));
  });
  if (lock) return lock;
  // The errno, not the kind: a held lock (EBUSY) and readers that kept it
  // past the wait (ETIMEDOUT) are told apart.
  const int why = lock.status().hostErrno();
  // Where the file system keeps no locks, the table is changed as in DOS,
  // trusting that one person at a time does (the README says so).
  if (why == ENOLCK) return std::unique_ptr<FileLock>();
  if (why == EBUSY)
    return Status::Described(
        name + " is open for changes in another program; try again when it has finished", EBUSY);
  if (why == ETIMEDOUT)
    return Status::Described(
        name + " is being read by another program; try again when it has finished", ETIMEDOUT);
  return Status::Described(name + " cannot be locked: " + lock.status().Reason(), why);
}

Result<Database> Database::Open(Env& env, std::string_view tableName,
                                std::optional<IndexDef> indexDef, bool writable,
                                const MessageSink& say, IndexUse use) {
  std::unique_ptr<FileLock> lock;
  const std::string name(tableName);
  if (writable) {
    Result<std::unique_ptr<FileLock>> locked = LockTableForWriting(env, name, say);
    if (!locked) return locked.status();
    lock = std::move(*locked);
  }
  Result<Table> table = Table::Open(env, tableName, writable);
  if (!table) return Result<Database>::Failure(table.error());
  // Cutting the records after a count that is too small would destroy them.
  if (writable && table->Damaged()) return Result<Database>::Failure(table->DamageMessage());
  Database db(env, std::move(*table), writable);
  db.lock_ = std::move(lock);
  // Readers that ignore the header's count (other dBASE readers) would take
  // bytes left after it by a cut-short append for records.
  if (writable && !db.table().Mend())
    return Result<Database>::Failure(std::string(tableName) + " cannot be mended");
  if (!indexDef) {
    if (writable) db.RemoveLeftovers(say);
    return db;
  }

  Result<KeyExpression> key = ParseKeyExpression(indexDef->keyExpression, db.structure());
  if (!key) return Result<Database>::Failure(indexDef->name + ": " + key.error());
  db.key_ = *key;
  db.indexName_ = indexDef->name;
  const std::string quoted = "\"" + indexDef->name + "\"";
  if (use == IndexUse::kReplaced) {
    db.holdIndex_ = false;
    if (writable) db.RemoveLeftovers(say);
    return db;
  }

  std::optional<std::string> reason;
  if (!env.Exists(indexDef->name)) {
    reason = "";
  } else {
    // The check walks the leaves as the open's own check passes them.
    IndexCheck check(*key, db.table());
    Result<Index> index =
        Index::Open(env, indexDef->name, writable,
                    [&](const Index& opening, uint32_t leaf) { check.Leaf(opening, leaf); });
    if (!index) {
      reason = index.error();
    } else if (!SameKeyExpression(index->expression(), key->text)) {
      reason = indexDef->name + " is keyed on \"" + index->expression() + "\", not \"" + key->text +
               "\"";
    } else if (std::optional<std::string> why = check.Verdict(*index)) {
      reason = indexDef->name + " disagrees with its table: " + *why;
    } else {
      db.SetIndex(std::move(*index));
    }
  }
  if (reason) {
    if (say && !reason->empty()) say(*reason);
    if (say) say("Creating index " + quoted + "...");
    if (writable) {
      Result<Index> built = BuildIndexOf(env, db.table(), *key, indexDef->name, true);
      if (!built) return Result<Database>::Failure(built.error());
      db.SetIndex(std::move(*built));
    } else {
      // Nothing may be written: keep the right order in memory.
      db.SetIndex(BuildIndexInMemory(env, db.table(), *key));
    }
  }
  if (writable) db.RemoveLeftovers(say);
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
  cursor_ = Index::Cursor();  // moved without it
  return true;
}

bool Database::LoadAtCursor() {
  // ReadRecord into the kept buffer: no allocation per step.
  const uint32_t recno = cursor_.recno();
  std::string& record = scratch_;
  if (!table_->ReadRecord(recno, record)) {
    cursor_ = Index::Cursor();
    return false;
  }
  recno_ = recno;
  std::swap(record_, record);
  return true;
}

bool Database::CursorOnRecord() {
  if (cursor_.valid() && cursor_.recno() == recno_) return true;
  cursor_ = index_->MakeCursor();
  const std::string key = KeyOf(record_);
  return cursor_.Seek(key, recno_) && cursor_.recno() == recno_ &&
         CompareKeys(index_->numeric(), cursor_.key(), key) == 0;
}

bool Database::Top() {
  if (index_) {
    Index::Cursor saved = cursor_;
    cursor_ = index_->MakeCursor();
    if (cursor_.First() && LoadAtCursor()) return true;
    cursor_ = saved;
    return false;
  }
  return RecordCount() > 0 && Load(1);
}

bool Database::Bottom() {
  if (index_) {
    Index::Cursor saved = cursor_;
    cursor_ = index_->MakeCursor();
    if (cursor_.Last() && LoadAtCursor()) return true;
    cursor_ = saved;
    return false;
  }
  return RecordCount() > 0 && Load(RecordCount());
}

bool Database::Next() {
  if (recno_ == 0) return Top();
  if (index_) {
    if (CursorOnRecord()) return cursor_.Next() && LoadAtCursor();
    // A record the index does not hold: the first entry after its place.
    cursor_ = index_->MakeCursor();
    if (recno_ == 0xFFFFFFFFu || !cursor_.Seek(KeyOf(record_), recno_ + 1)) {
      cursor_ = Index::Cursor();
      return false;
    }
    return LoadAtCursor();
  }
  return recno_ < RecordCount() && Load(recno_ + 1);
}

bool Database::Previous() {
  if (recno_ == 0) return false;
  if (index_) {
    if (CursorOnRecord()) return cursor_.Previous() && LoadAtCursor();
    // A record the index does not hold: the last entry before its place.
    std::optional<IndexEntry> before = index_->Before({KeyOf(record_), recno_});
    return before && Load(before->recno);
  }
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
  const Index::Cursor oldCursor = cursor_;
  // A find close by is met moving record by record; a longer search tests
  // every record in blocks, at the speed of reading the table through. A
  // step costs some sixteen records read in blocks, so switching after a
  // sixty-fourth of the table keeps a run of near finds from paying for a
  // whole table each.
  const uint32_t stepsBeforeBlocks = std::max<uint32_t>(64, RecordCount() / 64);
  bool more = fromTop ? Top() : Next();
  for (uint32_t steps = 0; more; ++steps) {
    if (steps == stepsBeforeBlocks) {
      if (std::optional<bool> found = LocateInBlocks(accepts)) {
        if (*found) return true;
        break;
      }
    }
    if (accepts(record_)) return true;
    more = Next();
  }
  recno_ = oldRecno;
  record_ = oldRecord;
  cursor_ = oldCursor;
  return false;
}

std::optional<bool> Database::LocateInBlocks(const std::function<bool(std::string_view)>& accepts) {
  const uint32_t count = RecordCount();
  if (recno_ < 1 || recno_ > count) return std::nullopt;
  std::vector<bool> accepted(size_t{count} + 1, false);
  // Without an index only the records from here on can be the find.
  const uint32_t first = index_ ? 1 : recno_;
  if (!table_->ForEachRecord(
          [&](uint32_t recno, std::string_view record) { accepted[recno] = accepts(record); },
          first))
    return std::nullopt;
  if (!index_) {
    for (uint32_t r = recno_; r <= count; ++r)
      if (accepted[r]) return Load(r);
    return false;
  }
  if (!CursorOnRecord()) return std::nullopt;
  do {
    const uint32_t recno = cursor_.recno();
    if (recno >= 1 && recno <= count && accepted[recno]) return LoadAtCursor();
  } while (cursor_.Next());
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
      return Reindex().ok();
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
    // On disk with the records, so that the next open finds the two agree
    // after a power cut too.
    ok = ok && index_->Sync();
    if (!ok) {
      // The table has the records; an index that missed them is rebuilt now,
      // or else on the next open, which finds it out of step.
      static_cast<void>(Reindex());
    }
  }
  if (!records.empty()) Load(RecordCount());
  return true;
}

Result<uint32_t> Database::AppendFrom(std::string_view temporaryName) {
  Result<std::vector<std::string>> records = RecordsToAdd(temporaryName);
  if (!records) return Result<uint32_t>::Failure(records.error());
  if (records->empty()) return uint32_t{0};
  if (!Append(*records))
    return Result<uint32_t>::Failure(table_->name() + " could not be extended");
  return static_cast<uint32_t>(records->size());
}

Result<Table> PrepareTemporary(Env& env, std::string_view name, const Structure& structure) {
  Result<Table> made = Table::Create(env, name, structure);
  // Its name durable, so that the records typed into it survive a power cut
  // as each is flushed.
  if (!made) return made;
  if (Status synced = env.SyncFolderOf(name); !synced)
    return synced.Wrapped(std::string(name) + " cannot be written");
  return made;
}

}  // namespace tq::table
