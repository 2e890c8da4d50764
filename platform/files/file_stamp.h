// The directory-entry stamp of one file, taken before and after the data-entry
// run to see which databases changed.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/files/file_system.h"

namespace tq {

struct FileStamp {
  uint16_t time = 0;
  uint16_t date = 0;
  uint32_t size = 0;
  // Beside the DOS words, so that a change within one two-second DOS tick is
  // still seen.
  int64_t modifiedNs = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// Searches for the exact name with the attribute mask 3Fh. When nothing is
// found the stamp is left as it was (all zeros for a fresh stamp).
void TakeStamp(FileSystem& files, std::string_view dosName, FileStamp& stamp);

}  // namespace tq
