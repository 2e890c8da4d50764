// The option words of the command line. The command tail arrives upper-cased
// with one blank appended; a word counts when it is followed by a blank in it,
// so "NOFORMS" holds FORMS but "FORMS," does not.
#pragma once

#include <string_view>

namespace tq {

// Whether `word` (upper case) followed by one blank occurs in the command tail.
bool HasOption(std::string_view commandTail, std::string_view word);

struct OptionFlags {
  bool help = false;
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

}  // namespace tq
