// The changes that replace a table by a new copy: the pack and the whole-or-
// nothing append; and the index rebuilt in place.
#include <cerrno>
#include <limits>

#include "table/database.h"
#include "table/index_build.h"
#include "table/removed_archive.h"
#include "table/table_copy.h"

namespace tq::table {

namespace {

class HeldRecords : public RecordSource {
 public:
  explicit HeldRecords(const std::vector<std::string>& records) : records_(records) {}
  uint64_t size() const override { return records_.size(); }
  bool ForEach(const std::function<bool(std::string_view)>& visit) const override {
    for (const std::string& r : records_)
      if (!visit(r)) return false;
    return true;
  }

 private:
  const std::vector<std::string>& records_;
};

}  // namespace

Status Database::ReplaceByCopy(bool pack, const RecordSource* extra, std::string& indexError,
                               const MessageSink& say) {
  const std::string name = table_->name();
  const std::string temporary = CopyName(name);
  const std::string indexTemporary = key_ ? TemporaryName(indexName_) : std::string();
  const Structure& structure = table_->structure();
  std::string error;
  if (say) say("Copying \"" + temporary + "\"...");
  Result<std::unique_ptr<CopyWriter>> created =
      CopyWriter::Create(*env_, temporary, structure, table_->header().afterTerminator);
  if (!created) return created.status();
  std::unique_ptr<CopyWriter> copy = std::move(*created);
  std::unique_ptr<IndexWriter> index;
  std::optional<KeySorter> sorter;
  // The records a pack removes go to the archive first.
  std::optional<RemovedArchive> archive;
  if (pack) archive.emplace(*env_, name, structure);
  const auto fail = [&](const std::string& why) {
    if (error.empty()) error = why;
    if (archive) archive->TakeBack();
    sorter.reset();
    copy.reset();
    index.reset();
    // The failure told is the one that stopped the copy; a temporary left
    // behind is cleared by the next copy.
    static_cast<void>(env_->Remove(temporary));
    if (key_) static_cast<void>(env_->Remove(indexTemporary));
    return Status::Described(error);
  };
  // A pack writes the live records only once they are in key order: a table
  // within the sort's budget is read in one piece (mapped, where the host
  // allows) and its records are taken from there in order; a larger one is
  // read in blocks and the sort carries the records. Otherwise the records
  // go to the copy as they are read, and only their keys are sorted.
  const bool sortRecords = pack && key_;
  const size_t length = structure.recordLength;
  WholeRecords whole;
  const bool inOnePiece =
      sortRecords && uint64_t{RecordCount()} * length <= sortBudget_ && table_->ReadWhole(whole);
  const bool carryRecords = sortRecords && !inOnePiece;
  if (key_) {
    sorter.emplace(*env_, SpillName(name), key_->numeric, key_->keyLength,
                   carryRecords ? length : 0, sortBudget_);
    sorter->Reserve(uint64_t{RecordCount()} + (extra ? extra->size() : 0));
  }
  uint64_t expected = 0;  // undelrecs: the records the copy must hold
  bool ok = true;
  Status sorted;  // the sorter's failure, when it is what stopped the copy
  std::string key;
  const auto take = [&](std::string_view record, uint32_t recno) {
    ++expected;
    if (key_) {
      sorted = sorter->Add(key_->KeyOf(record, structure, key), recno,
                           carryRecords ? record : std::string_view());
      ok = sorted.ok();
    }
    if (!sortRecords) ok = ok && copy->Put(record);
    return ok;
  };
  Status archived;  // the archive's failure, when it is what stopped the copy
  const auto each = [&](uint32_t recno, std::string_view record) {
    if (!ok) return;
    if (pack && record[0] == kDeleted) {
      archived = archive->Add(record);
      ok = archived.ok();
      return;
    }
    take(record, recno);
  };
  bool read = true;
  if (inOnePiece) {
    for (uint32_t r = 0; r < RecordCount(); ++r)
      each(r + 1, whole.bytes.substr(size_t{r} * length, length));
  } else {
    read = table_->ForEachRecord(each);
  }
  if (!read) return fail(name + " cannot be read");
  if (ok && extra) {
    if (expected + extra->size() > std::numeric_limits<uint32_t>::max())
      return fail(name + " cannot hold so many records");
    ok = extra->ForEach(
        [&](std::string_view record) { return take(record, static_cast<uint32_t>(expected + 1)); });
  }
  // The archive's rows go to the disk while the copy is written.
  if (ok && archive) {
    archived = archive->WriteOut();
    ok = archived.ok();
  }
  if (!archived) return fail(archived.Message() + "; nothing was removed");
  if (!ok) return fail(!sorted ? sorted.Message() : temporary + " cannot be written");
  if (key_) {
    if (say) say("Recreating index \"" + indexName_ + "\"...");
    Result<std::unique_ptr<IndexWriter>> begun =
        BeginIndexFile(*env_, indexName_, *key_, sorter->size(), holdIndex_);
    if (!begun) return fail(begun.error());
    index = std::move(*begun);
    uint32_t renumbered = 0;
    sorted = sorter->ForEach([&](std::string_view k, uint32_t recno, std::string_view record) {
      if (!sortRecords) return ok = index->Put(k, recno);
      if (inOnePiece) record = whole.bytes.substr(size_t{recno - 1} * length, length);
      return ok = copy->Put(record) && index->Put(k, ++renumbered);
    });
    if (!sorted) return fail(sorted.Message());
    if (!ok || !index->Finish()) return fail(indexName_ + " cannot be written");
    sorter.reset();  // its scratch file goes now
  }
  if (!copy->Finish(env_->Today()))
    return fail(temporary + " cannot be written (is the disk full?)");
  if (Status judged = copy->Judge(static_cast<uint32_t>(expected)); !judged)
    return fail(judged.Message());
  // Both new files are written under their temporary names and nothing is
  // renamed yet: what must happen before the table can change goes here.
  if (archive)
    if (Status committed = archive->Commit(); !committed) return fail(committed.Message());
  if (!copy->file().Sync()) return fail(temporary + " cannot be written (is the disk full?)");
  if (index && !index->file()->Sync()) return fail(indexName_ + " cannot be written");
  // A whole append is whole with its index: what it takes to give the old
  // table back if the index cannot follow it.
  const bool appendOnly = extra && !pack;
  const uint32_t oldCount = RecordCount();
  std::string oldHeader;
  if (appendOnly && index && !table_->ReadHeaderBytes(oldHeader))
    return fail(name + " cannot be read");
  if (Status renamed = env_->RenameNoSync(temporary, name); !renamed)
    return fail(renamed.Wrapped(name + " could not be replaced by " + temporary).Message());
  // From here on the table is the new one; an index that does not follow is
  // found out of step and rebuilt when the table is next opened.
  const bool indexPlaced = !index || env_->RenameNoSync(indexTemporary, indexName_);
  if (!indexPlaced && appendOnly) {
    // The new table holds the old records under their numbers, the new ones
    // after them: cut back, it is the old table again, which the old index
    // still fits.
    Result<Table> placed = Table::Open(*env_, name, true);
    if (placed && placed->CutBackTo(oldCount, oldHeader)) {
      index.reset();
      static_cast<void>(env_->Remove(indexTemporary));  // a leftover index temporary is harmless
      *table_ = std::move(*placed);
      return Status::Described(indexName_ + " could not be put in place beside the new " + name);
    }
  }
  if (!indexPlaced) {
    index.reset();
    static_cast<void>(env_->Remove(indexTemporary));  // a leftover index temporary is harmless
    indexError = indexName_ + " cannot be written; it is rebuilt when the table is next opened";
  }
  if (!env_->SyncFolderOf(name) && indexError.empty())
    indexError = "the folder of " + name + " could not be flushed; the new table may not " +
                 "survive a power cut";
  copy.reset();
  Result<Table> fresh = Table::Open(*env_, name, true);
  if (!fresh) return fresh.status();
  *table_ = std::move(*fresh);
  recno_ = 0;
  record_.clear();
  cursor_ = Index::Cursor();
  index_.reset();
  if (key_ && holdIndex_) {
    if (index) {
      SetIndex(index->Take());
    } else {
      SetIndex(BuildIndexInMemory(*env_, *table_, *key_));
    }
  }
  return {};
}

Status Database::Pack(const MessageSink& say) {
  if (!writable_) return Status::Described(table_->name() + " is not open for changes", EACCES);
  std::string indexError;
  if (Status replaced = ReplaceByCopy(true, nullptr, indexError, say); !replaced) return replaced;
  // The table is packed; an index that could not follow is rebuilt on the next open.
  if (!indexError.empty() && say) say(indexError);
  return {};
}

Result<uint32_t> Database::AppendWhole(const std::vector<std::string>& records,
                                       const MessageSink& say) {
  return AppendWhole(HeldRecords(records), say);
}

Result<uint32_t> Database::AppendWhole(const RecordSource& records, const MessageSink& say) {
  using R = Result<uint32_t>;
  if (!writable_) return R::Failure(table_->name() + " is not open for changes");
  if (records.size() == 0) return uint32_t{0};
  std::string indexError;
  if (Status replaced = ReplaceByCopy(false, &records, indexError, say); !replaced) return replaced;
  if (!indexError.empty()) return R::Failure(indexError);
  return static_cast<uint32_t>(records.size());
}

Status Database::Reindex() {
  if (!key_) return {};
  Result<Index> built = BuildIndexOf(*env_, *table_, *key_, indexName_, true);
  if (!built) {
    // Keep the order right for this session; the file is rebuilt on the next open.
    SetIndex(BuildIndexInMemory(*env_, *table_, *key_));
    return built.status();
  }
  SetIndex(std::move(*built));
  return {};
}

}  // namespace tq::table
