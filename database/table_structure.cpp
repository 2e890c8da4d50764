/*
 * Copies a layout's field descriptions into engine fields and has MakeStructure build the
 * structure from them.
 */
#include "database/table_structure.h"

#include <string>
#include <utility>
#include <vector>

namespace tq::db {

table::Structure StructureOf(const TableLayout& layout) {
  std::vector<table::Field> fields;
  // Fields go in by layout order, each with its own copy of the name.
  for (const FieldLayout& f : layout.fields)
    fields.push_back(
        table::Field{std::string(f.name), static_cast<char>(f.type), f.width, f.decimals, 0});
  return *table::MakeStructure(std::move(fields));
}

}  // namespace tq::db
