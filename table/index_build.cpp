/*
 * Builds an index by sorting the table's keys and feeding them in order to an IndexWriter. The
 * sorter must be filled before the writer is made, because the writer is told the number of
 * entries at the start. BuildIndexOf writes to a temporary name and installs the result last;
 * BuildIndexInMemory takes the same path with no file.
 */
#include "table/index_build.h"

#include <cerrno>
#include <limits>

namespace tq::table {

std::string SpillName(std::string_view tableName) {
  return CompanionName(tableName, ".SRT");
}

Status AddTableKeys(const Table& table, const KeyExpression& key, KeySorter& sorter) {
  sorter.Reserve(table.RecordCount());
  std::string k;
  Status added;
  const bool read = table.ForEachRecord([&](uint32_t recno, std::string_view record) {
    // The visitor cannot stop the read, so after a failed Add the remaining records are passed
    // over and the first failure is kept.
    if (added) added = sorter.Add(key.KeyOf(record, table.structure(), k), recno);
  });
  if (!added) return added;
  if (!read) return Status::Described(table.name() + " cannot be read", EIO);
  return {};
}

Result<std::unique_ptr<IndexWriter>> BeginIndexFile(Env& env, std::string_view name,
                                                    const KeyExpression& key, uint64_t count,
                                                    bool keepPages) {
  const std::string temporary = TemporaryName(name);
  Result<std::unique_ptr<File>> file = env.Create(temporary);
  if (!file) return file.status().Wrapped(temporary + " cannot be created");
  return std::make_unique<IndexWriter>(key, count, std::move(*file), keepPages);
}

Status WriteSorted(KeySorter& sorter, IndexWriter& writer, std::string_view name) {
  bool put = true;
  const Status sorted = sorter.ForEach([&](std::string_view k, uint32_t recno, std::string_view) {
    return put = writer.Put(k, recno);
  });
  if (!sorted) return sorted;
  // A refused Put skips Finish, so an incomplete tree is not finished.
  if (!put || !writer.Finish())
    return Status::Described(std::string(name) + " cannot be written", EIO);
  return {};
}

Result<Index> BuildIndexOf(Env& env, const Table& table, const KeyExpression& key,
                           std::string_view name, bool keepPages, size_t budget) {
  KeySorter sorter(env, SpillName(table.name()), key.numeric, key.keyLength, 0, budget);
  // A failure here leaves no temporary index behind, as its file is not created until the next
  // step.
  if (Status added = AddTableKeys(table, key, sorter); !added) return added;
  Result<std::unique_ptr<IndexWriter>> writer =
      BeginIndexFile(env, name, key, sorter.size(), keepPages);
  if (!writer) return writer.status();
  if (Status written = WriteSorted(sorter, **writer, name); !written) {
    // The writer was given the open file, so it goes before the file's name is removed.
    writer->reset();
    static_cast<void>(env.Remove(TemporaryName(name)));  // the write's failure is the one told
    return written;
  }
  Index index = (*writer)->Take();
  if (Status installed = index.Install(env, name); !installed) return installed;
  return index;
}

Index BuildIndexInMemory(Env& env, const Table& table, const KeyExpression& key) {
  KeySorter sorter(env, SpillName(table.name()), key.numeric, key.keyLength, 0,
                   std::numeric_limits<size_t>::max() / 2);
  // A table that cannot be read gives what it gave; in memory, nothing
  // spills and nothing is written, so neither can fail otherwise.
  static_cast<void>(AddTableKeys(table, key, sorter));
  // The count comes from the sorter, not the table, so it still matches the entries when the read
  // stopped early. With no file, the pages must be kept, as Take has nothing else to give.
  IndexWriter writer(key, sorter.size(), nullptr, true);
  static_cast<void>(WriteSorted(sorter, writer, table.name()));
  return writer.Take();
}

}  // namespace tq::table
