/*
 * Copies one directory entry's times and size into a stamp, overwriting nothing when the search
 * yields no entry.
 */
#include "platform/files/file_stamp.h"

namespace tq {

void TakeStamp(FileSystem& files, std::string_view dosName, FileStamp& stamp) {
  std::optional<DirEntry> entry = FindFirst(files, dosName, attr::kAll);
  if (!entry) return;
  stamp.time = entry->time;
  stamp.date = entry->date;
  stamp.size = entry->size;
  stamp.modifiedNs = entry->modifiedNs;
}

}  // namespace tq
