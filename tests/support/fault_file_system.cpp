/*
 * Puts a gate in front of the counted operations: Allow numbers each one, logs it and decides
 * whether the call goes on to the base. Open, Create and Replace hand out wrappers that refer back
 * to the file system, so open files, replacements and directory operations share one count and one
 * log, and the file system must outlive its wrappers. Reads go through AllowRead instead, whose
 * own count leaves the numbering of the writes unchanged.
 */
#include "tests/support/fault_file_system.h"

namespace tq {

namespace {

class FaultFile : public File {
 public:
  FaultFile(std::unique_ptr<File> base, FaultFileSystem& files, std::string_view name)
      : base_(std::move(base)), files_(files), name_(name) {}
  Result<size_t> ReadAt(uint64_t offset, void* buffer, size_t n) override {
    if (Status allowed = files_.AllowRead(name_); !allowed) return allowed;
    return base_->ReadAt(offset, buffer, n);
  }
  bool ReadsFromAnyThread() const override { return base_->ReadsFromAnyThread(); }
  Status WriteAt(uint64_t offset, const void* buffer, size_t n) override {
    // Taken before Allow, which sets failed() itself. It tells the write that triggers the
    // failure, which is torn, from later ones refused after a crash, which must store nothing.
    const bool wasFailed = files_.failed();
    Status allowed = files_.Allow(name_, "write");
    // A refused write of 5 bytes stores 2, and one of a single byte stores none. The outcome of
    // the torn write is dropped, because the caller gets the injected failure.
    if (allowed) return base_->WriteAt(offset, buffer, n);
    // The failing write itself is torn: half of it reaches the disk.
    if (!wasFailed && n > 1) static_cast<void>(base_->WriteAt(offset, buffer, n / 2));
    return allowed;
  }
  Status Sync() override {
    Status allowed = files_.Allow(name_, "sync");
    if (allowed) return base_->Sync();
    base_->LoseUnsyncedWrites();
    return allowed;
  }
  // Only a hint that changes no bytes, so never failed nor counted: what
  // counts is the Sync that follows.
  void StartFlush(uint64_t offset, uint64_t n) override { base_->StartFlush(offset, n); }
  // A file whose reads fail is read, not mapped.
  std::unique_ptr<FileView> View() override {
    // With a null view the reader has to use ReadAt, where AllowRead can fail it; reads through a
    // mapping would go uncounted.
    return files_.FailsReads() ? nullptr : base_->View();
  }
  std::optional<uint64_t> Size() override { return base_->Size(); }
  Status Truncate(uint64_t size) override {
    Status allowed = files_.Allow(name_, "truncate");
    return allowed ? base_->Truncate(size) : allowed;
  }

 private:
  std::unique_ptr<File> base_;
  FaultFileSystem& files_;
  std::string name_;
};

// A failed step leaves the old file as the base keeps it: the replacement is
// simply never renamed.
class FaultPending : public PendingFile {
 public:
  FaultPending(std::unique_ptr<PendingFile> base, FaultFileSystem& files, std::string_view name)
      : base_(std::move(base)), files_(files), name_(name) {}
  Status Write(const void* bytes, size_t n) override {
    return Step("write", [&] { return base_->Write(bytes, n); });
  }
  Status Seek(uint64_t offset) override { return status_ ? base_->Seek(offset) : status_; }
  // Changes nothing on disk: only the sync that follows counts.
  Status EndWriting() override { return status_ ? base_->EndWriting() : status_; }
  Status SyncData() override {
    return Step("sync", [&] { return base_->SyncData(); });
  }
  Status Rename() override {
    return Step("rename", [&] { return base_->Rename(); });
  }
  Status SyncFolder() override {
    return Step("sync directory", [&] { return base_->SyncFolder(); });
  }
  void FolderSynced(const Status& outcome) override { base_->FolderSynced(outcome); }
  std::string Folder() const override { return base_->Folder(); }
  const std::string& Name() const override { return base_->Name(); }

