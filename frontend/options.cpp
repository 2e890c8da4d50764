/*
 * Turns the command tail into option flags and picks out the words that match no option. Both rest
 * on the same suffix rule: an option counts when a word ends with it, because the search looks for
 * the option plus one blank. The short program words must match whole.
 */
#include "frontend/options.h"

#include <algorithm>
#include <array>
#include <string>

namespace tq {

namespace {

constexpr std::array<std::string_view, 8> kOptionWords = {
    "HELP", "CONFIGURE", "NOCOLOR", "ATTORNEY", "COURTS", "CAPTIONS", "FORMS", "SIGNATURES"};
// The words every program of the house takes, in the upper case of the tail;
// --HELP already ends with HELP.
constexpr std::array<std::string_view, 3> kProgramWords = {"-H", "/?", "--VERSION"};

}  // namespace

std::span<const std::string_view> OptionWords() {
  return kOptionWords;
}

bool HasOption(std::string_view commandTail, std::string_view word) {
  std::string needle(word);
  needle += ' ';
  return commandTail.find(needle) != std::string_view::npos;
}

OptionFlags ReadOptionFlags(std::string_view commandTail) {
  OptionFlags flags;
  // The blank put in front makes " -H " match a whole word only, even as the first word of the
  // tail; "X-H " does not match.
  flags.help = HasOption(commandTail, "HELP") || HasOption(" " + std::string(commandTail), " -H") ||
               HasOption(" " + std::string(commandTail), " /?");
  flags.version = HasOption(" " + std::string(commandTail), " --VERSION");
  // The other flags keep their defaults here, runDataEntry being true, so a caller must look at
  // help first.
  if (flags.help) return flags;  // nothing else matters when the help text is asked for
  flags.configure = HasOption(commandTail, "CONFIGURE");
  flags.attorney = HasOption(commandTail, "ATTORNEY");
  flags.courts = HasOption(commandTail, "COURTS");
  flags.captions = HasOption(commandTail, "CAPTIONS");
  flags.forms = HasOption(commandTail, "FORMS");
  flags.signatures = HasOption(commandTail, "SIGNATURES");
  // CONFIGURE and NOCOLOR are not in this list, so they leave data entry on.
  flags.runDataEntry =
      !(flags.attorney || flags.courts || flags.captions || flags.forms || flags.signatures);
  return flags;
}

std::vector<std::string> WordsThatAreNoOption(std::string_view commandTail) {
  std::vector<std::string> refused;
  size_t at = 0;
  while (at < commandTail.size()) {
    // Without a further blank the word runs to the end of the tail. In "FORMS SIGNATURE " the
    // words are cut at 5 and 15; FORMS passes, and SIGNATURE is refused because it does not end
    // with SIGNATURES.
    const size_t end = std::min(commandTail.find(' ', at), commandTail.size());
    const std::string_view word = commandTail.substr(at, end - at);
    at = end + 1;
    if (word.empty()) continue;
    const bool option =
        std::ranges::any_of(kOptionWords, [&](std::string_view o) { return word.ends_with(o); });
    const bool programWord = std::ranges::find(kProgramWords, word) != kProgramWords.end();
    if (!option && !programWord) refused.emplace_back(word);
  }
  return refused;
}

}  // namespace tq
