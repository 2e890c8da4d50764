// tqtable create DIR
#include <filesystem>
#include <ostream>

#include "database/layouts.h"
#include "database/table_structure.h"
#include "office/product_directory.h"
#include "platform/files/host_replacement.h"
#include "table/dbf_table.h"
#include "table/ndx_index.h"
#include "tqtable/commands.h"
#include "tqtable/help.h"

namespace tq::tqtable {

using namespace tq::table;

int RunCreate(const Args& args, Streams& io) {
  if (args.size() != 1) {
    io.err << CommandHelp("create");
    return 2;
  }
  const std::filesystem::path folder(args[0]);
  // Made durably: the tables in a folder whose own name a power cut took
  // would go with it.
  if (const std::string failure = MakeHostFolders(folder.string()); !failure.empty()) {
    io.err << "tqtable: " << args[0] << " is not a folder that can be made: " << failure << "\n";
    return 1;
  }
  office::ProductEnv env(folder);
  for (const db::TableLayout* layout : db::kAllTables) {
    if (env.Exists(layout->fileName)) {
      io.err << "tqtable: " << (folder / std::string(layout->fileName)).string()
             << " exists already; create makes new databases only\n";
      return 1;
    }
  }
  // Each table after its index and its file of typed records, so that a
  // table a power cut left has them too.
  for (const db::TableLayout* layout : db::kAllTables) {
    const Structure structure = StructureOf(*layout);
    if (!layout->indexFileName.empty()) {
      Result<KeyExpression> key = ParseKeyExpression(layout->keyExpression, structure);
      Result<Index> index = key ? Index::Build(env, layout->indexFileName, *key, {})
                                : Result<Index>::Failure(key.error());
      if (!index) {
        io.err << "tqtable: " << index.error() << "\n";
        return 1;
      }
    }
    for (std::string_view name : {layout->tempFileName, layout->fileName}) {
      Result<Table> table = Table::CreateInOneStep(env, name, structure);
      if (!table) {
        io.err << "tqtable: " << table.error() << "\n";
        return 1;
      }
    }
  }
  return 0;
}

}  // namespace tq::tqtable
