/*
 * Holds a fixed table that turns a menu word into its macro, folder and writer. Lookup and listing
 * both walk it in table order, and callers get pointers and views into it, which stay valid for
 * the whole run.
 */
#include "tools/tqmenu/menu_names.h"

#include <array>

#include "platform/dos_text.h"

namespace tq::tqmenu {

namespace {

constexpr std::string_view kLaunchersWriter = "tqsetup (or tquill51 CONFIGURE)";

constexpr std::array<MenuName, 9> kMenus = {{
    {"courts", "GetCRT", MenuFolder::kProduct, "tquill51 COURTS", ""},
    {"captions", "GetBOX", MenuFolder::kProduct, "tquill51 CAPTIONS", ""},
    {"forms", "GetForm", MenuFolder::kProduct, "tquill51 FORMS", ""},
    {"pleading", "GetPSig", MenuFolder::kProduct, "tquill51 SIGNATURES", ""},
    {"letter", "GetLSig", MenuFolder::kProduct, "tquill51 SIGNATURES", ""},
    {"AltC", "AltC", MenuFolder::kWpMacros, kLaunchersWriter, "-START.PF"},
    {"AltF", "AltF", MenuFolder::kWpMacros, kLaunchersWriter, "GETFORM.WPM"},
    {"PSig", "PSig", MenuFolder::kWpMacros, kLaunchersWriter, "GETPSIG.WPM"},
    {"LSig", "LSig", MenuFolder::kWpMacros, kLaunchersWriter, "GETLSIG.WPM"},
}};

}  // namespace

std::span<const MenuName> AllMenus() {
  return kMenus;
}

const MenuName* FindMenu(std::string_view word) {
  for (const MenuName& menu : kMenus) {
    // Either name finds the entry: "courts" and "getcrt" both give the first one.
    if (DosEqualNoCase(word, menu.word) || DosEqualNoCase(word, menu.macro)) return &menu;
  }
  return nullptr;
}

std::string MenuList() {
  std::string out;
  for (const MenuName& menu : kMenus) {
    if (!out.empty()) out += ", ";
    out += menu.word;
    // A launcher's word is its macro name, so it is listed bare: "AltC", but "courts (GetCRT)".
    if (menu.word != menu.macro) out += " (" + std::string(menu.macro) + ")";
  }
  return out;
}

}  // namespace tq::tqmenu
