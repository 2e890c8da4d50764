// The option words of the command line. The command tail arrives upper-cased
// with one blank appended; a word counts when it is followed by a blank in it,
// so "NOFORMS" holds FORMS but "FORMS," does not.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tq {

// Whether `word` (upper case) followed by one blank occurs in the command tail.
bool HasOption(std::string_view commandTail, std::string_view word);

// The option words, as the help text lists them.
std::span<const std::string_view> OptionWords();

struct OptionFlags {
  bool help = false;     // HELP (any word that ends with it), -h, /?
  bool version = false;  // --version
  bool configure = false;
  bool attorney = false;
  bool courts = false;
  bool captions = false;
  bool forms = false;
  bool signatures = false;
  // The data-entry program runs unless a database option forces a rewrite.
  bool runDataEntry = true;
};

OptionFlags ReadOptionFlags(std::string_view commandTail);

// The words of the tail that hold no option word by the rule above, nor are
// -h, /? or --version: the command line is refused when there is one, so
// that a misspelt word ("SIGNATURE") is never taken for a run without it.
std::vector<std::string> WordsThatAreNoOption(std::string_view commandTail);

}  // namespace tq
