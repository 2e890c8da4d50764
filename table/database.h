// A table with its index, as the data-entry program and tqtable work on it:
// opening (building a missing index, rebuilding one that disagrees with its
// table), moves in index or physical order, seek by key, locate by condition,
// changes that keep the index current, appends, and the pack.
//
// The pack reads the table once: the live records and their keys go into a
// sort of (key, record number) that carries the records (spilling beside the
// table past its budget). The sorted records go to the copy (CopyName: a
// name nothing else writes, so that a copy left by a crash is never taken for
// typed records) and their keys, numbered anew, to the new index's temporary file, each written
// once. The copy is judged (as many records as are live, the size and the
// header as written), both files are flushed, the table is renamed into
// place and then its index, and one flush of the folder makes both names
// durable. Whatever fails before the table's rename leaves table and index as
// they were; a kill after it leaves the new table, whose index is rebuilt on
// the next open if it did not follow. The records the pack removes are
// appended to the table's archive first (removed_archive.h), flushed before
// anything is renamed and taken back if the pack fails.
//
// A table open for writing holds the exclusive form of its lock (readers, the
// front end, hold it shared), so a second writer is refused rather than
// allowed to interleave its changes. A table whose count leaves whole records
// out is refused for changes (dbf_table.h).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "table/dbf_table.h"
#include "table/file_env.h"
#include "table/index_check.h"
#include "table/key_expression.h"
#include "table/key_sorter.h"
#include "table/ndx_index.h"
#include "table/result.h"

namespace tq::table {

struct IndexDef {
  std::string name;           // "COURTS.NDX"
  std::string keyExpression;  // "cmenu_desc"
};

using MessageSink = std::function<void(const std::string&)>;

// What the program does with a table's index.
enum class IndexUse {
  kKept,      // opened and checked (rebuilt when it disagrees), kept current
  kReplaced,  // the caller replaces it at once (a pack): it is not read, and
              // the new one is written but not held in memory
};

// Records to append, in memory or spooled to a file (the import's).
class RecordSource {
 public:
  virtual ~RecordSource() = default;
  virtual uint64_t size() const = 0;
  // Each record in turn; false when they cannot be read or the visit stops.
  virtual bool ForEach(const std::function<bool(std::string_view)>& visit) const = 0;
};

// Every record's key, in physical order.
std::vector<IndexEntry> TableKeys(const Table& table, const KeyExpression& key);

// A table's write lock, waiting for its readers (and saying so through
// `say`): a failure saying so when another writer holds it, the readers kept
// it past the bound, or it cannot be taken; null where the file system keeps
// no locks.
Result<std::unique_ptr<FileLock>> LockTableForWriting(Env& env, const std::string& name,
                                                      const MessageSink& say);

class Database {
 public:
  static Result<Database> Open(Env& env, std::string_view tableName, std::optional<IndexDef> index,
                               bool writable, const MessageSink& say,
                               IndexUse use = IndexUse::kKept);

  Table& table() { return *table_; }
  const Structure& structure() const { return table_->structure(); }
  uint32_t RecordCount() const { return table_->RecordCount(); }
  bool HasIndex() const { return index_.has_value(); }
  const Index* index() const { return index_ ? &*index_ : nullptr; }
  const KeyExpression* key() const { return key_ ? &*key_ : nullptr; }

  // Moves in index order when there is an index, else in physical order.
  // Each returns false when there is no such record and leaves the position.
  bool Top();
  bool Bottom();
  bool Next();
  bool Previous();
  bool Goto(uint32_t recno);
  uint32_t RecNo() const { return recno_; }  // 0 before the first move
  const std::string& Record() const { return record_; }
  bool Deleted() const { return !record_.empty() && record_[0] == kDeleted; }
  std::string KeyOf(std::string_view record) const;

  // The first record in index order whose key begins with `text` (numeric
  // keys: whose value equals it). False, position kept, when there is none.
  bool Seek(std::string_view text);
  // From the first record (or after the current one) in the current order, the
  // next record the test accepts. False, position kept, when there is none.
  // A long search tests every record, read in blocks, before it picks the
  // find: the test must have no effects of its own.
  bool Locate(const std::function<bool(std::string_view)>& accepts, bool fromTop);

