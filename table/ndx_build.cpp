// A new index of given entries, sorted and written by IndexWriter, in memory
// only or under the temporary name and then put in place.
#include "table/ndx_index.h"

#include <algorithm>

#include "table/ndx_writer.h"

namespace tq::table {

namespace {

template <typename Less>
void SortWith(std::vector<IndexEntry>& entries, Less less) {
  // A packed table comes in key order already.
  if (!std::is_sorted(entries.begin(), entries.end(), less))
    std::sort(entries.begin(), entries.end(), less);
}

void SortEntries(std::vector<IndexEntry>& entries, bool numeric) {
  if (numeric) {
    SortWith(entries, [](const IndexEntry& a, const IndexEntry& b) {
      const int c = CompareKeys(true, a.key, b.key);
      return c != 0 ? c < 0 : a.recno < b.recno;
    });
    return;
  }
  // Character keys compare byte by byte, as CompareKeys does, but inline.
  SortWith(entries, [](const IndexEntry& a, const IndexEntry& b) {
    const int c = a.key.compare(b.key);
    return c != 0 ? c < 0 : a.recno < b.recno;
  });
}

}  // namespace

Index Index::BuildInMemory(const KeyExpression& key, std::vector<IndexEntry> entries) {
  SortEntries(entries, key.numeric);
  IndexWriter writer(key, entries.size(), nullptr, true);
  for (const IndexEntry& e : entries) writer.Put(e.key, e.recno);
  writer.Finish();
  return writer.Take();
}

Result<Index> Index::Build(Env& env, std::string_view name, const KeyExpression& key,
                           std::vector<IndexEntry> entries) {
  SortEntries(entries, key.numeric);
  const std::string temporary = TemporaryName(name);
  Result<std::unique_ptr<File>> file = env.Create(temporary);
  if (!file) return file.status().Wrapped(temporary + " cannot be created");
  IndexWriter writer(key, entries.size(), std::move(*file), true);
  bool ok = true;
  for (const IndexEntry& e : entries) ok = ok && writer.Put(e.key, e.recno);
  ok = ok && writer.Finish();
  Index index = writer.Take();
  std::string error;
  if (!ok) {
    index.file_.reset();
    env.Remove(temporary);
    return Result<Index>::Failure(std::string(name) + " cannot be written");
  }
  if (!index.Install(env, name, error)) return Result<Index>::Failure(error);
  return index;
}

bool Index::Install(Env& env, std::string_view name, std::string& error) {
  const std::string temporary = TemporaryName(name);
  if (file_ && file_->Sync() && env.Rename(temporary, name)) {
    pagesWritten_ = pageCount_;
    return true;
  }
  file_.reset();
  pageCount_ = static_cast<uint32_t>(resident_.size());  // what is left to read
  env.Remove(temporary);
  error = std::string(name) + " cannot be written";
  return false;
}

}  // namespace tq::table
