// Which index goes with a table on the command line: the one named, keyed on
// the expression in its own header (or of its database's layout when the
// header cannot be read), or else the index of one of the five databases.
#pragma once

#include <optional>
#include <string>

#include "table/database.h"
#include "table/file_env.h"
#include "table/result.h"
#include "tqtable/commands.h"

namespace tq::tqtable {

table::Result<std::optional<table::IndexDef>> ChooseIndex(table::Env& env,
                                                          const HostFile& tableFile,
                                                          const std::optional<HostFile>& named);

// The key expression stored in an index file's header, if it can be read.
std::optional<std::string> StoredKeyExpression(table::Env& env, const std::string& name);

}  // namespace tq::tqtable
