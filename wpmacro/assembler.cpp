/*
 * Translates macro source to words in a single pass from left to right. A name in braces is looked
 * up as a whole, tabs and line ends become layout words, and any other character becomes one word,
 * either as plain ASCII or by way of CP437. The first thing that cannot be translated ends the
 * pass with its line number, and the words made so far are dropped.
 */
#include "wpmacro/assembler.h"

#include <cstdio>

#include "platform/cp437.h"
#include "wpoutput/macro_words.h"
#include "wpoutput/wp_charset.h"

namespace tq::wpm {

namespace {

constexpr uint16_t kLiteralBrace = '{';

// The code point of the UTF-8 sequence at `at`, advancing past it; nullopt for
// a malformed sequence.
std::optional<char32_t> NextCodePoint(std::string_view text, size_t& at) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(at);
  // The leading bits give the length: C3h >> 5 is 6, so two bytes. A continuation byte standing
  // alone, 80h to BFh, matches no case and gives 0.
  size_t length = lead < 0x80         ? 1
                  : (lead >> 5) == 6  ? 2
                  : (lead >> 4) == 14 ? 3
                  : (lead >> 3) == 30 ? 4
                                      : 0;
  // Checked before any later byte is read, so a sequence cut off by the end of the text is refused
  // and not read past.
  if (length == 0 || at + length > text.size()) return std::nullopt;
  // The mask strips the length bits. For C3h A9h it is 1Fh and leaves 3, and the loop makes 3 << 6
  // | 29h = E9h, the letter é.
  char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
    cp = cp << 6 | (byte(at + i) & 0x3F);
  }
  at += length;
  return cp;
}

std::string Hex(char32_t cp) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(cp));
  return buffer;
}

}  // namespace

Result<std::vector<uint16_t>> Assemble(std::string_view source) {
  std::vector<uint16_t> words;
  size_t line = 1;
  // Captures `line` by reference, so a message carries the line reached when it is made.
  auto fail = [&](const std::string& message) {
    return Status::Described(std::to_string(line) + ": " + message);
  };
  size_t at = 0;
  while (at < source.size()) {
    const char c = source[at];
    if (c == '{') {
      // The name runs to the first '}' after at least one character, so that
      // "{{}" and "{}}" name the braces themselves.
      const size_t close = source.find('}', at + 2);
      // Without the search for a line end, a forgotten '}' would take in the following lines up to
      // the next one. A '{' at the very end also lands here, as find returns npos.
      if (close == std::string_view::npos ||
          source.substr(at + 1, close - at - 1).find('\n') != std::string_view::npos) {
        return fail("'{' without its '}' on the same line (a literal brace is {{})");
      }
      const std::string_view name = source.substr(at + 1, close - at - 1);
      if (name == "{") {
        words.push_back(kLiteralBrace);
      } else if (name == "}") {
        words.push_back('}');
      } else if (const std::optional<uint16_t> word = macro::WordOfName(name)) {
        words.push_back(*word);
      } else {
        std::string message(1, '{');
        message.append(name).append("} names no command, key or variable");
        return fail(message);
      }
      at = close + 1;
      continue;
    }
    if (c == '\n') {
      words.push_back(macro::kLineWord);
      ++line;
      ++at;
      continue;
    }
    if (c == '\t') {
      words.push_back(macro::kTabWord);
      ++at;
      continue;
    }
    // Moves `at` past the character itself, so the branches below must not advance it again.
    const std::optional<char32_t> cp = NextCodePoint(source, at);
    if (!cp) return fail("not UTF-8");
    if (*cp >= 0x20 && *cp < 0x7F) {
      words.push_back(static_cast<uint16_t>(*cp));
      continue;
    }
    const std::optional<uint8_t> pc = UnicodeToCp437(*cp);
    const std::optional<WpCharacter> wp = pc ? WpCharacterOf(*pc) : std::nullopt;
    // A character of set 0 would give a word below 0100h, where plain ASCII and the layout words
    // lie. For other sets the set is the high byte and the index the low one.
    if (!wp || wp->set == 0) return fail("no WordPerfect character for " + Hex(*cp));
    words.push_back(static_cast<uint16_t>(wp->set << 8 | wp->index));
  }
  // Added for an empty source too, whose body is then this one word.
  words.push_back(macro::kEndWord);
  return words;
}

}  // namespace tq::wpm
