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
  if (!ok) {
    index.file_.reset();
    static_cast<void>(env.Remove(temporary));  // the write's failure is the one told
    return Result<Index>::Failure(std::string(name) + " cannot be written");
  }
  if (Status installed = index.Install(env, name); !installed) return installed;
  return index;
}

Status Index::Install(Env& env, std::string_view name) {
  const std::string temporary = TemporaryName(name);
  const std::string what = std::string(name) + " cannot be written";
  Status placed = file_ ? file_->Sync() : Status::Described(what, EIO);
  if (placed) placed = env.Rename(temporary, name);
  if (placed) {
    pagesWritten_ = pageCount_;
    return {};
  }
  const bool written = file_ != nullptr;
  file_.reset();
  pageCount_ = static_cast<uint32_t>(resident_.size());  // what is left to read
  // Its own removal failing changes nothing of what is told.
  static_cast<void>(env.Remove(temporary));
  return written ? placed.Wrapped(what) : placed;
}

}  // namespace tq::table
