// The fields whose values the front end writes into WordPerfect macros (menu
// descriptions and form file names). A '~' ends a macro argument, and in a
// merge document nothing escapes it, so an import refuses it there.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tq::tqtable {

// Why `value` may not go into the field named `fieldName` (any case), or
// nullopt when it may.
std::optional<std::string> MacroFieldRefusal(std::string_view fieldName, std::string_view value);

}  // namespace tq::tqtable
