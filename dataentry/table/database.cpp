#include "dataentry/table/database.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tq::table {

namespace {

uint64_t Mix(uint64_t h, uint64_t w) {
  h ^= w * 0x9E3779B97F4A7C15u;
  h = (h << 31) | (h >> 33);
  return h * 0xC2B2AE3D27D4EB4Fu;
}

// An order-sensitive checksum of records, taken as the copy is written and
// again as it is read back: within a record a Fletcher sum of its words
// (cheap enough to run at memory speed), the records chained by a mix.
class RecordChecksum {
 public:
  void Add(std::string_view record) {
    uint64_t a = 0;
    uint64_t b = 0;
    size_t at = 0;
    for (; at + 8 <= record.size(); at += 8) {
      uint64_t word;
      std::memcpy(&word, record.data() + at, 8);
      a += word;
      b += a;
    }
    uint64_t tail = 0;
    std::memcpy(&tail, record.data() + at, record.size() - at);
    a += tail;
    b += a;
    sum_ = Mix(sum_, a ^ Mix(b, record.size()));
  }
  uint64_t value() const { return sum_; }

 private:
  uint64_t sum_ = 0;
};

// Gathers records into runs of about a megabyte and writes each run at once,
// taking the checksum of what goes out.
class RunWriter {
 public:
  RunWriter(File& file, uint64_t offset, size_t recordLength)
      : file_(file),
        offset_(offset),
        length_(recordLength),
        run_(std::max<size_t>(1, (1 << 20) / recordLength) * recordLength, '\0') {}
  bool Put(std::string_view record) {
    std::memcpy(run_.data() + used_, record.data(), length_);
    used_ += length_;
    ++count_;
    sum_.Add(record);
    return used_ < run_.size() || Flush();
  }
  bool Flush() {
    if (used_ == 0) return true;
    const bool ok = file_.WriteAt(offset_, run_.data(), used_).ok();
    // The disk takes the runs while the next ones are gathered.
    if (ok) file_.StartFlush(offset_, used_);
    offset_ += used_;
    used_ = 0;
    return ok;
  }
  uint32_t count() const { return count_; }
  uint64_t checksum() const { return sum_.value(); }

 private:
  File& file_;
  uint64_t offset_;
  size_t length_;
  std::string run_;
  size_t used_ = 0;
  uint32_t count_ = 0;
  RecordChecksum sum_;
};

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
  const uint32_t count = table.RecordCount();
  // The index in order: what it covers, and the first fault of each kind.
  std::vector<bool> covered(size_t{count} + 1, false);
  uint64_t held = 0;
  std::optional<uint32_t> beyond, outOfOrder, twice;
  std::string previousKey;
  uint32_t previousRecno = 0;
  Index::Cursor at = index.MakeCursor();
  for (bool on = at.First(); on; on = at.Next()) {
    ++held;
    const uint32_t recno = at.recno();
    if (recno < 1 || recno > count) {
      if (!beyond) beyond = recno;
      continue;
    }
    if (held > 1 && !outOfOrder) {
      const int c = CompareKeys(key.numeric, previousKey, at.key());
      if (c > 0 || (c == 0 && previousRecno >= recno)) outOfOrder = recno;
    }
    previousKey.assign(at.key());
    previousRecno = recno;
    if (covered[recno]) {
      if (!twice) twice = recno;
    } else {
      covered[recno] = true;
    }
  }
  // Each record's key, read in blocks, must be in the index under its number.
  std::optional<uint32_t> wrong;
  std::string recordKey;
  const bool read = table.ForEachRecord([&](uint32_t recno, std::string_view record) {
    if (wrong || beyond || outOfOrder) return;  // the verdict is already known
    recordKey.clear();
    key.AppendKey(record, table.structure(), recordKey);
    if (!index.Contains(recordKey, recno)) wrong = recno;
  });
  if (!read) return "the table cannot be read";
  if (beyond)
    return "it has an entry for record " + std::to_string(*beyond) + ", beyond the table's " +
           std::to_string(count) + " records";
  if (held != count)
    return "it holds " + std::to_string(held) + " keys for " + std::to_string(count) + " records";
  if (outOfOrder) return "its keys are out of order at record " + std::to_string(*outOfOrder);
  if (twice) return "it has two entries for record " + std::to_string(*twice);
  if (wrong) return "the key of record " + std::to_string(*wrong) + " is missing or wrong";
  return std::nullopt;
}

