// The table engine's structure of one of the five databases, built from its
// layout: the bridge from the record layouts to the engine, which knows no
// database of its own.
#pragma once

#include "database/layouts.h"
#include "table/dbf_format.h"

namespace tq::db {

table::Structure StructureOf(const TableLayout& layout);

}  // namespace tq::db
