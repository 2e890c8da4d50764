// Opening and creating host files under DOS names, the quick way where the
// name is spelt as it stands on the host and the full resolution otherwise.
// Both return a descriptor, or -1 with errno saying why.
#pragma once

#include <string_view>

#include "platform/files/file_system.h"
#include "platform/files/host_names.h"

namespace tq {

// An existing regular file. kReadWrite fails on a read-only file; it and
// kReadInside fail with EXDEV where the file, after links, lies outside the
// name's drive folder. A missing file is answered from the kept listings; a caller about
// to report it missing asks again after ForgetListings.
int OpenHostFile(HostNames& names, std::string_view dosName, OpenMode mode);
// Creates the file, or truncates an existing one (never a read-only one, a
// directory, or a file outside the drive: EXDEV).
int CreateHostFile(HostNames& names, std::string_view dosName);

}  // namespace tq
