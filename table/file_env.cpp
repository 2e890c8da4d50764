/*
 * Joins bare file names to one folder and hands the work to the file system behind it. The Env
 * operations first pass each name through DosName, so a name with a path in it fails with EINVAL,
 * or counts as absent in Exists, before the file system sees it. Open may try twice, the second
 * time with fresh directory listings. The free functions word a failed opening and derive the
 * names of companion files.
 */
#include "table/file_env.h"

#include <cerrno>

namespace tq::table {

namespace {

// The colon is refused along with the separators because "C:X.DBF" could name a file outside the
// folder; a NUL would end the name early wherever it is passed on as a C string.
bool IsBareName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == ':' || c == '\0') return false;
  return true;
}

}  // namespace

// "C:\TQUILL" gains a closing backslash, while "C:" stays as it is, since in DOS a backslash there
// would turn the drive's current directory into its root. An empty folder stays empty, so DosName
// then yields the bare name.
Env::Env(FileSystem* files, std::string folder) : files_(files), folder_(std::move(folder)) {
  if (!folder_.empty() && folder_.back() != '\\' && folder_.back() != ':') folder_ += '\\';
}

Result<std::string> Env::DosName(std::string_view name) const {
  if (!IsBareName(name)) return Status::Failure(name, EINVAL);
  return folder_ + std::string(name);
}

Result<std::unique_ptr<File>> Env::Open(std::string_view name, bool writable) {
  const Result<std::string> dos = DosName(name);
  if (!dos) return dos.status();
  // Never through a link out of the drive, for reading either.
  const OpenMode mode = writable ? OpenMode::kReadWrite : OpenMode::kReadInside;
  Result<std::unique_ptr<File>> file = files_->Open(*dos, mode);
  if (!file && file.status().kind() == StatusKind::kNotFound) {
    // A table or index is reported missing only after its directory was
    // read afresh: another machine may have put it there unannounced.
    files_->ForgetListings();
    file = files_->Open(*dos, mode);
  }
  return file;
}

Result<std::unique_ptr<File>> Env::Create(std::string_view name) {
  const Result<std::string> dos = DosName(name);
  if (!dos) return dos.status();
  return files_->Create(*dos);
}

Result<std::unique_ptr<PendingFile>> Env::Replace(std::string_view name) {
  const Result<std::string> dos = DosName(name);
  if (!dos) return dos.status();
  return files_->Replace(*dos);
}

bool Env::Exists(std::string_view name) {
  const Result<std::string> dos = DosName(name);
  return dos && files_->AnyEntry(*dos, attr::kReadOnly | attr::kArchive);
}

Status Env::Rename(std::string_view from, std::string_view to) {
  const Result<std::string> source = DosName(from);
  if (!source) return source.status();
  const Result<std::string> target = DosName(to);
  if (!target) return target.status();
  return files_->Rename(*source, *target);
}

Status Env::RenameNoSync(std::string_view from, std::string_view to) {
  const Result<std::string> source = DosName(from);
  if (!source) return source.status();
  const Result<std::string> target = DosName(to);
  if (!target) return target.status();
  return files_->RenameNoSync(*source, *target);
}

Status Env::SyncFolderOf(std::string_view name) {
  const Result<std::string> dos = DosName(name);
  if (!dos) return dos.status();
  return files_->SyncDirectory(*dos);
}

Status Env::Remove(std::string_view name) {
  const Result<std::string> dos = DosName(name);
  if (!dos) return dos.status();
  return files_->Remove(*dos);
}

Result<std::unique_ptr<FileLock>> Env::LockForWriting(std::string_view name,
                                                      const WaitNotice& waiting) {
  const Result<std::string> dos = DosName(name);
  if (!dos) return dos.status();
  return WaitForLock(*files_, *dos, LockKind::kExclusive, patience_, waiting);
}

// The base starts with no file system, because host_ is a member and is built after it; no
// operation may run before Attach. The empty folder leaves names bare, for the host file system to
// resolve.
HostEnv::HostEnv(DriveFolders drives, const std::filesystem::path& folder) : Env(std::string()) {
  host_ = std::make_unique<HostFileSystem>(std::move(drives), folder.string());
  Attach(*host_);
}

std::string WhyNotOpened(Env& env, std::string_view name, bool writable, const Status& why) {
  const std::string n(name);
  // A name reported missing that Exists still finds is not called missing; it falls through to the
  // wordings below.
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

std::string CopyName(std::string_view tableName) {
  return CompanionName(tableName, ".NEW");
}

std::string CompanionName(std::string_view name, std::string_view extension) {
  // Without a dot, rfind gives npos and substr keeps the whole name. Seven characters plus the "$"
  // fill DOS's eight: "CAPTIONS" loses its S, "COURTS" loses nothing.
  std::string base(name.substr(0, name.rfind('.')));
  if (base.size() > 7) base.resize(7);
  return base + "$" + std::string(extension);
}

}  // namespace tq::table
