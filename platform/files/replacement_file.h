// A generated file written the safe way on the host: under a temporary host
// name in the directory of the file it replaces, its bytes synced, then
// renamed over that file and the directory synced (PendingFile's steps), so
// that a reader (WordPerfect) meets the old file or the new one and never an
// empty or half-written one, also after a power cut. Until the rename the old
// file stays as it was; on any failure before it the temporary is removed.
// A failed rename keeps the temporary: over a network share another machine
// may hold the file open, and what was written is not destroyed for that.
//
// The name resolves as every DOS name does (an existing "-crt1.pf" is what
// "-CRT1.PF" replaces). The write must land inside the name's drive folder
// after links are followed: a link to a file inside the drive has its target
// replaced and stays a link; a link that leads out of the drive (or nowhere)
// counts as no file, so a new file takes the link's place and nothing outside
// is touched. Directories, other non-files and read-only files are never
// replaced. The temporary is a host dot-file, which no DOS directory search
// shows; a process killed before Commit leaves one behind, never a torn file
// under the real name.
#pragma once

#include <memory>
#include <string_view>

#include "platform/files/file_system.h"
#include "platform/files/host_calls.h"
#include "platform/files/host_names.h"

namespace tq {

Result<std::unique_ptr<PendingFile>> BeginHostReplacement(HostNames& names, HostCalls& calls,
                                                          std::string_view dosName);

}  // namespace tq
