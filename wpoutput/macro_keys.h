// WordPerfect 5.1's key words 8000h..8074h in one table, by the names the
// macro editor shows ({Enter}, {Del to EOL}, {^P}), and the keys our code
// names, each looked up in the table by its name when it is compiled. Inside
// a message some keys are display codes: {^P} places the cursor at the
// column and row of the next two words, {^Q} turns attributes off. The three
// words WordPerfect calls "Invalid" have no name here, so that every name
// stands for one word.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tq::macro {

inline constexpr uint16_t kKeyBase = 0x8000;

// 8000h + index.
inline constexpr std::array<std::string_view, 0x75> kKeyNames = {
    "Compose",
    "^A",
    "^B",
    "^C",
    "^D",
    "^E",
    "^F",
    "^G",
    "Home",
    "Tab",
    "Enter",
    "Del to EOL",
    "Del to EOP",
    "^M",
    "^N",
    "^O",
    "^P",
    "^Q",
    "^R",
    "^S",
    "^T",
    "^U",
    "^V",
    "Up",
    "Right",
    "Left",
    "Down",
    "Esc",
    "^\\",
    "^]",
    "Keyboard",
    "^_",
    "Cancel",
    "Search",
    "Help",
    "Indent",
    "List",
    "Bold",
    "Exit",
    "Underline",
    "End Field",
    "Save",
    "F11",
    "F12",
    "Setup",
    "Search Left",
    "Switch",
    "L/R Indent",
    "Date/Outline",
    "Center",
    "Print",
    "Format",
    "Merge Codes",
    "Retrieve",
    "Shft F11",
    "Shft F12",
    "Thesaurus",
    "Replace",
    "Reveal Codes",
    "Block",
    "Mark Text",
    "Flush Right",
    "Columns/Tables",
    "Style",
    "Graphics",
    "Macro",
    "Alt F11",
    "Alt F12",
    "Shell",
    "Spell",
    "Screen",
    "Move",
    "Text In/Out",
    "Tab Align",
    "Footnote",
    "Font",
    "Merge/Sort",
    "Macro Define",
    "Ctrl F11",
    "Ctrl F12",
    "Backspace",
    "Del",
    "Del Word",
    "Word Right",
    "Word Left",
    "End",
    "Home-Home-Left",
    "",
    "Goto",
    "Page Up",
    "Page Down",
    "Screen Down",
    "Screen Up",
    "Typeover",
    "Left Mar Rel",
    "HPg",
    "SHy",
    "-",
    "Hard Space",
    "Para Up",
    "Para Down",
    "Item Left",
    "Item Right",
    "Item Up",
    "Item Down",
    "Alt Home",
    "Del Word (Row)",
    "Menu Bar",
    "Block Append",
    "Block Move",
    "Block Copy",
    "",
    "Mouse Motion",
    "Mouse L Button",
    "Mouse M Button",
    "Mouse R Button",
    "",
};

constexpr bool IsKey(uint16_t word) {
  return word >= kKeyBase && word < kKeyBase + kKeyNames.size();
}

// The key of that name, exactly as the table spells it; a name that is in no
// row does not compile.
consteval uint16_t KeyNamed(std::string_view name) {
  for (size_t i = 0; i < kKeyNames.size(); ++i) {
    if (!name.empty() && kKeyNames[i] == name) return static_cast<uint16_t>(kKeyBase + i);
  }
  throw "no key of that name";
}

// A column or row after {^P}: the key word 80nnh stands for nn.
constexpr uint16_t CoordinateWord(uint8_t n) {
  return static_cast<uint16_t>(kKeyBase + n);
}

// The keys our code names.
namespace key {
inline constexpr uint16_t kHome = KeyNamed("Home");
inline constexpr uint16_t kEnter = KeyNamed("Enter");
inline constexpr uint16_t kDelToEol = KeyNamed("Del to EOL");
inline constexpr uint16_t kDelToEop = KeyNamed("Del to EOP");
inline constexpr uint16_t kCtrlM = KeyNamed("^M");
inline constexpr uint16_t kCtrlN = KeyNamed("^N");
inline constexpr uint16_t kCtrlO = KeyNamed("^O");
inline constexpr uint16_t kCtrlP = KeyNamed("^P");
inline constexpr uint16_t kCtrlQ = KeyNamed("^Q");
inline constexpr uint16_t kCtrlV = KeyNamed("^V");
inline constexpr uint16_t kUp = KeyNamed("Up");
inline constexpr uint16_t kRight = KeyNamed("Right");
inline constexpr uint16_t kLeft = KeyNamed("Left");
inline constexpr uint16_t kDown = KeyNamed("Down");
inline constexpr uint16_t kCancel = KeyNamed("Cancel");
inline constexpr uint16_t kMergeSort = KeyNamed("Merge/Sort");
inline constexpr uint16_t kBackspace = KeyNamed("Backspace");
}  // namespace key

}  // namespace tq::macro
