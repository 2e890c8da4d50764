#include "table/index_build.h"

#include <limits>

namespace tq::table {

std::string SpillName(std::string_view tableName) {
  return CompanionName(tableName, ".SRT");
}

bool AddTableKeys(const Table& table, const KeyExpression& key, KeySorter& sorter) {
  sorter.Reserve(table.RecordCount());
  std::string k;
  bool ok = true;
  const bool read = table.ForEachRecord([&](uint32_t recno, std::string_view record) {
    if (!ok) return;
    ok = sorter.Add(key.KeyOf(record, table.structure(), k), recno);
  });
  return read && ok;
}

std::unique_ptr<IndexWriter> BeginIndexFile(Env& env, std::string_view name,
                                            const KeyExpression& key, uint64_t count,
                                            bool keepPages, std::string& error) {
  const std::string temporary = TemporaryName(name);
  std::unique_ptr<File> file = env.Create(temporary);
  if (!file) {
    error = temporary + " cannot be created";
    return nullptr;
  }
  return std::make_unique<IndexWriter>(key, count, std::move(file), keepPages);
}

bool WriteSorted(KeySorter& sorter, IndexWriter& writer, std::string_view name,
                 std::string& error) {
  const bool sorted = sorter.ForEach(
      [&](std::string_view k, uint32_t recno, std::string_view) { return writer.Put(k, recno); });
  if (sorted && writer.Finish()) return true;
  error = !sorter.error().empty() ? sorter.error() : std::string(name) + " cannot be written";
  return false;
}

Result<Index> BuildIndexOf(Env& env, const Table& table, const KeyExpression& key,
                           std::string_view name, bool keepPages, size_t budget) {
  KeySorter sorter(env, SpillName(table.name()), key.numeric, key.keyLength, 0, budget);
  if (!AddTableKeys(table, key, sorter))
    return Result<Index>::Failure(!sorter.error().empty() ? sorter.error()
                                                          : table.name() + " cannot be read");
  std::string error;
  std::unique_ptr<IndexWriter> writer =
      BeginIndexFile(env, name, key, sorter.size(), keepPages, error);
  if (!writer) return Result<Index>::Failure(error);
  if (!WriteSorted(sorter, *writer, name, error)) {
    writer.reset();
    env.Remove(TemporaryName(name));
    return Result<Index>::Failure(error);
  }
  Index index = writer->Take();
  if (!index.Install(env, name, error)) return Result<Index>::Failure(error);
  return index;
}

Index BuildIndexInMemory(Env& env, const Table& table, const KeyExpression& key) {
  KeySorter sorter(env, SpillName(table.name()), key.numeric, key.keyLength, 0,
                   std::numeric_limits<size_t>::max() / 2);
  AddTableKeys(table, key, sorter);  // a table that cannot be read gives what it gave
  IndexWriter writer(key, sorter.size(), nullptr, true);
  std::string error;
  WriteSorted(sorter, writer, table.name(), error);
  return writer.Take();
}

}  // namespace tq::table
