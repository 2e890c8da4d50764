// DOS directory search (find first / find next) on the host.
//
// The pattern's last component is matched in the padded 8 + 3 form
// (dos_pattern.h). Entries with the directory, hidden or system attribute are
// skipped unless the mask asks for them; read-only and archive entries always
// match. A pattern that ends in '\' finds nothing. Host dot-files and names
// that are not valid 8.3 DOS names are not seen. A plain name is looked up
// where its spelling leads, with the directory's kept listing; a wildcard
// reads the directory afresh.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/files/dir_entry.h"
#include "platform/files/host_names.h"
#include "platform/status.h"

namespace tq {

// Every matching entry in the host directory's order, or only the first. A
// failure when the directory cannot be reached.
Result<std::vector<DirEntry>> SearchHost(HostNames& names, std::string_view dosPattern,
                                         uint8_t attributeMask, bool firstOnly);
// Whether the search would find an entry; cheaper, since none is made.
bool AnyHostEntry(HostNames& names, std::string_view dosPattern, uint8_t attributeMask);

}  // namespace tq
