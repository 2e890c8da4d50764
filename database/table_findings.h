// What keeps an open table from being sound, in the words `tqtable check`
// prints and the front end gives for a database it will not read: a missing
// 1Ah, bytes or whole records after the records its header counts, an append
// of ours cut short, and, for a table named as one of the five databases,
// fields other than that database's, which the front end reads at fixed
// offsets. Bytes after the header's 0Dh (one 00h from dBASE III PLUS, Clipper
// and Harbour) are no finding: the header's length says where records start.
#pragma once

#include <string>
#include <vector>

#include "table/dbf_table.h"

namespace tq::db {

// One line a finding, each starting with the table's name; none for a sound
// table.
std::vector<std::string> TableFindings(const table::Table& table);

}  // namespace tq::db
