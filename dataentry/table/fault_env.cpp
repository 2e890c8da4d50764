// Fault injection over another Env: one chosen write, flush, rename, truncate
// or create fails, optionally followed by a "crash" in which nothing more
// reaches the disk.
#include "dataentry/table/file_env.h"

namespace tq::table {

namespace {

class FaultFile : public File {
 public:
  FaultFile(std::unique_ptr<File> base, FaultEnv& env) : base_(std::move(base)), env_(env) {}
  size_t ReadAt(uint64_t offset, void* buffer, size_t n) override {
    return base_->ReadAt(offset, buffer, n);
  }
  bool WriteAt(uint64_t offset, const void* buffer, size_t n) override {
    const bool wasFailed = env_.failed();
    if (env_.Allow()) return base_->WriteAt(offset, buffer, n);
    // The failing write itself is torn: half of it reaches the disk.
    if (!wasFailed && n > 1) base_->WriteAt(offset, buffer, n / 2);
    return false;
  }
  bool Sync() override { return env_.Allow() && base_->Sync(); }
  // Only a hint that changes no bytes, so never failed nor counted: what
  // counts is the Sync that follows.
  void StartFlush(uint64_t offset, uint64_t n) override { base_->StartFlush(offset, n); }
  // Reads are never failed, mapped or not.
  std::unique_ptr<FileView> View() override { return base_->View(); }
  std::optional<uint64_t> Size() override { return base_->Size(); }
  bool Truncate(uint64_t size) override { return env_.Allow() && base_->Truncate(size); }

 private:
  std::unique_ptr<File> base_;
  FaultEnv& env_;
};

}  // namespace

bool FaultEnv::Allow() {
  ++count_;
  if (failed_ && crash_) return false;
  if (count_ == failAt_) {
    failed_ = true;
    return false;
  }
  return true;
}

std::unique_ptr<File> FaultEnv::Open(std::string_view name, bool writable) {
  std::unique_ptr<File> file = base_.Open(name, writable);
  if (!file) return nullptr;
  return std::make_unique<FaultFile>(std::move(file), *this);
}

std::unique_ptr<File> FaultEnv::Create(std::string_view name) {
  if (!Allow()) return nullptr;
  std::unique_ptr<File> file = base_.Create(name);
  if (!file) return nullptr;
  return std::make_unique<FaultFile>(std::move(file), *this);
}

bool FaultEnv::Rename(std::string_view from, std::string_view to) {
  return Allow() && base_.Rename(from, to);
}

bool FaultEnv::Remove(std::string_view name) {
  return Allow() && base_.Remove(name);
}

}  // namespace tq::table
