/*
 * Settles which index file and key expression go with a table, for the commands to hand to
 * Database::Open. A named index brings its own stored key, with the table's layout as the
 * fallback; without a name the layout alone decides.
 */
#include "tqtable/index_choice.h"

#include <cstring>

#include "database/layouts.h"

namespace tq::tqtable {

using table::IndexDef;
using R = table::Result<std::optional<IndexDef>>;

std::optional<std::string> StoredKeyExpression(table::Env& env, const std::string& name) {
  Result<std::unique_ptr<table::File>> file = env.Open(name, false);
  if (!file) return std::nullopt;
  char page[table::kPageSize] = {};
  // A file shorter than one page is refused, not read as a header padded with zeros.
  if ((*file)->ReadAt(0, page, sizeof page).value_or(0) != sizeof page) return std::nullopt;
  const size_t length = strnlen(page + 24, sizeof page - 24);
  // An expression that is empty, or runs to the page's end without a zero byte, does not count as
  // stored.
  if (length == 0 || length == sizeof page - 24) return std::nullopt;
  return std::string(page + 24, length);
}

R ChooseIndex(table::Env& env, const HostFile& tableFile, const std::optional<HostFile>& named) {
  const db::TableLayout* layout = db::FindLayout(tableFile.name);
  if (!named) {
    // An empty choice is a success: the table simply has no index.
    if (layout == nullptr || layout->indexFileName.empty()) return std::optional<IndexDef>();
    return std::optional<IndexDef>(
        IndexDef{std::string(layout->indexFileName), std::string(layout->keyExpression)});
  }
  if (!SameFolder(tableFile, *named))
    return R::Failure(named->name + ": an index must lie in the folder of its table");
  if (std::optional<std::string> stored = StoredKeyExpression(env, named->name))
    return std::optional<IndexDef>(IndexDef{named->name, *stored});
  if (layout != nullptr && !layout->keyExpression.empty())
    return std::optional<IndexDef>(IndexDef{named->name, std::string(layout->keyExpression)});
  return R::Failure(named->name +
                    " cannot be read and its key expression is not known; rebuild it with "
                    "'tqtable reindex'");
}

}  // namespace tq::tqtable
