#include "table/file_env.h"

#include <cerrno>

namespace tq::table {

namespace {

bool IsBareName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == ':' || c == '\0') return false;
  return true;
}

}  // namespace

Env::Env(FileSystem* files, std::string folder) : files_(files), folder_(std::move(folder)) {
  if (!folder_.empty() && folder_.back() != '\\' && folder_.back() != ':') folder_ += '\\';
}

std::optional<std::string> Env::DosName(std::string_view name) {
  if (!IsBareName(name)) {
    lastFailure_ = Status::Failure(name, EINVAL);
    return std::nullopt;
  }
  return folder_ + std::string(name);
}

bool Env::Note(const Status& status) {
  if (!status) lastFailure_ = status;
  return status.ok();
}

std::unique_ptr<File> Env::Open(std::string_view name, bool writable) {
  const std::optional<std::string> dos = DosName(name);
  if (!dos) return nullptr;
  // Never through a link out of the drive, for reading either.
  const OpenMode mode = writable ? OpenMode::kReadWrite : OpenMode::kReadInside;
  Result<std::unique_ptr<File>> file = files_->Open(*dos, mode);
  if (!file && file.status().kind() == StatusKind::kNotFound) {
    // A table or index is reported missing only after its directory was
    // read afresh: another machine may have put it there unannounced.
    files_->ForgetListings();
    file = files_->Open(*dos, mode);
  }
  if (!Note(file.status())) return nullptr;
  return std::move(*file);
}

std::unique_ptr<File> Env::Create(std::string_view name) {
  const std::optional<std::string> dos = DosName(name);
  if (!dos) return nullptr;
  Result<std::unique_ptr<File>> file = files_->Create(*dos);
  if (!Note(file.status())) return nullptr;
  return std::move(*file);
}

bool Env::Exists(std::string_view name) {
  const std::optional<std::string> dos = DosName(name);
  return dos && files_->AnyEntry(*dos, attr::kReadOnly | attr::kArchive);
}

bool Env::Rename(std::string_view from, std::string_view to) {
  const std::optional<std::string> source = DosName(from);
  const std::optional<std::string> target = DosName(to);
  return source && target && Note(files_->Rename(*source, *target));
}

bool Env::RenameNoSync(std::string_view from, std::string_view to) {
  const std::optional<std::string> source = DosName(from);
  const std::optional<std::string> target = DosName(to);
  return source && target && Note(files_->RenameNoSync(*source, *target));
}

bool Env::SyncFolderOf(std::string_view name) {
  const std::optional<std::string> dos = DosName(name);
  return dos && Note(files_->SyncDirectory(*dos));
}

bool Env::Remove(std::string_view name) {
  const std::optional<std::string> dos = DosName(name);
  return dos && Note(files_->Remove(*dos));
}

std::unique_ptr<FileLock> Env::LockForWriting(std::string_view name, const WaitNotice& waiting) {
  const std::optional<std::string> dos = DosName(name);
  if (!dos) return nullptr;
  Result<std::unique_ptr<FileLock>> lock =
      WaitForLock(*files_, *dos, LockKind::kExclusive, patience_, waiting);
  if (!Note(lock.status())) return nullptr;
  return std::move(*lock);
}

HostEnv::HostEnv(DriveFolders drives, const std::filesystem::path& folder) : Env(std::string()) {
  host_ = std::make_unique<HostFileSystem>(std::move(drives), folder.string());
  Attach(*host_);
}

std::string WhyNotOpened(Env& env, std::string_view name, bool writable) {
  const std::string n(name);
  const Status why = env.lastFailure();
  if (why.kind() == StatusKind::kNotFound && !env.Exists(name)) return n + " not found";
  // Two refusals told in words of their own: the errno tells them apart.
  if (why.hostErrno() == EISDIR) return n + " is a directory";
  if (why.hostErrno() == EXDEV) return n + " " + why.Reason();
  return n + (writable ? " cannot be opened for writing: " : " cannot be opened: ") + why.Reason();
}

std::string TemporaryName(std::string_view name) {
  const size_t dot = name.rfind('.');
  return CompanionName(name, dot == std::string_view::npos ? "" : name.substr(dot));
}

std::string CompanionName(std::string_view name, std::string_view extension) {
  std::string base(name.substr(0, name.rfind('.')));
  if (base.size() > 7) base.resize(7);
  return base + "$" + std::string(extension);
}

}  // namespace tq::table
