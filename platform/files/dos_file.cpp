/*
 * Keeps a moving position over a file that itself reads and writes at explicit offsets, and builds
 * whole-file reading and replacement on top. Opening never fails outright: the result goes into
 * the object, which then holds either a file or the status. Later calls on an object without a
 * file do nothing and return zero, false or nullopt.
 */
#include "platform/files/dos_file.h"

namespace tq {

DosFile::DosFile(Result<std::unique_ptr<File>> opened, std::string_view dosName) : name_(dosName) {
  if (opened) {
    file_ = std::move(*opened);
  } else {
    status_ = opened.status();
  }
}

// Keeps the first failure only, so a later error cannot hide the one that started the trouble.
void DosFile::Fail(const Status& failure) {
  if (status_.ok()) status_ = failure;
}

size_t DosFile::Read(void* buffer, size_t n) {
  if (!file_) return 0;
  const Result<size_t> got = file_->ReadAt(position_, buffer, n);
  if (!got) {
    Fail(got.status());
    return 0;
  }
  // Advances by what was read, not by n: a 100-byte request that gets 40 moves the position by 40.
  position_ += *got;
  return *got;
}

size_t DosFile::Write(const void* buffer, size_t n) {
  if (!file_) return 0;
  if (Status written = file_->WriteAt(position_, buffer, n); !written) {
    Fail(written);
    return 0;
  }
  position_ += n;
  return n;
}

bool DosFile::Seek(uint64_t offset) {
  if (!file_) return false;
  // No check against the length; the position may lie past the end.
  position_ = offset;
  return true;
}

std::optional<uint64_t> DosFile::Length() const {
  if (!file_) return std::nullopt;
  return file_->Size();
}

bool DosFile::Truncate(uint64_t length) {
  if (!file_) return false;
  Status done = file_->Truncate(length);
  if (!done) Fail(done);
  return done.ok();
}

bool DosFile::Sync() {
  if (!file_) return false;
  Status done = file_->Sync();
  if (!done) Fail(done);
  return done.ok();
}

DosFile OpenDosFile(FileSystem& files, std::string_view dosName, OpenMode mode) {
  return DosFile(files.Open(dosName, mode), dosName);
}

DosFile CreateDosFile(FileSystem& files, std::string_view dosName) {
  return DosFile(files.Create(dosName), dosName);
}

Result<std::optional<std::string>> ReadDosFileIfThere(FileSystem& files, std::string_view dosName) {
  DosFile file = OpenDosFile(files, dosName, OpenMode::kRead);
  if (!file.IsOpen()) {
    if (file.status().kind() == StatusKind::kNotFound) return std::optional<std::string>();
    return file.status();
  }
  std::string bytes;
  char buffer[65536];
  for (size_t n; (n = file.Read(buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
  // Read returns 0 both at the end and on a failure, so only the status tells a complete file from
  // a partial one.
  if (!file.status()) return file.status();
  return std::optional<std::string>(std::move(bytes));
}

std::optional<std::string> ReadWholeDosFile(FileSystem& files, std::string_view dosName) {
  Result<std::optional<std::string>> read = ReadDosFileIfThere(files, dosName);
  return read ? *read : std::nullopt;
}

Status ReplaceWholeDosFile(FileSystem& files, std::string_view dosName, std::string_view bytes) {
  Result<std::unique_ptr<PendingFile>> pending = files.Replace(dosName);
  if (!pending) return pending.status();
  // Returning here destroys the pending file, which abandons the temporary.
  if (Status written = (*pending)->Write(bytes.data(), bytes.size()); !written) return written;
  return (*pending)->Commit();
}

}  // namespace tq