  // Writes the current record anew; the index follows a changed key.
  bool Replace(std::string_view record);
  bool SetDeleted(bool deleted);
  // Appends, keeping the index current. Positions on the last new record.
  bool Append(const std::vector<std::string>& records);
  // What the add procedure's file of typed records turns out to hold: the
  // records still to be appended (whole, not marked, their key not in the
  // table yet; all that are not marked, without an index), or, when it holds
  // none to keep but is more than an empty table of this structure, what it
  // is, in words for a message (`leftover`). A missing file holds none.
  struct TypedRecords {
    std::vector<std::string> toAdd;
    std::string leftover;
  };
  Result<TypedRecords> ExamineTyped(std::string_view temporaryName) const;
  // ExamineTyped's records to add.
  Result<std::vector<std::string>> RecordsToAdd(std::string_view temporaryName) const;
  // Appends RecordsToAdd(temporaryName); returns how many.
  Result<uint32_t> AppendFrom(std::string_view temporaryName);
  // Appends all the records or none, the way the pack replaces a table: the
  // table with the new records after its own goes to CopyName(table),
  // the new index (its keys sorted as the pack sorts them) beside it; both
  // are judged, flushed and renamed as the pack's are. A failure at any point
  // leaves table and index as they were: an index that cannot follow the
  // table into place takes the table back to its old records and header.
  // Only a machine stopped between the two renames leaves the new table with
  // the old index, which the next open rebuilds.
  Result<uint32_t> AppendWhole(const RecordSource& records, const MessageSink& say);
  Result<uint32_t> AppendWhole(const std::vector<std::string>& records, const MessageSink& say);

  // The pack through CopyName(table); a failure leaves table and index as
  // they were.
  Status Pack(const MessageSink& say);
  Status Reindex();
  // The memory the sorts of the pack and the whole append take before they
  // spill to the sort's scratch file (kSortBudget unless set).
  void SetSortBudget(size_t bytes) { sortBudget_ = bytes; }

 private:
  Database(Env& env, Table table, bool writable)
      : env_(&env), table_(std::make_unique<Table>(std::move(table))), writable_(writable) {}
  bool Load(uint32_t recno);
  // Loads the record the cursor stands on; a failed read forgets the cursor.
  bool LoadAtCursor();
  // The cursor on the current record's entry, sought anew when the last
  // move did not leave it there; false when the record has none.
  bool CursorOnRecord();
  // Locate's rest from the current record on (not yet tested): every record
  // tested in blocks, then the first accepted one found in the current order.
  // nullopt when the table cannot be read in blocks.
  std::optional<bool> LocateInBlocks(const std::function<bool(std::string_view)>& accepts);
  void SetIndex(Index index) {
    cursor_ = Index::Cursor();
    index_ = std::move(index);
  }
  // Writes the new table under CopyName(table) (with a pack, the live
  // records in key order; else every record in place and then `extra`) and,
  // with a key, the new index under its temporary name, from one read of the
  // table; judges the copy, flushes both, renames the table and then the
  // index into place, and flushes the folder. A failure when the table stays
  // as it was; `indexError` says when only the index could not follow.
  Status ReplaceByCopy(bool pack, const RecordSource* extra, std::string& indexError,
                       const MessageSink& say);
  // Removes, saying what each was, the copy of a pack or import that did not
  // finish and a file of typed records that holds none to keep (a copy an
  // older version wrote there, records already added, bytes that are no
  // records): a writer does so before its first change.
  void RemoveLeftovers(const MessageSink& say);

  Env* env_;
  std::unique_ptr<Table> table_;
  std::optional<Index> index_;
  // A cursor that stays behind when its Database is moved: it points at the
  // Index of the Database it was made in.
  class KeptCursor : public Index::Cursor {
   public:
    KeptCursor() = default;
    KeptCursor(KeptCursor&&) noexcept {}
    KeptCursor& operator=(KeptCursor&&) noexcept {
      Index::Cursor::operator=(Index::Cursor());
      return *this;
    }
    KeptCursor& operator=(const Index::Cursor& cursor) {
      Index::Cursor::operator=(cursor);
      return *this;
    }
  };
  // While valid, it stands on the current record's entry.
  KeptCursor cursor_;
  std::optional<KeyExpression> key_;
  std::string indexName_;
  std::unique_ptr<FileLock> lock_;
  bool writable_ = false;
  bool holdIndex_ = true;  // false with IndexUse::kReplaced
  size_t sortBudget_ = kSortBudget;
  uint32_t recno_ = 0;
  std::string record_;
  std::string scratch_;  // the record read before it is taken
};

// An empty table of the given structure under `name`, as the add procedure
// prepares its temporary file.
Result<Table> PrepareTemporary(Env& env, std::string_view name, const Structure& structure);

}  // namespace tq::table