 private:
  // The first failure, injected or from the base, stays in status_ and answers every later step.
  // Those steps return before Allow, so they are neither counted nor logged: after a failed write,
  // SyncData and Rename add nothing to the log.
  template <typename Do>
  Status Step(std::string_view what, Do step) {
    if (!status_) return status_;
    status_ = files_.Allow(name_, what);
    if (status_) status_ = step();
    return status_;
  }

  std::unique_ptr<PendingFile> base_;
  FaultFileSystem& files_;
  std::string name_;
  Status status_;
};

}  // namespace

// With failAt_ 3, operations 1 and 2 pass and 3 fails; 4 fails too if crash_ is set, and passes
// otherwise. The count rises before the comparison, so a failAt_ of 0 never matches. Count and log
// are unguarded, so unlike AllowRead this must not run on several threads at once.
Status FaultFileSystem::Allow(std::string_view dosName, std::string_view what) {
  ++count_;
  log_.push_back(std::string(what) + " " + std::string(dosName));
  if ((failed_ && crash_) || count_ == failAt_) {
    failed_ = true;
    log_.back() += " failed";
    return Status::Failure(dosName, error_);
  }
  return {};
}

Status FaultFileSystem::AllowRead(std::string_view dosName) {
  const uint64_t from = failReadsFrom_.load();
  // The count rises even while no failure is set, so reads made before FailReadsFrom count towards
  // its nth. The test for 0 is needed because any count is >= 0.
  if (++reads_ >= from && from != 0) return Status::Failure(dosName, readError_.load());
  return {};
}

Result<std::unique_ptr<File>> FaultFileSystem::Open(std::string_view dosName, OpenMode mode) {
  // Opening takes no operation number, whatever the mode; only what is later done through the
  // wrapper can be counted.
  Result<std::unique_ptr<File>> file = base().Open(dosName, mode);
  if (!file) return file;
  return std::unique_ptr<File>(std::make_unique<FaultFile>(std::move(*file), *this, dosName));
}

Result<std::unique_ptr<File>> FaultFileSystem::Create(std::string_view dosName) {
  if (Status allowed = Allow(dosName, "create"); !allowed) return allowed;
  Result<std::unique_ptr<File>> file = base().Create(dosName);
  if (!file) return file;
  return std::unique_ptr<File>(std::make_unique<FaultFile>(std::move(*file), *this, dosName));
}

Result<std::unique_ptr<PendingFile>> FaultFileSystem::Replace(std::string_view dosName) {
  // Its temporary is made here.
  if (Status allowed = Allow(dosName, "create"); !allowed) return allowed;
  // If the base fails here, the operation keeps its number and its log entry, without " failed",
  // which marks injected failures only.
  Result<std::unique_ptr<PendingFile>> file = base().Replace(dosName);
  if (!file) return file;
  return std::unique_ptr<PendingFile>(
      std::make_unique<FaultPending>(std::move(*file), *this, dosName));
}

Status FaultFileSystem::Rename(std::string_view from, std::string_view to) {
  // Logged under the new name only; RenameNoSync uses the same word, so the log does not tell the
  // two apart.
  if (Status allowed = Allow(to, "rename"); !allowed) return allowed;
  return base().Rename(from, to);
}

Status FaultFileSystem::RenameNoSync(std::string_view from, std::string_view to) {
  if (Status allowed = Allow(to, "rename"); !allowed) return allowed;
  return base().RenameNoSync(from, to);
}

Status FaultFileSystem::SyncDirectory(std::string_view dosName) {
  // Uses the same wording as the folder sync of a replacement, which is logged under the name of
  // the replaced file.
  if (Status allowed = Allow(dosName, "sync directory"); !allowed) return allowed;
  return base().SyncDirectory(dosName);
}

Status FaultFileSystem::MakeDirectory(std::string_view dosName) {
  if (Status allowed = Allow(dosName, "mkdir"); !allowed) return allowed;
  return base().MakeDirectory(dosName);
}

Status FaultFileSystem::Remove(std::string_view dosName) {
  if (Status allowed = Allow(dosName, "remove"); !allowed) return allowed;
  return base().Remove(dosName);
}

}  // namespace tq
