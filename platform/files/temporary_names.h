// The host names of the temporaries that safe replacements write under:
// ".NAME.tq-HOST-PID-MOMENT", a dot-file beside the file it will replace (no
// DOS directory search shows it). The machine and process in the name let a
// later run tell a temporary left behind by a killed process of this machine
// from one that another process, or another machine on the same network
// drive, is still writing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tq {

// The temporary for file `name` of process `process` (this one's id), made
// unique by `moment`.
std::string TemporaryNameFor(std::string_view name, uint64_t process, uint64_t moment);

// Whether a directory entry is a temporary of this machine whose process no
// longer runs: safe to remove, since nobody will ever commit it.
bool IsLeftBehind(std::string_view entry);

}  // namespace tq
