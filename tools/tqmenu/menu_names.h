// The menus tqmenu can show: the five menus of the product path, started by
// their menu start macros, and the four launchers of WordPerfect's macro path
// that start them inside WordPerfect. Each is named by its word, or by its
// macro, without regard to case.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tq::tqmenu {

enum class MenuFolder { kProduct, kWpMacros };

struct MenuName {
  std::string_view word;   // courts
  std::string_view macro;  // GetCRT, in `folder`
  MenuFolder folder;
  std::string_view writtenBy;  // what writes the macro, for a word when it is missing
  // For a launcher: the file of the product path it leads to, which must be
  // there too for the launcher to show anything.
  std::string_view leadsTo;
};

std::span<const MenuName> AllMenus();

// nullptr for a word that is no menu.
const MenuName* FindMenu(std::string_view word);

// "courts (GetCRT), captions (GetBOX), ..., AltC, AltF, PSig, LSig".
std::string MenuList();

}  // namespace tq::tqmenu
