// Small file operations with their own error messages: template copy, append
// position, existence test and path validation.
#pragma once

#include <span>
#include <string_view>

#include "platform/files/dos_file.h"
#include "textui/screen.h"

namespace tq {

// Copies source to destination byte for byte (256 bytes at a time), replacing
// the destination. Shows its message in the error box and returns false when
// the source cannot be opened or the destination cannot be created.
bool CopyFile(Session& session, std::string_view source, std::string_view destination);

// Positions an open file at its end.
void SeekToEnd(DosFile& file);

// A directory search with the attribute mask 3Fh finds an entry for the name
// (which may hold wildcards).
bool FileExists(FileSystem& files, std::string_view name);

// True for an empty path or a path under which a directory search finds an
// entry. Appends '\' when the path lacks one and the buffer has room. Shows
// its message in the error box when the directory does not exist.
bool ValidatePath(Session& session, std::span<char> path);

}  // namespace tq
