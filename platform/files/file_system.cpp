#include "platform/files/file_system.h"

namespace tq {

bool FileSystem::AnyEntry(std::string_view dosPattern, uint8_t attributeMask) {
  Result<std::vector<DirEntry>> found = Find(dosPattern, attributeMask, true);
  return found && !found->empty();
}

std::optional<DirEntry> FindFirst(FileSystem& files, std::string_view dosPattern,
                                  uint8_t attributeMask) {
  Result<std::vector<DirEntry>> found = files.Find(dosPattern, attributeMask, true);
  if (!found || found->empty()) return std::nullopt;
  return std::move(found->front());
}

bool IsReadOnly(FileSystem& files, std::string_view dosName) {
  std::optional<DirEntry> entry = FindFirst(files, dosName, attr::kAll);
  return entry && (entry->attributes & attr::kReadOnly) != 0 &&
         (entry->attributes & attr::kDirectory) == 0;
}

}  // namespace tq
