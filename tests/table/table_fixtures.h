// Small helpers shared by the table tests: records of the five layouts and
// databases in memory.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "database/layouts.h"
#include "database/table_structure.h"
#include "table/database.h"
#include "table/dbf_format.h"
#include "table/dbf_table.h"
#include "table/file_env.h"
#include "tests/support/table_envs.h"

namespace tq::table::testing {

inline std::string Pad(std::string_view text, size_t width) {
  std::string out(text);
  out.resize(width, ' ');
  return out;
}

// A record of `layout` with the given field texts, in field order.
inline std::string MakeRecord(const db::TableLayout& layout, std::vector<std::string> values,
                              bool deleted = false) {
  std::string record(deleted ? "*" : " ");
  for (size_t i = 0; i < layout.fields.size(); ++i)
    record += Pad(i < values.size() ? values[i] : "", layout.fields[i].width);
  return record;
}

inline std::string Court(std::string_view description, bool deleted = false) {
  return MakeRecord(db::kCourts, {std::string(description), "SUPERIOR COURT"}, deleted);
}

inline std::string Form(std::string_view number, std::string_view description,
                        std::string_view comments = "", bool deleted = false) {
  return MakeRecord(
      db::kForms,
      {std::string(number), std::string(description), std::string(comments), "FORM.WP", "N"},
      deleted);
}

inline std::string Signature(char type, std::string_view name) {
  return MakeRecord(db::kSignatures, {std::string(name), std::string(1, type), "line"});
}

// A table of `layout` holding `records`, with no index file.
inline void WriteTable(MemoryEnv& env, const db::TableLayout& layout,
                       const std::vector<std::string>& records, std::string_view name = {}) {
  const std::string file(name.empty() ? layout.fileName : name);
  std::string bytes =
      EncodeHeader(StructureOf(layout), static_cast<uint32_t>(records.size()), env.Today());
  for (const std::string& r : records) bytes += r;
  bytes.push_back(static_cast<char>(kEndMark));
  env.SetFile(file, bytes);
}

inline std::optional<IndexDef> IndexOf(const db::TableLayout& layout) {
  return IndexDef{std::string(layout.indexFileName), std::string(layout.keyExpression)};
}

// Every record in physical order.
inline std::vector<std::string> AllRecords(const Table& table) {
  std::vector<std::string> out;
  table.ForEachRecord([&](uint32_t, std::string_view r) { out.emplace_back(r); });
  return out;
}

// The first field of each record in the order of the database's moves.
inline std::vector<std::string> KeysInOrder(Database& db, size_t field = 0) {
  std::vector<std::string> out;
  for (bool more = db.Top(); more; more = db.Next())
    out.emplace_back(FieldText(db.Record(), db.structure().fields[field]));
  return out;
}

}  // namespace tq::table::testing
