/*
 * Turns macro words into source text in one pass, stopping at the end word. Each word takes the
 * first form that fits, from plain characters through names and Unicode to its hex value, so none
 * is dropped.
 */
#include "wpmacro/disassembler.h"

#include <cstdio>
#include <optional>

#include "platform/cp437.h"
#include "wpoutput/macro_words.h"
#include "wpoutput/wp_charset.h"

namespace tq::wpm {

std::string Disassemble(std::span<const uint16_t> words) {
  std::string out;
  for (const uint16_t w : words) {
    if (w == macro::kEndWord) break;
    if (w == macro::kTabWord) {
      out += '\t';
    } else if (w == macro::kLineWord) {
      out += '\n';
    } else if (w == '{') {
      out += "{{}";
    } else if (w >= 0x20 && w < 0x7F) {
      out += static_cast<char>(w);
    } else if (std::string name = macro::NameOfWord(w); !name.empty()) {
      out += "{" + name + "}";
    } else if (const std::optional<char32_t> cp = UnicodeOf(
                   WpCharacter{static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w & 0xFF)});
               cp && w >= 0x0100) {
      AppendUtf8(out, *cp);
    } else {
      // Braces, '#', four hex digits and the terminating zero fill the 8 bytes exactly.
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "{#%04X}", w);
      out += buffer;
    }
  }
  return out;
}

}  // namespace tq::wpm
