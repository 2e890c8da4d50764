#include "wpoutput/menus.h"

#include <algorithm>

#include "wpoutput/rewrites.h"
#include "wpoutput/safe_text.h"
#include "wpoutput/wpwriter.h"

namespace tq {

namespace {

// A fixed-capacity text: up to its first NUL, or the whole array.
std::string_view TextOf(std::span<const char> text) {
  const auto end = std::find(text.begin(), text.end(), '\0');
  return {text.data(), static_cast<size_t>(end - text.begin())};
}

// Stores `value` (already no longer than the array) NUL-terminated when shorter.
void StoreText(std::span<char> text, std::string_view value) {
  const size_t n = std::min(value.size(), text.size());
  std::copy_n(value.begin(), n, text.begin());
  std::fill(text.begin() + static_cast<std::ptrdiff_t>(n), text.end(), '\0');
}

std::string_view WithoutTrailingBlanks(std::string_view text) {
  const size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

std::string_view WithoutBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return WithoutTrailingBlanks(text.substr(first));
}

void Text(OutputFile& file, std::string_view text) {
  WriteMacroText(file, text);
}

void WriteMacroEnd(OutputFile& file) {
  WriteMacroWord(file, word::kReturn);
  WriteMacroWord(file, word::kMacroEnd);
}

// Column 1 or 41 (word 0x8001 or 0x8029), row 2 .. 20 (word 0x8002 ..
// 0x8014): entries 1 to 10 fill the left column, 11 to 20 the right one.
uint16_t ColumnWord(size_t k) {
  return macro::CoordinateWord(k < 10 ? 1 : 41);
}
uint16_t RowWord(size_t k) {
  return macro::CoordinateWord(static_cast<uint8_t>(2 * (k % 10) + 2));
}

std::string PageFileName(std::string_view lead, const MenuPageTable& table) {
  std::string name(lead);
  name += MenuPrefix(table);
  name += FormatNumber(table.pageNumber);
  name += ".wpm";
  return name;
}

}  // namespace

void SetMenuPrefix(MenuPageTable& table, std::string_view prefix) {
  StoreText(table.prefix, prefix.substr(0, std::min(prefix.size(), table.prefix.size())));
}

std::string_view MenuPrefix(const MenuPageTable& table) {
  return TextOf(table.prefix);
}

std::string MenuPageName(const WorkingPaths& paths, const MenuPageTable& table) {
  return JoinName(paths.productPath, PageFileName("", table));
}

std::string ChoiceMacroName(const WorkingPaths& paths, const MenuPageTable& table) {
  return JoinName(paths.productPath, PageFileName("c", table));
}

std::string PageFinderName(std::string_view prefix) {
  return "Gt" + std::string(prefix) + "Pg.WPM";
}

Status PageFinder::Step(const MenuPageTable& table) {
  if (table.pageNumber <= 1) {
    file_.Abandon();
    file_ = CreateOutputFile(files_, PageFinderName(MenuPrefix(table)));
    WriteMacroPrefix(file_);
    WriteMacroEnd(file_);
    file_.Flush();
    return file_.Problem();
  }
  // The clause replaces the closing word pair and brings its own. A finder
  // that has not held the macro since page 1 starts from the one on disk.
  if (!file_.BackUp(4)) {
    if (file_.Failed()) return file_.Problem();
    file_ = ReopenBeforeEnd(files_, PageFinderName(MenuPrefix(table)));
  }
  // The clause of page p sends numbers below the first number of page p to
  // page p - 1; a number on the last page passes every clause.
  WriteMacroWord(file_, word::kIf);
  WriteMacroWord(file_, word::kVariable);
  Text(file_, "ChoiceLong~<");
  Text(file_, ScaledFirstNumber(table.entries[0].number));
  Text(file_, "~");
  WriteMacroWord(file_, word::kAssign);
  Text(file_, "MenuPage~");
  Text(file_, FormatNumber(table.pageNumber - 1u));
  Text(file_, "~");
  WriteMacroWord(file_, word::kReturn);
  WriteMacroWord(file_, word::kEndIf);
  WriteMacroEnd(file_);
  file_.Flush();
  return file_.Problem();
}

Status WriteMenuPage(FileSystem& files, const WorkingPaths& paths, const MenuPageTable& table) {
  OutputFile file = CreateOutputFile(files, MenuPageName(paths, table));
  WriteMacroPrefix(file);
  WriteMacroWord(file, word::kMenuText);
  for (size_t k = 0; k < kMenuEntries; ++k) {
    const MenuEntry& entry = table.entries[k];
    WriteMacroWord(file, word::kDisplayCode11);
    WriteMacroWord(file, word::kDisplayPosition);
    WriteMacroWord(file, ColumnWord(k));
    WriteMacroWord(file, RowWord(k));
    WriteMacroWord(file, word::kDisplayCode16);
    WriteMacroData(file, entry.number);
    if (entry.description[0] != ' ') WriteMacroWord(file, word::kDisplayCode11);
    Text(file, "  ");
    WriteMacroData(file, entry.description);
  }
  Text(file, "~");
  WriteMacroEnd(file);
  return CloseOutputFile(file);
}

Status WriteChoiceMacro(FileSystem& files, const WorkingPaths& paths, FormsCheck* formsCheck,
                        MenuPageTable& table, PageFinder* pageFinder) {
  const bool formsMenu = MenuPrefix(table) == "-FRM";
  OutputFile file = CreateOutputFile(files, ChoiceMacroName(paths, table));
  WriteMacroPrefix(file);
  for (MenuEntry& entry : table.entries) {
    // A 0x1A in a name is the end-of-file mark of a database: nothing
    // after it belongs on the menu.
    const std::string_view rawName = TextOf(entry.fileName);
    if (rawName.find('\x1A') != std::string_view::npos) break;

    StoreText(entry.number, WithoutBlanks(TextOf(entry.number)));

    std::string fullName;
    if (!rawName.empty()) {
      StoreText(entry.fileName, WithoutTrailingBlanks(rawName));
      const std::string_view name = TextOf(entry.fileName);
      // A blank name is no form; looking for it would only report it missing.
      if (formsMenu && formsCheck != nullptr && !name.empty()) formsCheck->FindForm(name);
      fullName = JoinName(paths.currentFormPath, name);
    }

    WriteMacroWord(file, word::kIf);
    Text(file, "\"");
    WriteMacroWord(file, word::kVariable9);
    Text(file, "\"=\"");
    WriteMacroData(file, entry.number);
    Text(file, "\"~");
    WriteMacroWord(file, word::kAssign);
    Text(file, "1~");
    WriteMacroData(file, fullName);
    Text(file, "~");
    WriteMacroWord(file, word::kEndIf);
  }
  WriteMacroEnd(file);
  if (Status written = CloseOutputFile(file); !written.ok()) return written;

  if (pageFinder != nullptr) return pageFinder->Step(table);
  PageFinder once(files);
  if (Status stepped = once.Step(table); !stepped.ok()) return stepped;
  return once.Finish();
}

std::string ScaledFirstNumber(std::span<const char> number) {
  const std::string_view text = TextOf(number);
  if (text == "      ") return "99999";
  std::string scaled(text);
  const size_t dot = scaled.find('.');
  if (dot == std::string::npos) {
    scaled += "000";
  } else {
    while (scaled.size() - dot - 1 < 3) scaled += '0';
    scaled.erase(dot, 1);
  }
  // Not cut to the number's six characters: "1001" must bound as 1001000, or
  // every page after the fiftieth would bound below the pages before it and
  // the page finder would send numbers to the wrong page.
  return scaled;
}

Status WriteMenuStart(FileSystem& files, const WorkingPaths& paths, std::string_view startName,
                      std::string_view prefix, uint16_t pageCount) {
  OutputFile file = CreateOutputFile(files, JoinName(paths.productPath, startName));
  WriteMacroPrefix(file);
  WriteMacroWord(file, word::kAssign);
  Text(file, "TqPath~");
  WriteMacroData(file, paths.productPath);
  Text(file, "~");
  WriteMacroWord(file, word::kLineBreak);
  WriteMacroWord(file, word::kAssign);
  Text(file, "5~");
  Text(file, prefix);
  Text(file, "~");
  WriteMacroWord(file, word::kLineBreak);
  WriteMacroWord(file, word::kAssign);
  Text(file, "7~");
  Text(file, FormatNumber(pageCount));
  Text(file, "~");
  WriteMacroWord(file, word::kLineBreak);
  WriteMacroWord(file, word::kChain);
  WriteMacroWord(file, word::kVariable);
  Text(file, "TqPath~TqMenu~");
  WriteMacroWord(file, word::kLineBreak);
  WriteMacroEnd(file);
  return CloseOutputFile(file);
}

}  // namespace tq
