/*
 * Turns a macro's body words into the bytes of a file and back: writing puts a fixed prefix before
 * the words, reading checks the signature and then follows the stored offset to the body.
 */
#include "wpmacro/macro_file.h"

#include "wpoutput/wpwriter.h"

namespace tq::wpm {

std::string MacroFileBytes(const std::vector<uint16_t>& body) {
  std::string out(reinterpret_cast<const char*>(kMacroPrefix), kMacroPrefixSize);
  out.reserve(kMacroPrefixSize + 2 * body.size());
  for (const uint16_t w : body) {
    out += static_cast<char>(w & 0xFF);
    out += static_cast<char>(w >> 8);
  }
  return out;
}

Result<std::vector<uint16_t>> MacroBody(std::string_view file) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(file[i]); };
  if (file.size() < 16 || file.substr(0, 4) != std::string_view("\xFFWPC", 4)) {
    return Status::Described("not a WordPerfect file (no FF 'WPC' signature)");
  }
  if (byte(8) != 1 || byte(9) != 1) return Status::Described("a WordPerfect file, but not a macro");
  const uint32_t body =
      byte(4) | byte(5) << 8 | byte(6) << 16 | static_cast<uint32_t>(byte(7)) << 24;
  // An offset equal to the file size passes and gives an empty body, since the loop below then
  // never runs.
  if (body < 16 || body > file.size())
    return Status::Described("the body offset lies outside the file");
  std::vector<uint16_t> words;
  words.reserve((file.size() - body) / 2);
  // An odd last byte is dropped: five body bytes give two words.
  for (size_t i = body; i + 1 < file.size(); i += 2) {
    words.push_back(static_cast<uint16_t>(byte(i) | byte(i + 1) << 8));
  }
  return words;
}

}  // namespace tq::wpm
