// Files in memory, for tests and fuzzing.
#include <cstring>

#include "dataentry/table/file_env.h"
#include "platform/dos_name.h"

namespace tq::table {

namespace {

// A handle on a file's bytes, sharing the string with the environment's entry and with other
// handles opened on it. A write through one handle therefore shows at once in reads through the
// others.
class MemoryFile : public File {
 public:
  MemoryFile(std::shared_ptr<std::string> data, bool writable)
      : data_(std::move(data)), writable_(writable) {}
  size_t ReadAt(uint64_t offset, void* buffer, size_t n) override {
    if (offset >= data_->size()) return 0;
    // The check above keeps this subtraction from wrapping. With 10 bytes held, a read of 5 at
    // offset 8 gives 2.
    const size_t got = std::min<uint64_t>(n, data_->size() - offset);
    std::memcpy(buffer, data_->data() + offset, got);
    return got;
  }
  bool WriteAt(uint64_t offset, const void* buffer, size_t n) override {
    if (!writable_ || offset > (uint64_t{1} << 32)) return false;
    // A write past the end grows the file and fills the gap with zeros: 2 bytes at offset 8 of a
    // 4-byte file make it 10 bytes long, with bytes 4 to 7 zero. A write inside the file leaves
    // its length alone.
    if (data_->size() < offset + n) data_->resize(offset + n, '\0');
    std::memcpy(data_->data() + offset, buffer, n);
    return true;
  }
  bool Sync() override { return true; }
  std::unique_ptr<FileView> View() override;
  std::optional<uint64_t> Size() override { return data_->size(); }
  bool Truncate(uint64_t size) override {
    if (!writable_ || size > (uint64_t{1} << 32)) return false;
    data_->resize(size, '\0');
    return true;
  }

 private:
  std::shared_ptr<std::string> data_;
  bool writable_;
};

// Keeps the bytes it shows alive; a write through another handle may move
// them, as the interface allows.
class MemoryView : public FileView {
 public:
  explicit MemoryView(std::shared_ptr<std::string> data) : data_(std::move(data)) {}
  std::string_view bytes() const override { return *data_; }

 private:
  std::shared_ptr<std::string> data_;
};

std::unique_ptr<FileView> MemoryFile::View() {
  return std::make_unique<MemoryView>(data_);
}

// Being present in the map is what marks a name as locked; the destructor frees it by erasing the
// key. The map is shared, so a lock may outlive the environment that gave it.
class MemoryLock : public FileLock {
 public:
  MemoryLock(std::shared_ptr<std::map<std::string, bool>> locks, std::string name)
      : locks_(std::move(locks)), name_(std::move(name)) {}
  ~MemoryLock() override { locks_->erase(name_); }

 private:
  std::shared_ptr<std::map<std::string, bool>> locks_;
  std::string name_;
};

}  // namespace

std::unique_ptr<File> MemoryEnv::Open(std::string_view name, bool writable) {
  auto it = files_.find(DosUpper(name));
  if (it == files_.end() || (writable && it->second.readOnly)) return nullptr;
  return std::make_unique<MemoryFile>(it->second.data, writable);
}

std::unique_ptr<File> MemoryEnv::Create(std::string_view name) {
  Entry& entry = files_[DosUpper(name)];
  if (entry.readOnly) return nullptr;
  // A fresh string rather than a cleared one: handles and views opened earlier keep the old
  // contents.
  entry.data = std::make_shared<std::string>();
  return std::make_unique<MemoryFile>(entry.data, true);
}

bool MemoryEnv::Exists(std::string_view name) {
  return files_.count(DosUpper(name)) != 0;
}

bool MemoryEnv::Rename(std::string_view from, std::string_view to) {
  auto it = files_.find(DosUpper(from));
  if (it == files_.end()) return false;
  // Copied before the erase, which ends the iterator's entry. The copy shares the same bytes, so a
  // handle opened under the old name goes on writing to the renamed file. An entry already under
  // the new name is replaced.
  Entry moved = it->second;
  files_.erase(it);
  files_[DosUpper(to)] = moved;
  return true;
}

bool MemoryEnv::Remove(std::string_view name) {
  return files_.erase(DosUpper(name)) != 0;
}

std::unique_ptr<FileLock> MemoryEnv::LockForWriting(std::string_view name) {
  const std::string key = DosUpper(name);
  if (locks_->count(key) != 0) return nullptr;
  (*locks_)[key] = true;
  return std::make_unique<MemoryLock>(locks_, key);
}

void MemoryEnv::SetFile(std::string_view name, std::string bytes) {
  files_[DosUpper(name)].data = std::make_shared<std::string>(std::move(bytes));
}

std::optional<std::string> MemoryEnv::FileBytes(std::string_view name) const {
  auto it = files_.find(DosUpper(name));
  if (it == files_.end()) return std::nullopt;
  return *it->second.data;
}

void MemoryEnv::SetReadOnly(std::string_view name, bool readOnly) {
  auto it = files_.find(DosUpper(name));
  if (it != files_.end()) it->second.readOnly = readOnly;
}

}  // namespace tq::table

namespace tq::table {

std::string TemporaryName(std::string_view name) {
  const size_t dot = name.rfind('.');
  std::string base(name.substr(0, dot));
  const std::string extension = dot == std::string_view::npos ? "" : std::string(name.substr(dot));
  // Cutting to 7 leaves room for the "$" in an eight-character base: "CUSTOMER.NDX" gives
  // "CUSTOME$.NDX", and "AB.NDX" gives "AB$.NDX". Long names that share their first 7 characters
  // and extension share one temporary name.
  if (base.size() > 7) base.resize(7);
  return base + "$" + extension;
}

}  // namespace tq::table
