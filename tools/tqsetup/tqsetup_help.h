// What `tqsetup --help` prints: the one text of the command's help, from which
// its manual page is made.
#pragma once

#include <string_view>

namespace tq::setup {

extern const std::string_view kHelpText;

}  // namespace tq::setup
