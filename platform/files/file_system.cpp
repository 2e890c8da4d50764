/*
 * Shared logic over the virtual file interfaces: the commit sequence of a replacement, and
 * single-entry lookups made through Find, where a failed search counts as nothing found.
 */
#include "platform/files/file_system.h"

#include <cerrno>

namespace tq {

Status PendingFile::Commit() {
  // The bytes must be durable before the rename, or a crash could leave the new name on incomplete
  // data.
  if (Status synced = SyncData(); !synced) return synced;
  if (Status renamed = Rename(); !renamed) return renamed;
  return SyncFolder();
}

Status InUseOrFailure(std::string_view dosName, int hostErrno) {
  if (hostErrno == EACCES || hostErrno == EBUSY || hostErrno == ETXTBSY)
    return Status::Refused(dosName, hostErrno,
                           "is in use by another program or machine; it was left as it was");
  return Status::Failure(dosName, hostErrno);
}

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
  // A missing file and a directory both give false, so false does not prove that the file can be
  // written.
  return entry && (entry->attributes & attr::kReadOnly) != 0 &&
         (entry->attributes & attr::kDirectory) == 0;
}

}  // namespace tq
