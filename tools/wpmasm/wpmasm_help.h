// What `wpmasm --help` prints: the one text of the command's help, from which
// its manual page is made.
#pragma once

#include <string_view>

namespace tq::wpmasm {

extern const std::string_view kHelpText;

}  // namespace tq::wpmasm
