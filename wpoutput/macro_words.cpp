/*
 * Translates both ways between the 16-bit words of a macro body and the names written for them
 * between braces. Both directions ask the command table first, then the key table, then the
 * families whose words are a base plus a digit, letter or number. No state is kept, and input that
 * fits nowhere comes back as nullopt or as an empty string.
 */
#include "wpoutput/macro_words.h"

#include <algorithm>
#include <cctype>

namespace tq::macro {

namespace {

// {ALT A} .. {ALT Z}: the low byte is the letter.
constexpr uint16_t kAltBase = 0xFE00;
// {KEY MACRO 1} .. {KEY MACRO 255} of the active keyboard.
constexpr uint16_t kKeyMacroBase = 0xFD00;

// The casts matter for bytes of 80h and up: toupper is undefined for a negative char.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

// "rest" after a family's leading word: "VAR 5" -> "5".
std::optional<std::string_view> After(std::string_view name, std::string_view lead) {
  // A lead with nothing behind it is no match, so callers may read the first character of the rest
  // unchecked.
  if (name.size() <= lead.size() || !SameName(name.substr(0, lead.size()), lead)) {
    return std::nullopt;
  }
  return name.substr(lead.size());
}

std::optional<unsigned> Number(std::string_view digits, int base) {
  // Four digits hold the value to FFFFh at most, so the cast to a word in WordOfName loses
  // nothing.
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
  for (const Command& c : kCommands) {
    if (SameName(c.name, name)) return c.code;
  }
  for (size_t i = 0; i < kKeyNames.size(); ++i) {
    if (!kKeyNames[i].empty() && SameName(kKeyNames[i], name)) {
      return static_cast<uint16_t>(kKeyBase + i);
    }
  }
  if (auto n = After(name, "VAR ")) {
    if (n->size() == 1 && std::isdigit(static_cast<unsigned char>((*n)[0]))) {
      return VarWord((*n)[0] - '0');
    }
  }
  if (auto x = After(name, "ALT ")) {
    if (x->size() == 1 && std::isalpha(static_cast<unsigned char>((*x)[0]))) {
      return static_cast<uint16_t>(kAltBase + std::toupper(static_cast<unsigned char>((*x)[0])));
    }
  }
  // Leading zeros pass, so "KEY MACRO 007" gives FD07h; 0 and 256 fall through to nullopt.
  if (auto n = After(name, "KEY MACRO ")) {
    const std::optional<unsigned> v = Number(*n, 10);
    if (v && *v >= 1 && *v <= 0xFF) return static_cast<uint16_t>(kKeyMacroBase + *v);
  }
  // Exactly four hex digits: "#00e9" gives 00E9h, while "#E9" is no name.
  if (name.size() == 5 && name[0] == '#') {
    if (const std::optional<unsigned> v = Number(name.substr(1), 16)) {
      return static_cast<uint16_t>(*v);
    }
  }
  return std::nullopt;
}

std::string NameOfWord(uint16_t word) {
  if (const Command* c = CommandOf(word)) return std::string(c->name);
  // The table's unnamed rows come out as an empty string, the same answer as for a word outside
  // every range.
  if (IsKey(word)) return std::string(kKeyNames[word - kKeyBase]);
  if (IsVar(word)) return std::string("VAR ") + VarName(word);
  if (word >= kAltBase + 'A' && word <= kAltBase + 'Z') {
    return std::string("ALT ") + static_cast<char>(word & 0xFF);
  }
  if (word > kKeyMacroBase && word <= kKeyMacroBase + 0xFF) {
    return "KEY MACRO " + std::to_string(word & 0xFF);
  }
  return {};
}

}  // namespace tq::macro
