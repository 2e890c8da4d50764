#include "tqtable/cp437.h"

#include <cstdint>

#include "platform/cp437.h"

namespace tq::tqtable {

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
    const std::optional<char32_t> cp = NextUtf8CodePoint(text, at);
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
