/*
 * Wraps the files handed out by Replace in a forwarder that reports back which names were begun
 * and which were made. The writing steps go straight to the wrapped file, and a name counts as
 * made only after a successful folder sync. The names are kept in sets, so a file replaced twice
 * counts once, until TakeTally counts the sets and empties them.
 */
#include "platform/files/tallied_file_system.h"

#include <utility>

#include "platform/dos_text.h"

namespace tq {

namespace {

// It keeps a reference to its owner, so the file system must outlive the files it hands out.
class TalliedPending : public PendingFile {
 public:
  TalliedPending(std::unique_ptr<PendingFile> base, TalliedFileSystem& owner, std::string name)
      : base_(std::move(base)), owner_(owner), name_(std::move(name)) {}
  Status Write(const void* bytes, size_t n) override { return base_->Write(bytes, n); }
  Status Seek(uint64_t offset) override { return base_->Seek(offset); }
  Status EndWriting() override { return base_->EndWriting(); }
  Status SyncData() override { return base_->SyncData(); }
  Status Rename() override { return base_->Rename(); }
  // Made once its name is durable.
  Status SyncFolder() override {
    Status status = base_->SyncFolder();
    if (status) owner_.NoteMade(name_);
    return status;
  }
  // A folder sync reported from outside counts as SyncFolder's own does.
  void FolderSynced(const Status& outcome) override {
    base_->FolderSynced(outcome);
    if (outcome) owner_.NoteMade(name_);
  }
  std::string Folder() const override { return base_->Folder(); }
  const std::string& Name() const override { return base_->Name(); }

 private:
  std::unique_ptr<PendingFile> base_;
  TalliedFileSystem& owner_;
  std::string name_;
};

}  // namespace

Result<std::unique_ptr<PendingFile>> TalliedFileSystem::Replace(std::string_view dosName) {
  const std::string name = DosUpper(dosName);
  // A new name is worth telling: a DOS emulator that caches its folder
  // listings shows it in a listing only after being told to read them again.
  if (!base().AnyEntry(dosName, attr::kAll)) new_.insert(name);
  // Noted before the base is asked, so a replacement that cannot even start counts as left as it
  // was.
  NoteBegun(name);
  Result<std::unique_ptr<PendingFile>> file = base().Replace(dosName);
  if (!file) return file;
  return std::unique_ptr<PendingFile>(
      std::make_unique<TalliedPending>(std::move(*file), *this, name));
}

ReplacementTally TalliedFileSystem::TakeTally() {
  ReplacementTally tally;
  tally.written = made_.size();
  // With A, B and C begun, A and B made and only B new: written 2, leftAsTheyWere 1, created 1.
  for (const std::string& name : begun_) tally.leftAsTheyWere += made_.count(name) == 0;
  for (const std::string& name : new_) tally.created += made_.count(name);
  begun_.clear();
  made_.clear();
  new_.clear();
  return tally;
}

}  // namespace tq
