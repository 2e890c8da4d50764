#include "tqtable/cp437.h"

#include <cstdint>

#include "platform/cp437.h"

namespace tq::tqtable {

namespace {

// The next code point of strict UTF-8 at `at` (advanced past it); nullopt for
// a malformed, overlong or surrogate sequence.
std::optional<char32_t> NextCodePoint(std::string_view text, size_t& at) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(at);
  size_t length = 0;
  char32_t cp = 0;
  if (lead < 0x80) {
    ++at;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
  } else {
    return std::nullopt;
  }
  if (at + length > text.size()) return std::nullopt;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (byte(at + i) & 0x3F);
  }
  const char32_t least = length == 3 ? 0x800 : length == 4 ? 0x10000 : 0x80;
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  at += length;
  return cp;
}

}  // namespace

std::optional<std::string> Utf8ToCp437(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    // ASCII is its own CP437 (and its control codes their own bytes): a run
    // of it is copied as it is, the table searched only past it.
    const size_t ascii = at;
    while (at < text.size() && static_cast<uint8_t>(text[at]) < 0x80) ++at;
    out.append(text, ascii, at - ascii);
    if (at == text.size()) break;
    const std::optional<char32_t> cp = NextCodePoint(text, at);
    if (!cp) return std::nullopt;
    // The control codes stand for their own bytes too, as plain ASCII text
    // has them; the screen's glyphs for those bytes are taken as well.
    if (*cp < 0x20 || *cp == 0x7F) {
      out.push_back(static_cast<char>(*cp));
      continue;
    }
    const std::optional<uint8_t> byte = UnicodeToCp437(*cp);
    if (!byte) return std::nullopt;
    out.push_back(static_cast<char>(*byte));
  }
  return out;
}

}  // namespace tq::tqtable
