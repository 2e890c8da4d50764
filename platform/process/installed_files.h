// Where the installed templates and product macros lie: the data folder of
// the installation that the running program belongs to, found from the
// program's own place (/usr/bin/tqsetup finds /usr/share/tquill51, and a
// build prefix or an unpacked package finds its own copy beside it).
#pragma once

#include <filesystem>
#include <optional>

namespace tq {

// The shared-files folder of the running program's installation, or nullopt
// when the program's own place cannot be read.
std::optional<std::filesystem::path> InstalledDataFolder();

}  // namespace tq
