// A file system that hands every call to another: the base of the file
// systems that stand over one (fault injection, the tally of replacements),
// each of which overrides only what it changes.
#pragma once

#include "platform/files/file_system.h"

namespace tq {

// Passes each virtual call of the interface to one underlying file system and returns its result
// untouched, so the files, locks and replacements handed out are the base's own objects, not
// wrapped. A derived class overrides what it wants to change and reaches the rest through base().
// The base is held by reference and must outlive this object.
class ForwardingFileSystem : public FileSystem {
 public:
  explicit ForwardingFileSystem(FileSystem& base) : base_(base) {}

  Result<std::unique_ptr<File>> Open(std::string_view dosName, OpenMode mode) override {
    return base_.Open(dosName, mode);
  }
  Result<std::unique_ptr<File>> Create(std::string_view dosName) override {
    return base_.Create(dosName);
  }
  Result<std::unique_ptr<PendingFile>> Replace(std::string_view dosName) override {
    return base_.Replace(dosName);
  }
  Result<std::vector<DirEntry>> Find(std::string_view dosPattern, uint8_t attributeMask,
                                     bool firstOnly) override {
    return base_.Find(dosPattern, attributeMask, firstOnly);
  }
  // Goes to the base's AnyEntry, not through Find here, so a class that overrides Find alone does
  // not change this answer.
  bool AnyEntry(std::string_view dosPattern, uint8_t attributeMask) override {
    return base_.AnyEntry(dosPattern, attributeMask);
  }
  Status Rename(std::string_view from, std::string_view to) override {
    return base_.Rename(from, to);
  }
  Status RenameNoSync(std::string_view from, std::string_view to) override {
    return base_.RenameNoSync(from, to);
  }
  // The inherited default reports success without syncing anything; forwarding keeps renames made
  // by RenameNoSync able to become durable.
  Status SyncDirectory(std::string_view dosName) override { return base_.SyncDirectory(dosName); }
  Status Remove(std::string_view dosName) override { return base_.Remove(dosName); }
  Status MakeDirectory(std::string_view dosName) override { return base_.MakeDirectory(dosName); }
  Result<std::unique_ptr<FileLock>> Lock(std::string_view dosName, LockKind kind) override {
    return base_.Lock(dosName, kind);
  }
  Date Today() override { return base_.Today(); }
  std::optional<std::string> HostPathOf(std::string_view dosName) override {
    return base_.HostPathOf(dosName);
  }
  void ForgetListings() override { base_.ForgetListings(); }

 protected:
  FileSystem& base() { return base_; }

 private:
  FileSystem& base_;
};

}  // namespace tq
