/*
 * Translates between macro words and their names, and tells how many arguments a command takes. In
 * both tables a row's position is the word's offset from its base, so rows must not be moved,
 * added or dropped without changing what words mean. Finding a word by name searches the commands,
 * then the keys, then the families that carry a digit, letter or number. Going from word to name
 * is a range check and an index. The argument counts steer the walk that builds a program, so a
 * wrong count there would misplace everything after that command.
 */
#include "wpmacro/macro_names.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <iterator>

namespace tq::wpm {

namespace {

// `arguments` may also be kListArguments, for a command whose arguments run on until an empty one.
struct Command {
  std::string_view name;
  int arguments;
};

// FC00h + index.
constexpr std::array<Command, 64> kCommands = {{
    {"INVALID", 0},
    {"ASSIGN", 2},
    {"BELL", 0},
    {"BREAK", 0},
    {"CALL", 1},
    {"CANCEL OFF", 0},
    {"CANCEL ON", 0},
    {"CASE", kListArguments},
    {"CASE CALL", kListArguments},
    {"CHAIN", 1},
    {"CHAR", 2},
    {";", 1},
    {"DISPLAY OFF", 0},
    {"DISPLAY ON", 0},
    {"ELSE", 0},
    {"END FOR", 0},
    {"END IF", 0},
    {"END WHILE", 0},
    {"FOR", 4},
    {"FOR EACH", kListArguments},
    {"GO", 1},
    {"IF", 1},
    {"LABEL", 1},
    {"LOOK", 1},
    {"NEST", 1},
    {"NEXT", 0},
    {"SHELL MACRO", 1},
    {"ON CANCEL", 1},
    {"ON ERROR", 1},
    {"ON NOT FOUND", 1},
    {"PAUSE", 0},
    {"PROMPT", 1},
    {"QUIT", 0},
    {"RESTART", 0},
    {"RETURN", 0},
    {"RETURN CANCEL", 0},
    {"RETURN ERROR", 0},
    {"RETURN NOT FOUND", 0},
    {"SPEED", 1},
    {"STEP ON", 0},
    {"TEXT", 2},
    {"STATE", 0},
    {"WAIT", 1},
    {"WHILE", 1},
    {"Macro Commands", 0},
    {"STEP OFF", 0},
    {"ORIGINAL KEY", 0},
    {"IF EXISTS", 1},
    {"MENU OFF", 0},
    {"MENU ON", 0},
    {"STATUS PROMPT", 1},
    {"INPUT", 1},
    {"VARIABLE", 1},
    {"SYSTEM", 1},
    {"MID", 3},
    {"NTOK", 1},
    {"KTON", 1},
    {"LEN", 1},
    {"~", 0},
    {"PAUSE KEY", 1},
    {"UNKNOWN", 0},
    {"OTHERWISE", 0},
    {"SHELL ASSIGN", 2},
    {"SHELL VARIABLE", 1},
}};

// 8000h + index; the three words WordPerfect calls "Invalid" have no name here,
// so that every name stands for one word.
constexpr std::string_view kKeys[] = {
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
// A row lost or added would shift every later key name to the wrong word; this stops the build
// instead. It cannot notice two rows exchanged.
static_assert(std::size(kKeys) == 0x75, "one name for each key word 8000h..8074h");

// The sizes are compared first because std::equal takes its length from `a` alone. The casts are
// needed because toupper is undefined for negative char values.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

// "rest" after a family's leading word: "VAR 5" -> "5".
std::optional<std::string_view> After(std::string_view name, std::string_view lead) {
  // A name that is only the leading word is refused too, so a result is never empty and the
  // callers may look at its first character.
  if (name.size() <= lead.size() || !SameName(name.substr(0, lead.size()), lead)) {
    return std::nullopt;
  }
  return name.substr(lead.size());
}

// Reads the whole text as one number or gives nullopt. Four digits at most keep the value within
// 16 bits even in hexadecimal: "0041" in base 16 gives 4 * 16 + 1 = 65.
std::optional<unsigned> Number(std::string_view digits, int base) {
  if (digits.empty() || digits.size() > 4) return std::nullopt;
  unsigned value = 0;
  for (char c : digits) {
    const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                  : (base == 16 && std::isxdigit(static_cast<unsigned char>(c)))
                      ? std::toupper(static_cast<unsigned char>(c)) - 'A' + 10
                      : -1;
    if (d < 0) return std::nullopt;
    value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
  }
  return value;
}

}  // namespace

std::optional<uint16_t> WordOfName(std::string_view name) {
  for (size_t i = 0; i < kCommands.size(); ++i) {
    if (SameName(kCommands[i].name, name)) return static_cast<uint16_t>(kCommandBase + i);
  }
  for (size_t i = 0; i < std::size(kKeys); ++i) {
    // Rows without a name are passed over, so that an empty name cannot match one. "enter" matches
    // row 10 and gives 800Ah.
    if (!kKeys[i].empty() && SameName(kKeys[i], name)) return static_cast<uint16_t>(kKeyBase + i);
  }
  if (auto n = After(name, "VAR ")) {
    // Just one digit is taken: "VAR 5" gives FF05h, while "VAR 12" matches nothing further down
    // and ends as nullopt.
    if (n->size() == 1 && std::isdigit(static_cast<unsigned char>((*n)[0]))) {
      return static_cast<uint16_t>(kVarBase + ((*n)[0] - '0'));
    }
  }
  if (auto x = After(name, "ALT ")) {
    if (x->size() == 1 && std::isalpha(static_cast<unsigned char>((*x)[0]))) {
      // The low byte is the capital letter's code, so "ALT b" and "ALT B" both give FE42h.
      return static_cast<uint16_t>(0xFE00 + std::toupper(static_cast<unsigned char>((*x)[0])));
    }
  }
  if (auto n = After(name, "KEY MACRO ")) {
    const std::optional<unsigned> v = Number(*n, 10);
    // The number has to fit the low byte, or the sum would run into the next family; 0 is refused
    // as well. "KEY MACRO 12" gives FD0Ch.
    if (v && *v >= 1 && *v <= 0xFF) return static_cast<uint16_t>(0xFD00 + *v);
  }
  // The numeric form needs exactly four hex digits, so "#41" is no name. It can spell any word,
  // including one that has a name of its own.
  if (name.size() == 5 && name[0] == '#') {
    if (const std::optional<unsigned> v = Number(name.substr(1), 16)) {
      return static_cast<uint16_t>(*v);
    }
  }
  return std::nullopt;
}

// The ranges here mirror the ones WordOfName produces. An empty result tells the caller to write
// the word in its numeric form.
std::string NameOfWord(uint16_t word) {
  if (word >= kCommandBase && word < kCommandBase + kCommands.size()) {
    return std::string(kCommands[word - kCommandBase].name);
  }
  if (word >= kKeyBase && word < kKeyBase + std::size(kKeys)) {
    return std::string(kKeys[word - kKeyBase]);
  }
  if (word >= kVarBase && word <= kVarBase + 9) return "VAR " + std::to_string(word - kVarBase);
  // 41h to 5Ah are the codes of A to Z, so the low byte is the letter itself.
  if (word >= 0xFE41 && word <= 0xFE5A) return std::string("ALT ") + static_cast<char>(word & 0xFF);
  if (word >= 0xFD01 && word <= 0xFDFF) return "KEY MACRO " + std::to_string(word & 0xFF);
  return {};
}

// List commands return kListArguments, which is negative, so test for it before using the result
// as a count. The check comes first because the subtraction is a valid index only for a command.
int ArgumentCount(uint16_t word) {
  if (!IsCommand(word)) return 0;
  return kCommands[word - kCommandBase].arguments;
}

// The table's size sets the limit, not the high byte: FC40h to FCFFh are not commands and are
// stepped over as single words.
bool IsCommand(uint16_t word) {
  return word >= kCommandBase && word < kCommandBase + kCommands.size();
}

}  // namespace tq::wpm
