/*
 * Delays the durable steps of many file replacements so that they run together. Replace wraps each
 * pending file of the underlying file system; a successful SyncData on the wrapper moves that file
 * into the batch, and Publish passes the collected files to CommitTogether. There each phase
 * finishes for all files before the next begins, and a file that fails a phase drops out of the
 * later ones.
 */
#include "platform/files/replacement_batch.h"

#include <cerrno>
#include <map>
#include <utility>

namespace tq {

namespace {

// Committing hands the file to the batch: its writing ends now, its steps
// come at the batch's Publish.
class BatchedPending : public PendingFile {
 public:
  // The name is read through base_, since the parameter has been moved from by then; this relies
  // on base_ being declared before name_.
  BatchedPending(std::unique_ptr<PendingFile> base, ReplacementBatch& batch)
      : base_(std::move(base)), batch_(batch), name_(base_->Name()) {}
  Status Write(const void* bytes, size_t n) override { return Base().Write(bytes, n); }
  Status Seek(uint64_t offset) override { return Base().Seek(offset); }
  Status EndWriting() override { return Base().EndWriting(); }
  // Success means only that the batch now owns the file, not that its bytes are durable. If ending
  // the writing fails, base_ stays here, so Rename and SyncFolder answer EBADF instead of success.
  Status SyncData() override {
    if (!base_) return Status::Failure(name_, EBADF);
    if (Status ended = base_->EndWriting(); !ended) return ended;
    batch_.Take(std::move(base_));
    return {};
  }
  // What is left waits for the batch.
  Status Rename() override { return base_ ? Status::Failure(name_, EBADF) : Status(); }
  Status SyncFolder() override { return base_ ? Status::Failure(name_, EBADF) : Status(); }
  std::string Folder() const override { return base_ ? base_->Folder() : std::string(); }
  const std::string& Name() const override { return name_; }

 private:
  PendingFile& Base() { return *base_; }

  std::unique_ptr<PendingFile> base_;  // until handed to the batch
  // Must outlive this object, as SyncData calls into it.
  ReplacementBatch& batch_;
  std::string name_;
};

}  // namespace

Status CommitTogether(std::vector<std::unique_ptr<PendingFile>>& files) {
  Status first;
  // Remembers only the first failure, yet tells the caller about each one, so the loops can go on
  // with the remaining files.
  const auto keep = [&](const Status& s) {
    if (!s.ok() && first.ok()) first = s;
    return s.ok();
  };
  std::vector<PendingFile*> going;
  for (auto& file : files)
    if (keep(file->EndWriting())) going.push_back(file.get());
  std::vector<PendingFile*> synced;
  for (PendingFile* file : going)
    if (keep(file->SyncData())) synced.push_back(file);
  // Renamed in the order they were written: a name written twice ends as
  // its last version.
  std::map<std::string, std::vector<PendingFile*>> byFolder;
  // Keeps the folders in the order of their first rename, which the sorted map would lose.
  std::vector<std::string> folders;
  for (PendingFile* file : synced) {
    if (!keep(file->Rename())) continue;
    auto [it, fresh] = byFolder.try_emplace(file->Folder());
    if (fresh) folders.push_back(file->Folder());
    it->second.push_back(file);
  }
  for (const std::string& folder : folders) {
    std::vector<PendingFile*>& in = byFolder[folder];
    const Status synced = in.front()->SyncFolder();
    keep(synced);
    // The first file's sync covers its whole folder, and the others are just told the result:
    // files in A, A and B cost two syncs.
    for (size_t i = 1; i < in.size(); ++i) in[i]->FolderSynced(synced);
  }
  return first;
}

Result<std::unique_ptr<PendingFile>> ReplacementBatch::Replace(std::string_view dosName) {
  Result<std::unique_ptr<PendingFile>> file = base().Replace(dosName);
  if (!file) return file;
  return std::unique_ptr<PendingFile>(std::make_unique<BatchedPending>(std::move(*file), *this));
}

Status ReplacementBatch::Publish() {
  // The list is emptied before the steps run, so a later Publish never repeats these files, even
  // those that failed.
  std::vector<std::unique_ptr<PendingFile>> files = std::exchange(committed_, {});
  return CommitTogether(files);
}

}  // namespace tq
