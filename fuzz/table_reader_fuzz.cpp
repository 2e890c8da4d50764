// Any bytes under a table's name: opening, walking in both orders, changing
// and packing must end in a message or a sound result, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "table/database.h"
#include "tests/support/table_envs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tq::table;
  MemoryEnv env;
  env.SetFile("T.DBF", std::string(reinterpret_cast<const char*>(data), size));
  Result<Table> table = Table::Open(env, "T.DBF", false);
  if (!table) return 0;
  std::string record;
  table->ForEachRecord([&](uint32_t, std::string_view r) { record.assign(r); });
  const std::string key = table->structure().fields.front().name;
  table = Result<Table>::Failure("closed");
  Result<Database> db = Database::Open(env, "T.DBF", IndexDef{"T.NDX", key}, true, {});
  if (!db) return 0;
  for (bool more = db->Top(); more; more = db->Next()) {
  }
  if (db->Bottom()) {
    db->Previous();
    db->SetDeleted(true);
  }
  db->Append({BlankRecord(db->structure())});
  // Whether the pack succeeds is not the question: it must not crash.
  static_cast<void>(db->Pack({}));
  return 0;
}
