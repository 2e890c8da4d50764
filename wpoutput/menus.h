// Menu pages inside WordPerfect. Each page of twenty items becomes a menu page
// macro that paints it and a choice macro that turns the typed number into the
// item's full file name; a page-finder macro, grown page by page, tells which
// page holds a typed number; a menu start macro hands prefix and page count to
// the menu driver TqMenu. The rewrites fill the page table and call these.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "office/working_paths.h"
#include "wpoutput/wpwriter.h"

namespace tq {

class FormsCheck;

inline constexpr size_t kMenuEntries = 20;
inline constexpr size_t kMenuDescriptionSize = 30;
inline constexpr size_t kMenuNumberSize = 6;
// Form file names hold 12 characters; an item name such as "-CRT999980.PF"
// needs 13, and the menu's six-digit numbers never need more.
inline constexpr size_t kMenuFileNameSize = 13;

struct MenuEntry {
  // Blank-padded, no terminator.
  std::array<char, kMenuDescriptionSize> description{};
  // Up to 6 characters, NUL-terminated when shorter.
  std::array<char, kMenuNumberSize> number{};
  // Without directory, NUL-terminated when shorter; empty for a position
  // without an item.
  std::array<char, kMenuFileNameSize> fileName{};
  // Forms only: the form's Need_sig, handed on to the forms check.
  char signatureFlag = ' ';
};

struct MenuPageTable {
  std::array<char, 4> prefix{};  // "-CRT", "-BOX", "-FRM", "PSig", "LSig"
  uint16_t pageNumber = 1;
  std::array<MenuEntry, kMenuEntries> entries{};
};

// Sets the table's prefix from a text of up to 4 characters.
void SetMenuPrefix(MenuPageTable& table, std::string_view prefix);
std::string_view MenuPrefix(const MenuPageTable& table);

// "-CRT3.wpm" in the product path.
std::string MenuPageName(const WorkingPaths& paths, const MenuPageTable& table);
// "c-CRT3.wpm" in the product path.
std::string ChoiceMacroName(const WorkingPaths& paths, const MenuPageTable& table);
// "Gt-CRTPg.WPM" in the current directory.
std::string PageFinderName(std::string_view prefix);

// The page-finder macro of one menu, grown by a clause per page. It stays open
// from the first page to the last, so that a clause costs a write rather than
// an opening of the file. Like every generated file it is written under a
// temporary name, which after every page holds a whole macro, the same bytes
// as if the macro had been reopened before its end for the clause; Finish puts
// it in place of the old one. A page finder dropped unfinished (a rewrite
// stopped by a failure) leaves the old macro as it was.
class PageFinder {
 public:
  explicit PageFinder(FileSystem& files) : files_(files) {}
  PageFinder(const PageFinder&) = delete;
  PageFinder& operator=(const PageFinder&) = delete;
  ~PageFinder() { file_.Abandon(); }

  // Page 1 creates the macro; each later page adds its clause.
  Status Step(const MenuPageTable& table);
  Status Finish() { return file_.Close(); }

 private:
  FileSystem& files_;
  OutputFile file_;
};

// The menu page macro of the table's page.
Status WriteMenuPage(FileSystem& files, const WorkingPaths& paths, const MenuPageTable& table);

// The choice macro of the page, then the page's step of the page-finder macro
// through `pageFinder` (without one, the macro is opened for the step alone and
// put in place at once). The first failure stops the writing and is returned.
// Numbers are trimmed and file names lose their trailing blanks in the table.
// For the forms menu each named item goes through formsCheck->FindForm (when
// formsCheck is set), which may move paths.currentFormPath; each item's full
// name is built from the current form path as it stands after that call.
Status WriteChoiceMacro(FileSystem& files, const WorkingPaths& paths, FormsCheck* formsCheck,
                        MenuPageTable& table, PageFinder* pageFinder = nullptr);

// The bound of a page-finder clause: the page's first number in thousandths,
// as text ("21" -> "21000", "1.5" -> "1500", "1234" -> "1234000", six blanks
// -> "99999", "" -> "000").
std::string ScaledFirstNumber(std::span<const char> number);

// The menu start macro, once after the last page, in the product path.
Status WriteMenuStart(FileSystem& files, const WorkingPaths& paths, std::string_view startName,
                      std::string_view prefix, uint16_t pageCount);

}  // namespace tq
