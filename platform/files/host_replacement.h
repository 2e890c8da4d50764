// The durable replacement of a file named by its host path, for the tools
// that work on host folders rather than DOS names (the set-up, the drive
// map): the bytes go to a temporary of their own beside the file (a
// dot-name of this machine and process), are synced, renamed over the file,
// and the folder is synced, before it counts as written. A failed rename
// keeps the temporary (another machine may hold the file open over a share);
// any other failure removes it, and the old file stands either way. The
// temporaries of the same file that killed runs of this machine left behind
// are removed first.
#pragma once

#include <string>
#include <string_view>

#include "platform/files/host_calls.h"

namespace tq {

// Empty when the file was replaced; otherwise why not, in words.
std::string ReplaceHostFile(const std::string& path, std::string_view bytes,
                            HostCalls& calls = HostSystemCalls());

// Makes the host folder and those above it that are missing, each new one's
// name durable (the folder that holds it synced) before it counts as made:
// the files put in it later are lost at a power cut without it. Empty when
// the folder is there; otherwise why not, in words.
std::string MakeHostFolders(const std::string& path, HostCalls& calls = HostSystemCalls());

}  // namespace tq
