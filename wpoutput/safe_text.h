// Office data (descriptions, form numbers, file names, paths, record lines) as
// text that WordPerfect reads back as the same characters. In a macro a '~'
// closes the argument it stands in, so a '~' of the data is the literal-tilde
// command; in both macros and documents a character outside printable ASCII is
// its WordPerfect character (wp_charset.h), or "?" when it has none. Fixed
// text of our own (argument ends, variable names) goes through WriteMacroText.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "wpoutput/wp_charset.h"
#include "wpoutput/wpwriter.h"

namespace tq {

// The extended-character code of a document: C0h, index, set, C0h.
inline constexpr uint8_t kExtendedCharacterCode = 0xC0;

// The macro word of one data character: '~' as {~} (a '~' that closes no
// argument), printable ASCII as itself, others as (set << 8 | index), or '?'.
uint16_t MacroDataWord(uint8_t cp437);

// The characters up to the first NUL (or the whole span), one word each.
void WriteMacroData(OutputFile& file, std::span<const char> text);
inline void WriteMacroData(OutputFile& file, std::string_view text) {
  WriteMacroData(file, std::span<const char>(text.data(), text.size()));
}
inline void WriteMacroData(OutputFile& file, const std::string& text) {
  WriteMacroData(file, std::string_view(text));
}

// Document text: printable ASCII as its byte, other characters as their
// extended-character code or '?'.
std::string DocumentText(std::string_view text);
void WriteDocumentText(OutputFile& file, std::string_view text);

}  // namespace tq
