/*
 * Turns main's arguments into a DOS command tail and then into its upper-case form with a blank at
 * the end: the words "/a" and "b" give "/a b", then "/A B ".
 */
#include "platform/process/command_tail.h"
#include "platform/dos_text.h"

namespace tq {

std::string DosCommandTail(std::span<const char* const> arguments) {
  std::string tail;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) tail.push_back(' ');
    tail.append(arguments[i] ? arguments[i] : "");
    // Whatever follows would fall past the cut, so joining stops here.
    if (tail.size() >= kMaxCommandTail) break;
  }
  tail = tail.substr(0, tail.find('\r'));
  if (tail.size() > kMaxCommandTail) tail.resize(kMaxCommandTail);
  return tail;
}

std::string CaptureCommandTail(std::string_view dosTail) {
  size_t start = dosTail.find_first_not_of(' ');
  // An empty tail, or one of blanks only, ends up as a single blank.
  std::string out(start == std::string_view::npos ? std::string_view() : dosTail.substr(start));
  for (char& c : out) c = DosUpper(c);
  out.push_back(' ');
  return out;
}

std::string CaptureCommandTail(int argc, const char* const* argv) {
  if (argc <= 1 || argv == nullptr) return CaptureCommandTail(std::string_view());
  return CaptureCommandTail(
      DosCommandTail(std::span<const char* const>(argv + 1, static_cast<size_t>(argc - 1))));
}

}  // namespace tq
