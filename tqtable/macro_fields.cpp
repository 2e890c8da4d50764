#include "tqtable/macro_fields.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace tq::tqtable {

namespace {

// The menu descriptions of the four menus and the form file names; the form
// numbers are numeric and cannot hold a '~'.
constexpr std::array<std::string_view, 5> kMacroFields = {"CMENU_DESC", "BMENU_DESC", "FMENU_DESC",
                                                          "SMENU_DESC", "FILE_NAME"};

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::optional<std::string> MacroFieldRefusal(std::string_view fieldName, std::string_view value) {
  // The value first: nearly every one has no '~', and the names are then
  // not compared at all (a million imported rows).
  if (value.find('~') == std::string_view::npos) return std::nullopt;
  const bool macroField = std::any_of(kMacroFields.begin(), kMacroFields.end(),
                                      [&](std::string_view f) { return SameName(f, fieldName); });
  if (!macroField) return std::nullopt;
  return "\"~\" cannot stand in a menu description or form file name (WordPerfect ends the "
         "text there)";
}

}  // namespace tq::tqtable
