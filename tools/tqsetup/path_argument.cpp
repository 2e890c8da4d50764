/*
 * Turns a typed path into CP437 in two stages: the text becomes UTF-8, by a plain copy or through
 * iconv, and is then walked one code point at a time. A failure at either stage returns an empty
 * path with a message, so a caller never gets half a path.
 */
#include "tools/tqsetup/path_argument.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "platform/cp437.h"

namespace tq::setup {

namespace {

bool IsUtf8OrAscii(std::string_view charset) {
  return charset == "UTF-8" || charset == "utf8" || charset == "ANSI_X3.4-1968" ||
         charset == "ASCII" || charset.empty();
}

// The text in UTF-8, through iconv from another charset; nullopt when it is
// not text of that charset.
std::optional<std::string> ToUtf8(std::string_view text, std::string_view charset) {
  const std::string from(charset);
  iconv_t cd = iconv_open("UTF-8", from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string in(text);
  // A 10-byte path gets 44 bytes of room; a result that still did not fit would make iconv fail
  // and give nullopt, not a cut path.
  std::string out(text.size() * 4 + 4, '\0');
  char* inPtr = in.data();
  size_t inLeft = in.size();
  char* outPtr = out.data();
  size_t outLeft = out.size();
  const size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  if (done == static_cast<size_t>(-1)) return std::nullopt;
  // iconv lowers outLeft by what it wrote: 44 bytes of room with 32 left keeps 12.
  out.resize(out.size() - outLeft);
  return out;
}

std::string CodePointName(char32_t cp) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(cp));
  std::string shown;
  AppendUtf8(shown, cp);
  return "'" + shown + "' (" + hex + ")";
}

}  // namespace

PathArgument PathArgumentToCp437(std::string_view text, std::string_view charset) {
  const std::optional<std::string> utf8 =
      IsUtf8OrAscii(charset) ? std::optional<std::string>(text) : ToUtf8(text, charset);
  const std::string notText =
      std::string(text) + " is not text of the terminal's charset (" + std::string(charset) + ")";
  if (!utf8) return {"", notText};
  PathArgument out;
  // The loop has no step of its own: NextUtf8CodePoint moves `at` past what it reads.
  for (size_t at = 0; at < utf8->size();) {
    const std::optional<char32_t> cp = NextUtf8CodePoint(*utf8, at);
    if (!cp) return {"", notText};
    const std::optional<uint8_t> byte =
        *cp < 0x80 ? std::optional<uint8_t>(static_cast<uint8_t>(*cp)) : UnicodeToCp437(*cp);
    if (!byte) {
      // The message quotes the UTF-8 form, so that the path and the character named after it are
      // in one encoding.
      return {"", *utf8 + " holds " + CodePointName(*cp) +
                      ", which the office's DOS code page (437) has no character for"};
    }
    out.cp437.push_back(static_cast<char>(*byte));
  }
  return out;
}

}  // namespace tq::setup
