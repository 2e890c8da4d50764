// Any bytes under an index's name beside a sound table: the index is either
// refused with a message or walked, changed and checked against its table.
#include <cstddef>
#include <cstdint>
#include <string>

#include "database/layouts.h"
#include "database/table_structure.h"
#include "table/database.h"
#include "tests/support/table_envs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tq::table;
  MemoryEnv env;
  const Structure structure = StructureOf(tq::db::kCourts);
  std::string bytes = EncodeHeader(structure, 20, env.Today());
  for (int i = 0; i < 20; ++i) {
    std::string record = BlankRecord(structure);
    // As 37 and 20 share no factor, the twenty names all differ and come out of order: the first
    // three records hold Court 0, Court 17 and Court 14.
    SetFieldText(record, structure.fields[0], "Court " + std::to_string(i * 37 % 20));
    bytes += record;
  }
  bytes.push_back(static_cast<char>(kEndMark));
  env.SetFile("COURTS.DBF", bytes);
  env.SetFile("COURTS.NDX", std::string(reinterpret_cast<const char*>(data), size));

  Result<Index> index = Index::Open(env, "COURTS.NDX", true);
  if (index) {
    int steps = 0;
    // Links in a damaged index can form a loop, so each walk needs a bound. The count runs on
    // through all four walks: if this one stops at 100000, the next still has 100000 steps.
    for (auto e = index->First(); e && steps < 100000; e = index->After(*e)) ++steps;
    for (auto e = index->Last(); e && steps < 200000; e = index->Before(*e)) ++steps;
    index->LowerBound("Court 1");
    Index::Cursor cursor = index->MakeCursor();
    for (bool on = cursor.First(); on && steps < 300000; on = cursor.Next()) ++steps;
    for (bool on = cursor.Last(); on && steps < 400000; on = cursor.Previous()) ++steps;
    if (cursor.Seek("Court 1", 0)) cursor.Previous();
    // The key gets the length that the opened index reports, which comes from the input.
    std::string key(index->keyLength(), 'C');
    index->Insert({key, 3});
    index->Remove({key, 3});
    // Assigning a failure destroys the open index, so that the database below does not open
    // COURTS.NDX while this one still holds it.
    index = Result<Index>::Failure("closed");
  }
  Result<Database> db =
      Database::Open(env, "COURTS.DBF", IndexDef{"COURTS.NDX", "cmenu_desc"}, true, {});
  if (db && db->Seek("Court 1")) db->Next();
  if (db) db->Locate([](std::string_view r) { return r[0] == '*'; }, true);
  return 0;
}
