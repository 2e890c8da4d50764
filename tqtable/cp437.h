// The DOS character set against UTF-8, for CSV only: tables keep their CP437
// bytes; dump shows them as UTF-8 and import turns UTF-8 back into them,
// through platform's one CP437 table, so that a byte is the same character
// on the screen and in a CSV (03h a heart in both).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "table/record_csv.h"

namespace tq::tqtable {

using table::Cp437ToUtf8;
// nullopt when the text is not UTF-8 or holds a character with no CP437 form.
std::optional<std::string> Utf8ToCp437(std::string_view text);

}  // namespace tq::tqtable
