/*
 * Builds the texts a program shows for its version and for a word it refuses; printing them is
 * left to the caller.
 */
#include "platform/program_words.h"

namespace tq {

std::string_view BuildVersion() {
  return TQ_BUILD_VERSION;
}

std::string VersionLine(std::string_view program) {
  return std::string(program) + " " + std::string(BuildVersion()) + "\n";
}

std::string RefusedWord(std::string_view program, std::string_view word,
                        std::span<const std::string_view> options) {
  std::string text = std::string(program) + ": " + std::string(word) + " is no option; its " +
                     (options.size() == 1 ? "option is " : "options are ");
  for (size_t i = 0; i < options.size(); ++i) {
    // Three options read "a, b and c"; two have only the "and" between them.
    if (i > 0) text += i + 1 == options.size() ? " and " : ", ";
    text += options[i];
  }
  return text + "\n";
}

}  // namespace tq
