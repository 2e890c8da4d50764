/*
 * Fills a stamp from the first directory entry found for a DOS name, leaving it unchanged when
 * there is none.
 */
#include "platform/file_stamp.h"

#include "platform/dir_search.h"

namespace tq {

void TakeStamp(std::string_view dosName, FileStamp& stamp) {
  std::optional<DirEntry> entry = FindFirst(dosName, attr::kAll);
  if (!entry) return;
  stamp.time = entry->time;
  stamp.date = entry->date;
  stamp.size = entry->size;
  stamp.modifiedNs = entry->modifiedNs;
}

}  // namespace tq