Result<Database> Database::Open(Env& env, std::string_view tableName,
                                std::optional<IndexDef> indexDef, bool writable,
                                const MessageSink& say) {
  std::unique_ptr<FileLock> lock;
  const std::string name(tableName);
  if (writable) {
    lock = env.LockForWriting(tableName, [&] {
      if (say) say(name + " is being read by another program; waiting ...");
    });
    const int why = env.lastFailure().hostErrno();
    // Where the file system keeps no locks, the table is changed as in DOS,
    // trusting that one person at a time does (the README says so).
    if (!lock && why == EBUSY)
      return Status::Described(
          name + " is open for changes in another program; try again when it has finished", EBUSY);
    if (!lock && why == ETIMEDOUT)
      return Status::Described(
          name + " is being read by another program; try again when it has finished", ETIMEDOUT);
    if (!lock && why != ENOLCK)
      return Result<Database>::Failure(name + " cannot be locked: " + env.lastFailure().Reason());
  }
  Result<Table> table = Table::Open(env, tableName, writable);
  if (!table) return Result<Database>::Failure(table.error());
  // Cutting the records after a count that is too small would destroy them.
  if (writable && table->Damaged()) return Result<Database>::Failure(table->DamageMessage());
  Database db(env, std::move(*table), writable);
  db.lock_ = std::move(lock);
  // Readers that ignore the header's count (the front end, other dBASE
  // readers) would take bytes left after it by a cut-short append for records.
  if (writable && !db.table().Mend())
    return Result<Database>::Failure(std::string(tableName) + " cannot be mended");
  // A header with bytes after its 0Dh (as dBASE III PLUS writes it) puts the
  // front end's fixed offsets one byte off: write the table anew without them.
  // (Not while the temporary file, where it is written, holds records to add:
  // they come first, and the table is read right meanwhile.)
  std::string pending;
  if (writable && db.table().remarks().bytesAfterTerminator != 0 &&
      !db.HoldsRecordsToAdd(TemporaryName(tableName), pending)) {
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
      db.SetIndex(std::move(*index));
    }
  }
  if (reason) {
    if (say && !reason->empty()) say(*reason);
    if (say) say("Creating index " + quoted + "...");
    std::vector<IndexEntry> entries = TableKeys(db.table(), *key);
    if (writable) {
      Result<Index> built = Index::Build(env, indexDef->name, *key, std::move(entries));
      if (!built) return Result<Database>::Failure(built.error());
      db.SetIndex(std::move(*built));
    } else {
      // Nothing may be written: keep the right order in memory.
      db.SetIndex(Index::BuildInMemory(*key, std::move(entries)));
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

Result<std::vector<std::string>> Database::RecordsToAdd(std::string_view temporaryName) const {
  using R = Result<std::vector<std::string>>;
  std::vector<std::string> records;
  if (!env_->Exists(temporaryName)) return records;
  Result<Table> temporary = Table::Open(*env_, temporaryName, false);
  if (!temporary) return R::Failure(temporary.error());
  if (!temporary->structure().SameAs(structure()))
    return R::Failure(std::string(temporaryName) + " does not have the structure of " +
                      table_->name());
  const bool read = temporary->ForEachRecord([&](uint32_t, std::string_view record) {
    if (record[0] == kDeleted) return;
    if (index_) {
      const std::string key = KeyOf(record);
      const std::optional<IndexEntry> found = index_->LowerBound(key);
      if (found && CompareKeys(index_->numeric(), found->key, key) == 0) return;
    }
    records.emplace_back(record);
  });
  if (!read) return R::Failure(std::string(temporaryName) + " cannot be read");
  return records;
}

Result<uint32_t> Database::AppendFrom(std::string_view temporaryName) {
  Result<std::vector<std::string>> records = RecordsToAdd(temporaryName);
  if (!records) return Result<uint32_t>::Failure(records.error());
  if (records->empty()) return uint32_t{0};
  if (!Append(*records))
    return Result<uint32_t>::Failure(table_->name() + " could not be extended");
  return static_cast<uint32_t>(records->size());
}

std::vector<uint32_t> Database::CopyOrder() const {
  const uint32_t count = RecordCount();
  std::vector<uint32_t> order;
  order.reserve(count);
  std::vector<bool> taken(size_t{count} + 1, false);
  if (index_) {
    index_->ForEachRecno([&](uint32_t recno) {
      if (recno >= 1 && recno <= count && !taken[recno]) {
        taken[recno] = true;
        order.push_back(recno);
      }
    });
  }
  // Records the index does not reach (none, when it agrees with its table)
  // follow in physical order rather than being lost.
  for (uint32_t r = 1; r <= count; ++r)
    if (!taken[r]) order.push_back(r);
  return order;
}

Result<uint32_t> Database::CopyLiveTo(std::string_view name) {
  return WriteCheckedCopy(name, CopyOrder(), true, nullptr);
}

Result<uint32_t> Database::WriteCheckedCopy(std::string_view name,
                                            const std::vector<uint32_t>& order, bool liveOnly,
                                            std::string* keys,
                                            const std::function<void()>& beforeFlush,
                                            const std::vector<std::string>* extra) {
  using R = Result<uint32_t>;
  const std::string n(name);
  const size_t length = structure().recordLength;
  uint32_t expected = 0;
  uint64_t written = 0;
  {
    // The records are picked in the copy's order straight from the table's
    // bytes (mapped, where the host allows) and gathered into large runs.
    WholeRecords whole;
    if (!table_->ReadWhole(whole)) return R::Failure(table_->name() + " cannot be read");
    const std::string_view all = whole.bytes;
    // undelrecs, counted on its own, in physical order.
    for (size_t at = 0; at < all.size(); at += length)
      expected += (!liveOnly || all[at] != kDeleted) ? 1 : 0;
    if (extra) expected += static_cast<uint32_t>(extra->size());

    std::unique_ptr<File> file = env_->Create(name);
    if (!file) return R::Failure(n + " cannot be created");
    const uint64_t start = structure().HeaderLength();
    RunWriter out(*file, start, length);
    bool ok = true;
    for (size_t i = 0; ok && i < order.size(); ++i) {
      const std::string_view record = all.substr(size_t{order[i] - 1} * length, length);
      if (liveOnly && record[0] == kDeleted) continue;
      if (keys && key_) key_->AppendKey(record, structure(), *keys);
      ok = out.Put(record);
    }
    for (size_t i = 0; extra && ok && i < extra->size(); ++i) {
      if (keys && key_) key_->AppendKey((*extra)[i], structure(), *keys);
      ok = out.Put((*extra)[i]);
    }
    ok = ok && out.Flush();
    if (ok && out.count() != expected)
      return R::Failure(n + " would hold " + std::to_string(out.count()) + " records, not " +
                        std::to_string(expected));
    // The header last: it counts only what is already written.
    const std::string header = EncodeHeader(structure(), expected, env_->Today());
    const char mark = static_cast<char>(kEndMark);
    if (!ok || !file->WriteAt(start + uint64_t{expected} * length, &mark, 1) ||
        !file->WriteAt(0, header.data(), header.size()))
      return R::Failure(n + " cannot be written (is the disk full?)");
    file->StartFlush(0, start + uint64_t{expected} * length + 1);
    if (beforeFlush) beforeFlush();
    if (!file->Sync()) return R::Failure(n + " cannot be written (is the disk full?)");
    written = out.checksum();
  }
  // IsFileOK: the copy must read back as exactly what was meant to go in.
  Result<Table> copy = Table::Open(*env_, name, false);
  if (!copy) return R::Failure(copy.error());
  if (copy->RecordCount() != expected)
    return R::Failure(n + " holds " + std::to_string(copy->RecordCount()) + " records, not " +
                      std::to_string(expected));
  if (!copy->remarks().Clean() || !copy->structure().SameAs(structure()))
    return R::Failure(n + " does not read back as written");
  // Read back in large blocks, its checksum against the one taken while
  // writing: the check holds no second copy of the table.
  const uint32_t perBlock = static_cast<uint32_t>(std::max<size_t>(1, (256 << 10) / length));
  RecordChecksum readBack;
  std::string block;
  for (uint32_t first = 1; first <= expected; first += perBlock) {
    const uint32_t count = std::min(perBlock, expected - first + 1);
    if (!copy->ReadRange(first, count, block))
      return R::Failure(n + " does not read back as written");
    for (size_t at = 0; at < block.size(); at += length)
      readBack.Add(std::string_view(block).substr(at, length));
  }
  if (readBack.value() != written) return R::Failure(n + " does not read back as written");
  return expected;
}

bool Database::HoldsRecordsToAdd(const std::string& temporary, std::string& error) const {
  // One that cannot be read as a table of ours holds nothing to keep.
  Result<std::vector<std::string>> kept = RecordsToAdd(temporary);
  if (!kept || kept->empty()) return false;
  error = temporary + " holds " + std::to_string(kept->size()) + " record" +
          (kept->size() == 1 ? "" : "s") + " typed earlier and not yet added to " + table_->name() +
          "; add them first";
  return true;
}

bool Database::RewriteHeader(std::string& error) {
  // Every record stays, under its number, so the index stays right.
  const std::string name = table_->name();
  const std::string temporary = TemporaryName(name);
  std::vector<uint32_t> order(RecordCount());
  for (uint32_t r = 0; r < RecordCount(); ++r) order[r] = r + 1;
  Result<uint32_t> copied = WriteCheckedCopy(temporary, order, false, nullptr);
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
  std::string indexError;
  if (!ReplaceByCopy(CopyOrder(), true, nullptr, error, indexError, say)) return false;
  // The table is packed; an index that could not follow is rebuilt on the next open.
  if (!indexError.empty() && say) say(indexError);
  return true;
}

Result<uint32_t> Database::AppendWhole(const std::vector<std::string>& records,
                                       const MessageSink& say) {
  using R = Result<uint32_t>;
  if (!writable_) return R::Failure(table_->name() + " is not open for changes");
  if (records.empty()) return uint32_t{0};
  // Every record stays under its number; the new ones follow.
  std::vector<uint32_t> order(RecordCount());
  for (uint32_t r = 0; r < RecordCount(); ++r) order[r] = r + 1;
  std::string error, indexError;
  if (!ReplaceByCopy(order, false, &records, error, indexError, say)) return R::Failure(error);
  if (!indexError.empty()) return R::Failure(indexError);
  return static_cast<uint32_t>(records.size());
}

bool Database::ReplaceByCopy(const std::vector<uint32_t>& order, bool liveOnly,
                             const std::vector<std::string>* extra, std::string& error,
                             std::string& indexError, const MessageSink& say) {
  const std::string name = table_->name();
  const std::string temporary = TemporaryName(name);
  if (HoldsRecordsToAdd(temporary, error)) return false;
  if (say) say("Copying \"" + temporary + "\"...");
  std::string keys;
  // The new index is written under its temporary name while the copy goes to
  // disk, and put in place only once the table is.
  std::optional<Index> prepared;
  auto prepareIndex = [&] {
    if (!key_) return;
    Result<Index> index = Index::PrepareInOrder(*env_, indexName_, *key_, keys);
    if (index) prepared = std::move(*index);
  };
  Result<uint32_t> copied =
      WriteCheckedCopy(temporary, order, liveOnly, key_ ? &keys : nullptr, prepareIndex, extra);
  const auto dropTemporaries = [&] {
    env_->Remove(temporary);
    if (prepared) env_->Remove(TemporaryName(indexName_));
  };
  if (!copied) {
    dropTemporaries();
    error = copied.error();
    return false;
  }
  if (!env_->Rename(temporary, name)) {
    dropTemporaries();
    error = name + " could not be replaced by " + temporary;
    return false;
  }
  // From here on the table is the new one; an index that cannot be written now
  // is found out of step and rebuilt when the table is next opened.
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
    cursor_ = Index::Cursor();
    index_.reset();
    // The keys were taken from the copy as it was written: the new index
    // needs no second read of the table (nor a sort, after a pack).
    std::string why;
    if (prepared && prepared->Install(*env_, indexName_, why)) {
      SetIndex(std::move(*prepared));
    } else {
      Result<Index> built = Index::BuildInOrder(*env_, indexName_, *key_, keys);
      if (!built) {
        indexError = built.error() + "; it is rebuilt when the table is next opened";
        SetIndex(Index::BuildInMemory(*key_, TableKeys(*table_, *key_)));
      } else {
        SetIndex(std::move(*built));
      }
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
    SetIndex(Index::BuildInMemory(*key_, TableKeys(*table_, *key_)));
    return false;
  }
  SetIndex(std::move(*built));
  return true;
}

Result<Table> PrepareTemporary(Env& env, std::string_view name, const Structure& structure) {
  return Table::Create(env, name, structure);
}

}  // namespace tq::table
