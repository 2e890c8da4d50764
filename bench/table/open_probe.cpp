// The table engine's open of a table with its index as the data-entry
// program makes it (for writing, the index checked, rebuilt when it
// disagrees), and nothing after it: a child of table_floor_bench, which reads
// its peak resident size. Usage: tq_open_probe FOLDER TABLE INDEX KEY
#include <cstdio>
#include <string>

#include "office/product_directory.h"
#include "table/database.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: tq_open_probe FOLDER TABLE INDEX KEY\n");
    return 2;
  }
  tq::office::ProductEnv env(argv[1]);
  tq::table::Result<tq::table::Database> db =
      tq::table::Database::Open(env, argv[2], tq::table::IndexDef{argv[3], argv[4]}, true, {});
  if (!db || !db->HasIndex()) {
    std::fprintf(stderr, "tq_open_probe: %s\n", db ? "no index" : db.error().c_str());
    return 1;
  }
  return 0;
}
