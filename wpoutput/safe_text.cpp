/*
 * Turns CP437 text into WordPerfect's own: one 16-bit word per character for macros, one or four
 * bytes for documents, '?' where no counterpart exists.
 */
#include "wpoutput/safe_text.h"

#include <optional>

namespace tq {

uint16_t MacroDataWord(uint8_t cp437) {
  // Must come before the lookup, since a plain '~' would close the macro argument.
  if (cp437 == '~') return macro::cmd::kTilde;
  const std::optional<WpCharacter> c = WpCharacterOf(cp437);
  if (!c) return '?';
  return static_cast<uint16_t>(c->set << 8 | c->index);
}

void WriteMacroData(OutputFile& file, std::span<const char> text) {
  std::string words;
  words.reserve(2 * text.size());
  for (char ch : text) {
    if (ch == '\0') break;
    const uint16_t w = MacroDataWord(static_cast<uint8_t>(ch));
    // Low byte first: set 1, index 23h is word 0123h, written as 23 01.
    words += static_cast<char>(w & 0xFF);
    words += static_cast<char>(w >> 8);
  }
  file.Bytes(words);
}

// Unlike WriteMacroData, a NUL does not end the text, so padded fields must be cut beforehand.
std::string DocumentText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const std::optional<WpCharacter> c = WpCharacterOf(static_cast<uint8_t>(ch));
    if (!c) {
      out += '?';
    } else if (c->set == 0) {
      out += static_cast<char>(c->index);
    } else {
      out += static_cast<char>(kExtendedCharacterCode);
      out += static_cast<char>(c->index);
      out += static_cast<char>(c->set);
      out += static_cast<char>(kExtendedCharacterCode);
    }
  }
  return out;
}

void WriteDocumentText(OutputFile& file, std::string_view text) {
  file.Bytes(DocumentText(text));
}

}  // namespace tq
