/*
 * Checks the form of a configured DOS path without looking at the disk, and words the first
 * problem it meets as a message. The drive prefix is tested first, then every character after the
 * colon, then each component between backslashes; an empty string means that no rule was broken.
 */
#include "platform/drives/dos_path_rules.h"

#include <cstdint>

namespace tq {

namespace {

constexpr size_t kNameLength = 8;
constexpr size_t kExtensionLength = 3;

// Letters, digits, the punctuation DOS allows in names, and the bytes past
// ASCII (the code page's letters).
bool IsDosNameCharacter(char c) {
  // Unsigned first: where char is signed, bytes from 80h up would compare as negative and miss the
  // next test.
  const auto u = static_cast<uint8_t>(c);
  if (u >= 0x80) return true;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}").find(c) != std::string_view::npos;
}

std::string Quoted(char c) {
  const auto u = static_cast<uint8_t>(c);
  if (u < 0x20 || u == 0x7F) {
    // Two hex digits, high half first: a tab gives "09h".
    static const char kHex[] = "0123456789ABCDEF";
    return std::string("the control character ") + kHex[u >> 4] + kHex[u & 15] + "h";
  }
  return std::string("'") + c + "'";
}

std::string ComponentProblem(std::string_view path, std::string_view part) {
  // Tested before the split, which would see an empty name in both and give the less apt message.
  if (part == "." || part == "..")
    return std::string(path) + " holds \"" + std::string(part) +
           "\": a configured path names its folders from the drive's root";
  const size_t dot = part.find('.');
  const std::string_view name = part.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : part.substr(dot + 1);
  // The split is at the first dot, so "A.B.C" leaves "B.C" as extension and is refused, while
  // "NAME." passes with an empty one.
  if (name.empty() || extension.find('.') != std::string_view::npos)
    return std::string(path) + ": " + std::string(part) +
           " is no DOS name (a name, and at most one dot before an extension)";
  if (name.size() > kNameLength || extension.size() > kExtensionLength)
    return std::string(path) + ": " + std::string(part) +
           " is longer than a DOS name (8 characters, a dot and 3)";
  return {};
}

}  // namespace

std::string DosPathProblem(std::string_view path, std::span<const RefusedCharacter> refused) {
  const std::string p(path);
  if (path.size() < 3 || path[1] != ':' || path[2] != '\\' ||
      !((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
    return p + " is no DOS path: it starts with a drive letter, a colon and '\\' (C:\\FORMS\\)";
  for (const char c : path.substr(2)) {
    if (c == '\\' || c == '.') continue;
    // The caller's characters come before the general rules, so that its own reason is the one
    // reported, even for a blank.
    for (const RefusedCharacter& r : refused)
      if (c == r.character) return p + " holds " + Quoted(c) + ", " + std::string(r.why);
    if (c == ' ') return p + " holds a blank, which DOS names cannot hold";
    if (!IsDosNameCharacter(c)) return p + " holds " + Quoted(c) + ", which DOS names cannot hold";
  }
  size_t start = 3;
  // A closing backslash leaves `start` at the path's size and ends the loop, so "C:\" and
  // "C:\FORMS\" both pass.
  while (start < path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    if (end == start) return p + " holds an empty folder name (\"\\\\\")";
    if (std::string problem = ComponentProblem(path, path.substr(start, end - start));
        !problem.empty())
      return problem;
    start = end + 1;
  }
  return {};
}

}  // namespace tq
