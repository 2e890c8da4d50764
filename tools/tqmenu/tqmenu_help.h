// What `tqmenu --help` prints: the one text of the command's help, from which
// its manual page is made.
#pragma once

#include <string_view>

namespace tq::tqmenu {

extern const std::string_view kHelpText;

// The exit statuses, for main and the help text alike.
inline constexpr int kExitMerged = 0;
inline constexpr int kExitNoneChosen = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitCannotRun = 3;
inline constexpr int kExitInterrupted = 130;

}  // namespace tq::tqmenu
