/*
 * Converts text between code page 437 and UTF-8 through iconv, with a descriptor of its own for
 * each call; text that cannot be carried over whole comes back as nullopt on the way to CP437.
 */
#include "dataentry/tqtable/cp437.h"

#include <iconv.h>

#include <vector>

namespace tq::tqtable {

namespace {

std::optional<std::string> Convert(const char* to, const char* from, std::string_view in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  // A CP437 character takes at most three bytes in UTF-8, and the way back never grows, so one
  // call has room enough.
  std::vector<char> buffer(in.size() * 4 + 16);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = buffer.data();
  size_t dstLeft = buffer.size();
  const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1) || srcLeft != 0) return std::nullopt;
  return std::string(buffer.data(), buffer.size() - dstLeft);
}

}  // namespace

std::string Cp437ToUtf8(std::string_view bytes) {
  // Every one of the 256 bytes has a Unicode form, so this cannot fail.
  return Convert("UTF-8", "CP437", bytes).value_or(std::string(bytes));
}

std::optional<std::string> Utf8ToCp437(std::string_view text) {
  return Convert("CP437", "UTF-8", text);
}

}  // namespace tq::tqtable
