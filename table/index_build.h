// A table's index built anew from one read of the table: every record's key
// into a KeySorter (within its budget, spilling to SpillName(table) beside
// the table past it), and the sorted entries straight into an IndexWriter.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "table/dbf_table.h"
#include "table/file_env.h"
#include "table/key_expression.h"
#include "table/key_sorter.h"
#include "table/ndx_index.h"
#include "table/ndx_writer.h"
#include "table/result.h"

namespace tq::table {

// The sort's scratch file for a table: "COURTS.DBF" -> "COURTS$.SRT".
std::string SpillName(std::string_view tableName);

// Every record's key, under its number, into `sorter`; a failure when the
// table cannot be read or the sorter cannot spill.
Status AddTableKeys(const Table& table, const KeyExpression& key, KeySorter& sorter);

// A writer of the new index `name` under TemporaryName(name), for `count`
// entries; a failure when the file cannot be created.
Result<std::unique_ptr<IndexWriter>> BeginIndexFile(Env& env, std::string_view name,
                                                    const KeyExpression& key, uint64_t count,
                                                    bool keepPages);

// The sorter's entries, in its order, into the writer, finished; a failure
// when either fails.
Status WriteSorted(KeySorter& sorter, IndexWriter& writer, std::string_view name);

// The index of the table's keys written under `name` (through its temporary
// name, flushed and renamed). Its pages are held for the Index only when
// `keepPages`; otherwise the Index serves only to say it was built.
Result<Index> BuildIndexOf(Env& env, const Table& table, const KeyExpression& key,
                           std::string_view name, bool keepPages, size_t budget = kSortBudget);
// The same tree in memory only (nothing is written, not even the sort's
// scratch file), for a table open for reading whose index is stale.
Index BuildIndexInMemory(Env& env, const Table& table, const KeyExpression& key);

}  // namespace tq::table
