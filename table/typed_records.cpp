// The add procedure's file of typed records, told apart from what else may
// stand under its name. Our packs and imports write their copies elsewhere
// (CopyName), but an older version wrote them there, and a power cut can
// leave pages of zeros in a file whose data was not yet on disk. So only
// whole records are offered, and a file that holds records the table already
// has is no file of typed records: typed records reach the table all at once
// (one append), so a file that shares any with the table is a copy of it, or
// records already added.
#include <unordered_set>

#include "table/database.h"
#include "table/index_build.h"

namespace tq::table {

namespace {

// A record as our writers write it: a deletion flag, then field bytes that
// are never NUL (fields are padded with blanks).
bool IsWholeRecord(std::string_view record) {
  return !record.empty() && (record[0] == kLive || record[0] == kDeleted) &&
         record.find('\0') == std::string_view::npos;
}

std::string Plural(size_t n, std::string_view one) {
  return std::to_string(n) + " " + std::string(one) + (n == 1 ? "" : "s");
}

}  // namespace

Result<Database::TypedRecords> Database::ExamineTyped(std::string_view temporaryName) const {
  using R = Result<TypedRecords>;
  const std::string name(temporaryName);
  TypedRecords found;
  if (!env_->Exists(temporaryName)) return found;
  Result<Table> temporary = Table::Open(*env_, temporaryName, false);
  if (!temporary) {
    // Bytes we can read that are no table (a header cut short, a count the
    // file has no room for) hold nothing to keep; a file we cannot read may.
    if (!env_->Open(temporaryName, false)) return R::Failure(temporary.error());
    found.leftover = name + " holds no whole table (" + temporary.error() + ")";
    return found;
  }
  if (!temporary->structure().SameAs(structure()))
    return R::Failure(name + " does not have the structure of " + table_->name());
  std::vector<std::string> live;
  size_t broken = 0;
  std::string record;
  for (uint32_t r = 1; r <= temporary->RecordCount(); ++r) {
    if (!temporary->ReadRecord(r, record)) return R::Failure(name + " cannot be read");
    if (!IsWholeRecord(record))
      ++broken;
    else if (record[0] != kDeleted)
      live.push_back(record);
  }
  if (!live.empty()) {
    // Which of them the table holds already, marked or not.
    WholeRecords whole;
    if (!table_->ReadWhole(whole)) return R::Failure(table_->name() + " cannot be read");
    const size_t length = structure().recordLength;
    std::unordered_set<std::string_view> bodies;
    for (size_t at = 0; at + length <= whole.bytes.size(); at += length)
      bodies.insert(whole.bytes.substr(at + 1, length - 1));
    size_t held = 0;
    for (const std::string& r : live) held += bodies.count(std::string_view(r).substr(1));
    if (held == live.size()) {
      found.leftover = name + " holds only records that " + table_->name() +
                       " has already (added before, or a copy of it)";
      return found;
    }
    if (held != 0) {
      found.leftover = name + " is a copy of " + table_->name() + " with " +
                       Plural(live.size() - held, "more record") +
                       ", left by an import that did not finish; they were not added";
      return found;
    }
  }
  if (live.empty() && broken != 0) {
    found.leftover = name + " holds " + Plural(broken, "record") +
                     " that are no whole records (left by a program stopped while writing it)";
    return found;
  }
  if (live.empty() || !key_) {
    found.toAdd = std::move(live);
    return found;
  }
  // Opened for a pack, the table's index is not read: its order is built in
  // memory for the rare file that holds records.
  std::optional<Index> built;
  if (!index_) built = BuildIndexInMemory(*env_, *table_, *key_);
  const Index& index = index_ ? *index_ : *built;
  std::erase_if(live, [&](const std::string& r) {
    const std::string key = KeyOf(r);
    const std::optional<IndexEntry> at = index.LowerBound(key);
    return at && CompareKeys(index.numeric(), at->key, key) == 0;
  });
  found.toAdd = std::move(live);
  return found;
}

Result<std::vector<std::string>> Database::RecordsToAdd(std::string_view temporaryName) const {
  Result<TypedRecords> typed = ExamineTyped(temporaryName);
  if (!typed) return Result<std::vector<std::string>>::Failure(typed.error());
  return std::move(typed->toAdd);
}

void Database::RemoveLeftovers(const MessageSink& say) {
  const std::string& name = table_->name();
  const std::string copy = CopyName(name);
  if (env_->Exists(copy) && env_->Remove(copy) && say)
    say(copy + ", the copy of " + name + " that a pack or import did not finish, is removed");
  const std::string typed = TemporaryName(name);
  Result<TypedRecords> held = ExamineTyped(typed);
  if (held && !held->leftover.empty() && env_->Remove(typed) && say)
    say(held->leftover + "; it is removed");
}

}  // namespace tq::table
