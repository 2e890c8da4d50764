/*
 * Keeps two pictures of one disk: files_ and directories_ as a program sees them now, and durable
 * twins holding each folder's entries as of its last sync. Both pictures point at the same
 * MemoryContent, which carries a file's current bytes with a log of its changes since its own last
 * sync, so names and data become durable separately. Names go through FullName before a map is
 * searched; handles, views and pending replacements then work on the shared content, which lives
 * as long as anything holds it. PowerCut goes back to the durable names if asked, rolls the
 * contents back, and makes the result the new durable state.
 */
#include "tests/support/memory_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

#include "platform/dos_text.h"
#include "platform/files/dos_pattern.h"

namespace tq {

// Each write or truncation since the last sync notes the bytes it changed,
// and what it changed them to.
struct MemoryContent {
  // The starting bytes count as synced, since both logs begin empty.
  explicit MemoryContent(std::string b = {}) : bytes(std::move(b)) {}

  // The old bytes must be noted before Put overwrites them. Both logs get one record per change,
  // so they stay in step.
  void Write(uint64_t offset, const void* data, size_t n) {
    NoteChange(offset, offset + n);
    redo.push_back({offset, std::string(static_cast<const char*>(data), n), false, 0});
    Put(offset, static_cast<const char*>(data), n);
  }
  void Resize(uint64_t size) {
    // The arguments cover the tail that a cut removes. Shrinking 10 bytes to 4 saves bytes 4 to 9
    // and the size 10; growing saves no bytes, only the old size.
    NoteChange(size, bytes.size());
    redo.push_back({0, {}, true, size});
    bytes.resize(size, '\0');
  }
  // Without the logs there is nothing to go back to, so the present bytes become the state that
  // LoseUnsynced returns to.
  void Synced() {
    undo.clear();
    redo.clear();
  }
  // Back to the bytes of the last sync, the latest change undone first.
  void LoseUnsynced() {
    // Newest first, because each record holds what stood there just before its own change, earlier
    // unsynced changes included.
    for (auto it = undo.rbegin(); it != undo.rend(); ++it) {
      // A later cut may have left the string shorter than the saved size, so it must grow before
      // the old bytes are copied in. The last resize then drops whatever the change had added.
      bytes.resize(std::max<uint64_t>(bytes.size(), it->size), '\0');
      std::memcpy(bytes.data() + it->offset, it->old.data(), it->old.size());
      bytes.resize(it->size);
    }
    undo.clear();
    redo.clear();
  }
  // The bytes of the last sync with some of the changes since: each page of
  // a write, and each change of the size, reached the disk or not, at
  // random, as a write-back in no particular order leaves them.
  void LoseSomeUnsynced(std::mt19937_64& random) {
    constexpr uint64_t kPage = 4096;
    // Taken out first, because LoseUnsynced clears redo.
    const std::vector<Redo> changes = std::move(redo);
    LoseUnsynced();
    for (const Redo& c : changes) {
      if (c.resize) {
        // One random draw per change of size and one per page piece, in order, so the same seed
        // and changes give the same survivors.
        if ((random() & 1) != 0) bytes.resize(c.size, '\0');
        continue;
      }
      const uint64_t end = c.offset + c.data.size();
      for (uint64_t at = c.offset; at < end;) {
        // Pieces end at page boundaries of the file, not of the write. A write of 5000 bytes at
        // 5000 splits into 5000 to 8192 and 8192 to 10000, and each is kept or lost on its own.
        const uint64_t pageEnd = std::min(end, (at / kPage + 1) * kPage);
        // Put rather than Write, so nothing is logged and the mixture counts as synced. If a lost
        // piece lies before a kept one past the old end, the gap reads as zeros.
        if ((random() & 1) != 0) Put(at, c.data.data() + (at - c.offset), pageEnd - at);
        at = pageEnd;
      }
    }
  }

  // One step back: the bytes that stood at `offset`, and the size of the whole file before the
  // change.
  struct Undo {
    uint64_t offset;
    std::string old;
    uint64_t size;
  };
  // One step forward: either `data` written at `offset`, or, when `resize` is set, only a change
  // to `size`.
  struct Redo {
    uint64_t offset;
    std::string data;
    bool resize;
    uint64_t size;
  };
  // What readers see now, unsynced changes included.
  std::string bytes;
  std::vector<Undo> undo;  // since the last sync
  std::vector<Redo> redo;  // the same changes, in order

 private:
  // Before bytes [offset, end) change or the size does: what stood there.
  void NoteChange(uint64_t offset, uint64_t end) {
    const uint64_t size = bytes.size();
    // A write may start past the end, where there are no old bytes. With 4 bytes present and a
    // write at 10, `from` is 4 and the saved string is empty; restoring the size alone undoes it.
    const uint64_t from = std::min(offset, size);
    undo.push_back({from, bytes.substr(from, std::min(end, size) - from), size});
  }
  void Put(uint64_t offset, const char* data, size_t n) {
    // Fills any gap between the old end and `offset` with zeros.
    if (bytes.size() < offset + n) bytes.resize(offset + n, '\0');
    std::memcpy(bytes.data() + offset, data, n);
  }
};

namespace {

using Content = MemoryContent;

// Offsets, counts and sizes above 4294967296 bytes fail with EFBIG; that number itself still
// passes.
constexpr uint64_t kLargest = uint64_t{1} << 32;

// An open handle. It shares the content and not the map entry, so it goes on working after its
// name is renamed, replaced or removed.
class MemoryFile : public File {
 public:
  MemoryFile(std::shared_ptr<Content> data, bool writable, std::string_view name)
      : data_(std::move(data)), writable_(writable), name_(name) {}
  Result<size_t> ReadAt(uint64_t offset, void* buffer, size_t n) override {
    const std::string& bytes = data_->bytes;
    // Reading at or past the end is not a failure but gives 0 bytes; a read across the end is cut
    // short.
    if (offset >= bytes.size()) return size_t{0};
    const size_t got = std::min<uint64_t>(n, bytes.size() - offset);
    std::memcpy(buffer, bytes.data() + offset, got);
    return got;
  }
  Status WriteAt(uint64_t offset, const void* buffer, size_t n) override {
    if (!writable_) return Status::Failure(name_, EBADF);
    // Each is bounded on its own before they are added, so offset + n stays within 2^33 and cannot
    // wrap.
    if (offset > kLargest || n > kLargest) return Status::Failure(name_, EFBIG);
    data_->Write(offset, buffer, n);
    return {};
  }
  // Acts on the shared content, so it also makes durable what other handles wrote. The file's name
  // is not covered: that needs a sync of its folder.
  Status Sync() override {
    data_->Synced();
    return {};
  }
  // Rolls back the content itself, so writes made through other handles since the last sync go
  // too.
  void LoseUnsyncedWrites() override { data_->LoseUnsynced(); }
  std::unique_ptr<FileView> View() override;
  std::optional<uint64_t> Size() override { return data_->bytes.size(); }
  Status Truncate(uint64_t size) override {
    if (!writable_) return Status::Failure(name_, EBADF);
    if (size > kLargest) return Status::Failure(name_, EFBIG);
    data_->Resize(size);
    return {};
  }

 private:
  std::shared_ptr<Content> data_;
  bool writable_;
  std::string name_;
};

// Keeps the bytes it shows alive; a write through another handle may move
// them, as the interface allows.
class MemoryView : public FileView {
 public:
  explicit MemoryView(std::shared_ptr<Content> data) : data_(std::move(data)) {}
  std::string_view bytes() const override { return data_->bytes; }

 private:
  std::shared_ptr<Content> data_;
};

std::unique_ptr<FileView> MemoryFile::View() {
  return std::make_unique<MemoryView>(data_);
}

// Gives its hold back when destroyed. It shares ownership of the table, so it may outlive the file
// system that made it.
class MemoryLock : public FileLock {
 public:
  MemoryLock(std::shared_ptr<std::map<std::string, int>> locks, std::string name)
      : locks_(std::move(locks)), name_(std::move(name)) {}
  ~MemoryLock() override {
    int& holders = (*locks_)[name_];
    // An exclusive hold, -1, goes to 0, and a shared count of 3 goes to 2. At 0 the name is
    // dropped, which Lock reads as free.
    holders = holders > 0 ? holders - 1 : 0;
    if (holders == 0) locks_->erase(name_);
  }

 private:
  std::shared_ptr<std::map<std::string, int>> locks_;
  std::string name_;
};

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// "C:\\A\\B" -> "C:\\A"; "C:\\A" -> "C:"
std::string ParentOf(const std::string& full) {
  const size_t cut = full.rfind('\\');
  return cut == std::string::npos ? std::string() : full.substr(0, cut);
}

// Temporaries are dot-names, as on the host: no directory search shows them.
bool IsTemporary(const std::string& full) {
  const size_t cut = full.rfind('\\');
  return cut != std::string::npos && cut + 1 < full.size() && full[cut + 1] == '.';
}

// Whether `full` stands directly in `folder`.
bool DirectlyIn(const std::string& full, const std::string& folder) {
  // The backslash right after the folder keeps "C:\\AB\\X" out of "C:\\A", and the search for
  // another one keeps out "C:\\A\\B\\X".
  return full.size() > folder.size() + 1 && full.compare(0, folder.size(), folder) == 0 &&
         full[folder.size()] == '\\' && full.find('\\', folder.size() + 1) == std::string::npos;
}

}  // namespace

// A replacement written to a temporary of its own in the folder, so that a
// cut at any of its steps leaves what a disk would.
class MemoryFileSystem::Pending : public PendingFile {
 public:
  // The entry for `temporary` must already stand in files_ with its content, as Replace arranges,
  // because data_ is taken from it. files_ is a reference, so the file system must outlive this
  // object.
  Pending(MemoryFileSystem& files, std::string full, std::string temporary, std::string dosName)
      : files_(files),
        full_(std::move(full)),
        temporary_(std::move(temporary)),
        dosName_(std::move(dosName)),
        data_(files_.files_[temporary_].data) {}
  ~Pending() override {
    // A replacement given up before its rename leaves no temporary. After a rename temporary_ is
    // empty, and a target in use sets keepTemporary_ so that the new bytes are not lost.
    if (!temporary_.empty() && !keepTemporary_) files_.files_.erase(temporary_);
  }
  Pending(const Pending&) = delete;
  Pending& operator=(const Pending&) = delete;

  Status Write(const void* bytes, size_t n) override {
    if (!status_) return status_;
    // Writing after EndWriting or SyncData is stored as a failure too, so a later Rename refuses.
    if (ended_) return status_ = Status::Failure(dosName_, EBADF);
    if (position_ + n > kLargest) return status_ = Status::Failure(dosName_, EFBIG);
    data_->Write(position_, bytes, n);
    position_ += n;
    return {};
  }
  Status Seek(uint64_t offset) override {
    if (!status_) return status_;
    // Seeking stops at the present end, so a write never leaves a gap.
    if (offset > data_->bytes.size()) return status_ = Status::Failure(dosName_, EINVAL);
    position_ = offset;
    return {};
  }
  Status EndWriting() override {
    ended_ = true;
    return status_;
  }
  Status SyncData() override {
    ended_ = true;
    if (status_) data_->Synced();
    return status_;
  }
  Status Rename() override {
    if (!status_) return status_;
    if (temporary_.empty()) return Status::Failure(dosName_, EBADF);
    // The bytes are made durable before the name moves. Otherwise a cut that keeps names would
    // leave the target's name on an empty file.
    if (Status synced = SyncData(); !synced) return synced;
    auto target = files_.files_.find(full_);
    // Looked at again although Replace did so, because SetReadOnly may have been called in
    // between.
    if (target != files_.files_.end() && target->second.readOnly)
      return status_ = Status::Failure(dosName_, EACCES);
    if (files_.inUse_.count(full_) != 0) {
      keepTemporary_ = true;
      return status_ = InUseOrFailure(dosName_, EACCES);
    }
    // Only the current names change. Until SyncFolder runs, a strict cut brings back the target's
    // old entry with its old content.
    static_cast<void>(files_.RenameNoSync(temporary_, full_));  // both are there
    files_.Touch(files_.files_[full_]);
    // Marks the rename as done: the destructor has nothing to erase, SyncFolder is allowed, and a
    // second Rename fails with EBADF.
    temporary_.clear();
    return {};
  }
  Status SyncFolder() override {
    if (!status_) return status_;
    // The folder can be synced only after the rename.
    if (!temporary_.empty()) return Status::Failure(dosName_, EBADF);
    files_.SyncFolder(ParentOf(full_));
    return {};
  }
  std::string Folder() const override { return ParentOf(full_); }
  const std::string& Name() const override { return dosName_; }

 private:
  MemoryFileSystem& files_;
  std::string full_;
  std::string temporary_;  // until renamed
  std::string dosName_;
  std::shared_ptr<Content> data_;
  uint64_t position_ = 0;
  bool ended_ = false;
  bool keepTemporary_ = false;
  // The first failure stored here stays, and the later steps return it without doing their work.
  // The EBADF answers for steps out of order in Rename and SyncFolder are not stored.
  Status status_;
};

MemoryFileSystem::MemoryFileSystem(std::string currentDirectory) {
  // FullName reads the drive from current_, so a root must stand there before the given directory
  // can be resolved.
  current_ = "C:\\";
  current_ = FullName(currentDirectory).value_or("C:");
  AddDirectory(current_);
}

// Works on the text alone and does not ask whether the name exists. In "C:\\TQUILL",
// "..\\data/x.dbf" becomes "C:\\DATA\\X.DBF". A root comes out as "C:" without a backslash, which
// is why other methods compare the size with 2.
std::optional<std::string> MemoryFileSystem::FullName(std::string_view dosName) const {
  if (dosName.empty() || dosName.find('\0') != std::string_view::npos) return std::nullopt;
  std::vector<std::string> parts;
  std::string drive;
  std::string_view rest = dosName;
  if (rest.size() >= 2 && rest[1] == ':') {
    drive = std::string(1, DosUpper(rest[0])) + ":";
    rest.remove_prefix(2);
  } else {
    drive = current_.substr(0, 2);
    // Only a name with neither a drive nor a leading separator starts from the current directory.
    // One with a drive starts at that drive's root.
    if (rest.empty() || !IsSeparator(rest.front())) {
      // Skips the drive, the colon and the backslash.
      size_t i = 3;
      while (i < current_.size()) {
        const size_t j = std::min(current_.find('\\', i), current_.size());
        if (j > i) parts.push_back(current_.substr(i, j - i));
        i = j + 1;
      }
    }
  }
  size_t i = 0;
  while (i <= rest.size()) {
    size_t j = i;
    while (j < rest.size() && !IsSeparator(rest[j])) ++j;
    const std::string_view part = rest.substr(i, j - i);
    i = j + 1;
    // Doubled and trailing separators give empty parts, which are dropped.
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // At the root ".." has no effect.
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(DosUpper(part));
  }
  std::string full = drive;
  for (const std::string& p : parts) full += "\\" + p;
  return full;
}

bool MemoryFileSystem::DirectoryExists(const std::string& full) const {
  if (full.size() == 2) return true;  // a drive's root
  if (directories_.count(full) != 0) return true;
  // With the backslash in the prefix, a file in "C:\\AB" does not make "C:\\A" exist. Names are
  // sorted, so the first one not below the prefix settles the question.
  const std::string prefix = full + "\\";
  auto it = files_.lower_bound(prefix);
  return it != files_.end() && it->first.compare(0, prefix.size(), prefix) == 0;
}

void MemoryFileSystem::AddDirectory(std::string_view dosName) {
  if (std::optional<std::string> full = FullName(dosName)) {
    // Adds each folder above as well, since a strict cut keeps a name only if all its parents are
    // durable.
    for (std::string d = *full; d.size() > 2; d = ParentOf(d)) {
      directories_.insert(d);
      durableDirectories_.insert(d);  // set up on disk already
    }
  }
}

Result<std::unique_ptr<File>> MemoryFileSystem::Open(std::string_view dosName, OpenMode mode) {
  const std::optional<std::string> full = FullName(dosName);
  if (!full) return Status::Failure(dosName, EINVAL);
  auto it = files_.find(*full);
  if (it == files_.end()) {
    return Status::Failure(dosName, DirectoryExists(*full) ? EISDIR : ENOENT);
  }
  if (mode == OpenMode::kReadWrite && it->second.readOnly) return Status::Failure(dosName, EACCES);
  return std::unique_ptr<File>(
      std::make_unique<MemoryFile>(it->second.data, mode == OpenMode::kReadWrite, dosName));
}

Result<std::unique_ptr<File>> MemoryFileSystem::Create(std::string_view dosName) {
  const std::optional<std::string> full = FullName(dosName);
  if (!full) return Status::Failure(dosName, EINVAL);
  if (!DirectoryExists(ParentOf(*full))) return Status::Failure(dosName, ENOENT);
  if (directories_.count(*full) != 0) return Status::Failure(dosName, EISDIR);
  // This makes an entry when there is none, so the checks that can refuse a new name come first. A
  // fresh entry has no content and is not read-only.
  Entry& entry = files_[*full];
  if (entry.readOnly) return Status::Failure(dosName, EACCES);
  if (entry.data) {
    // The same file cut short, as O_TRUNC does: its old bytes come back at
    // a cut only if nothing was synced since.
    entry.data->Resize(0);
  } else {
    entry.data = std::make_shared<Content>();
  }
  Touch(entry);
  return std::unique_ptr<File>(std::make_unique<MemoryFile>(entry.data, true, dosName));
}

Result<std::unique_ptr<PendingFile>> MemoryFileSystem::Replace(std::string_view dosName) {
  const std::optional<std::string> full = FullName(dosName);
  if (!full) return Status::Failure(dosName, EINVAL);
  if (!DirectoryExists(ParentOf(*full))) return Status::Failure(dosName, ENOENT);
  if (directories_.count(*full) != 0) return Status::Failure(dosName, EISDIR);
  auto it = files_.find(*full);
  if (it != files_.end() && it->second.readOnly) return Status::Failure(dosName, EACCES);
  const std::string folder = ParentOf(*full);
  // Must come before the new temporary is made. Temporaries of replacements still under way are
  // not in leftBehind_ and stay.
  RemoveLeftBehind(folder);
  // The first replacement of "C:\\TQUILL\\COURTS.DBF" writes "C:\\TQUILL\\.COURTS.DBF.TQ1". The
  // number goes up with each one and survives a cut, so two replacements of one file do not share
  // a temporary.
  const std::string temporary =
      folder + "\\." + full->substr(folder.size() + 1) + ".TQ" + std::to_string(++temporaries_);
  Entry& made = files_[temporary];
  made.data = std::make_shared<Content>();
  Touch(made);
  return std::unique_ptr<PendingFile>(
      std::make_unique<Pending>(*this, *full, temporary, std::string(dosName)));
}

Result<std::vector<DirEntry>> MemoryFileSystem::Find(std::string_view dosPattern,
                                                     uint8_t attributeMask, bool firstOnly) {
  std::vector<DirEntry> found;
  // An empty pattern or one ending in a separator finds nothing, which is success with an empty
  // list.
  if (dosPattern.empty() || IsSeparator(dosPattern.back())) return found;
  const SplitPattern split = Split(dosPattern);
  const std::optional<std::string> dir =
      FullName(split.directory.empty() ? std::string_view(".") : split.directory);
  if (!dir) return Status::Failure(dosPattern, EINVAL);
  if (!DirectoryExists(*dir)) return Status::Failure(dosPattern, ENOENT);
  PaddedName want{};
  if (!PaddedForm(split.name, true, want)) return found;
  auto consider = [&](const std::string& name, bool isDirectory, const Entry* e) {
    PaddedName have{};
    if (!PaddedForm(name, false, have) || !PaddedMatch(have, want)) return;
    // The mask decides only about directories; read-only files are listed whatever it says.
    if (isDirectory && (attributeMask & attr::kDirectory) == 0) return;
    DirEntry entry;
    entry.name = name;
    entry.attributes = isDirectory ? attr::kDirectory : attr::kArchive;
    if (e != nullptr) {
      if (e->readOnly) entry.attributes |= attr::kReadOnly;
      // A file of exactly 2^32 bytes is allowed but does not fit in 32 bits, so the size stops at
      // 0xFFFFFFFF.
      entry.size = static_cast<uint32_t>(std::min<size_t>(e->data->bytes.size(), 0xFFFFFFFFu));
      entry.modifiedNs = e->modifiedNs;
    }
    found.push_back(std::move(entry));
  };
  // "." and ".." stand in every directory but a drive's root, as in DOS.
  if (dir->size() > 2) {
    for (const char* dots : {".", ".."}) {
      consider(dots, true, nullptr);
      if (firstOnly && !found.empty()) return found;
    }
  }
  const std::string prefix = *dir + "\\";
  // A folder may be known from directories_, from a file below it, or from both. The set reports
  // it once, after the files.
  std::set<std::string> subdirectories;
  for (auto it = files_.lower_bound(prefix);
       it != files_.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
    const std::string rest = it->first.substr(prefix.size());
    const size_t cut = rest.find('\\');
    if (cut != std::string::npos) {
      subdirectories.insert(rest.substr(0, cut));
      continue;
    }
    if (IsTemporary(it->first)) continue;
    consider(rest, false, &it->second);
    if (firstOnly && !found.empty()) return found;
  }
  for (const std::string& d : directories_)
    if (d.size() > prefix.size() && d.compare(0, prefix.size(), prefix) == 0 &&
        d.find('\\', prefix.size()) == std::string::npos)
      subdirectories.insert(d.substr(prefix.size()));
  for (const std::string& d : subdirectories) {
    consider(d, true, nullptr);
    if (firstOnly && !found.empty()) return found;
  }
  return found;
}

Status MemoryFileSystem::Rename(std::string_view from, std::string_view to) {
  if (Status renamed = RenameNoSync(from, to); !renamed) return renamed;
  // Syncs only the folder of `to`. After a move between folders a strict cut still shows the old
  // name until its own folder is synced.
  return SyncDirectory(to);
}

Status MemoryFileSystem::RenameNoSync(std::string_view from, std::string_view to) {
  const std::optional<std::string> source = FullName(from);
  const std::optional<std::string> target = FullName(to);
  if (!source || !target) return Status::Failure(from, EINVAL);
  auto it = files_.find(*source);
  if (it == files_.end()) return Status::Failure(from, ENOENT);
  if (!DirectoryExists(ParentOf(*target))) return Status::Failure(to, ENOENT);
  // Copied before the erase destroys it, which also makes renaming a file to its own name
  // harmless. Content, read-only flag and time move along.
  Entry moved = it->second;
  files_.erase(it);
  files_[*target] = moved;
  return {};
}

Status MemoryFileSystem::SyncDirectory(std::string_view dosName) {
  const std::optional<std::string> full = FullName(dosName);
  if (!full) return Status::Failure(dosName, EINVAL);
  // Syncs the folder that holds `dosName`, not the directory it names: for "C:\\A\\B" that is
  // "C:\\A".
  SyncFolder(ParentOf(*full));
  return {};
}

// Takes over names, not bytes: the copied entries point at the same content, whose unsynced
// changes can still be lost.
void MemoryFileSystem::SyncFolder(const std::string& folder) {
  const std::string prefix = folder + "\\";
  // The old entries go first, because that is how removed names vanish and because insert does not
  // overwrite an entry already there. Entries deeper down belong to their own folder's sync and
  // stay.
  for (auto it = durableFiles_.lower_bound(prefix);
       it != durableFiles_.end() && it->first.compare(0, prefix.size(), prefix) == 0;)
    it = DirectlyIn(it->first, folder) ? durableFiles_.erase(it) : std::next(it);
  for (auto it = files_.lower_bound(prefix);
       it != files_.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it)
    if (DirectlyIn(it->first, folder)) durableFiles_.insert(*it);
  for (auto it = durableDirectories_.lower_bound(prefix);
       it != durableDirectories_.end() && it->compare(0, prefix.size(), prefix) == 0;)
    it = DirectlyIn(*it, folder) ? durableDirectories_.erase(it) : std::next(it);
  for (auto it = directories_.lower_bound(prefix);
       it != directories_.end() && it->compare(0, prefix.size(), prefix) == 0; ++it)
    if (DirectlyIn(*it, folder)) durableDirectories_.insert(*it);
}

// Locks, in-use marks and counters are left as they were.
void MemoryFileSystem::PowerCut(CutMode mode, uint64_t seed) {
  if (mode == CutMode::kStrict) {
    // A name stands only where every folder above it is on disk too.
    auto reachable = [&](const std::string& full) {
      // A file synced in "C:\\A\\B" is lost if either "C:\\A\\B" or "C:\\A" is not durable; the
      // drive's root needs no entry.
      for (std::string d = ParentOf(full); d.size() > 2; d = ParentOf(d))
        if (durableDirectories_.count(d) == 0) return false;
      return true;
    };
    files_.clear();
    for (const auto& [name, entry] : durableFiles_)
      if (reachable(name)) files_.insert({name, entry});
    directories_.clear();
    for (const std::string& d : durableDirectories_)
      if (reachable(d)) directories_.insert(d);
  }
  // One generator serves all files, visited in name order, so a seed repeats the whole cut.
  std::mt19937_64 random(seed);
  for (auto& [name, entry] : files_) {
    if (mode == CutMode::kOutOfOrder) {
      entry.data->LoseSomeUnsynced(random);
    } else {
      entry.data->LoseUnsynced();
    }
  }
  // A second cut straight after this one changes nothing, as the logs are empty and both pictures
  // agree.
  durableFiles_ = files_;
  durableDirectories_ = directories_;
  leftBehind_.clear();
  for (const auto& [name, entry] : files_)
    if (IsTemporary(name)) leftBehind_.insert(name);
}

// Erases only current names; the durable ones go at the folder's next sync, so a strict cut before
// that brings them back.
void MemoryFileSystem::RemoveLeftBehind(const std::string& folder) {
  for (auto it = leftBehind_.begin(); it != leftBehind_.end();) {
    if (DirectlyIn(*it, folder)) {
      files_.erase(*it);
      it = leftBehind_.erase(it);
    } else {
      ++it;
    }
  }
}

// Read only by the rename of a replacement, and the file need not exist.
void MemoryFileSystem::SetInUse(std::string_view dosName, bool inUse) {
  const std::optional<std::string> full = FullName(dosName);
  if (!full) return;
  if (inUse) {
    inUse_.insert(*full);
  } else {
    inUse_.erase(*full);
  }
}

Status MemoryFileSystem::MakeDirectory(std::string_view dosName) {
  const std::optional<std::string> full = FullName(dosName);
  if (!full || full->size() <= 2) return Status::Failure(dosName, EINVAL);
  if (files_.count(*full) != 0) return Status::Failure(dosName, EEXIST);
  if (!DirectoryExists(ParentOf(*full))) return Status::Failure(dosName, ENOENT);
  // Unlike AddDirectory this is not durable yet: a strict cut loses the directory until its parent
  // is synced. Making one already in the set succeeds.
  directories_.insert(*full);
  return {};
}

Status MemoryFileSystem::Remove(std::string_view dosName) {
  const std::optional<std::string> full = FullName(dosName);
  // Removes files only; a directory's name gives ENOENT. Open handles keep the content, and a
  // strict cut brings the name back until its folder is synced.
  if (!full || files_.erase(*full) == 0) return Status::Failure(dosName, ENOENT);
  return {};
}

// Answers at once with EBUSY instead of waiting. With two sharing, a third shared lock makes the
// count 3 while an exclusive one is refused. The name need not be a file's.
Result<std::unique_ptr<FileLock>> MemoryFileSystem::Lock(std::string_view dosName, LockKind kind) {
  const std::optional<std::string> full = FullName(dosName);
  if (!full) return Status::Failure(dosName, EINVAL);
  const auto it = locks_->find(*full);
  const int holders = it == locks_->end() ? 0 : it->second;
  if (kind == LockKind::kExclusive ? holders != 0 : holders < 0)
    return Status::Failure(dosName, EBUSY);
  (*locks_)[*full] = kind == LockKind::kExclusive ? -1 : holders + 1;
  return std::unique_ptr<FileLock>(std::make_unique<MemoryLock>(locks_, *full));
}

void MemoryFileSystem::SetFile(std::string_view dosName, std::string bytes) {
  const std::optional<std::string> full = FullName(dosName);
  if (!full) return;
  AddDirectory(ParentOf(*full));
  Entry& e = files_[*full];
  // New content instead of a change to the old one, so handles already open keep what they had.
  e.data = std::make_shared<Content>(std::move(bytes));  // on disk already
  Touch(e);
  // Copied last, so that the durable entry has the new content and time as well.
  durableFiles_[*full] = e;
}

std::optional<std::string> MemoryFileSystem::FileBytes(std::string_view dosName) const {
  const std::optional<std::string> full = FullName(dosName);
  if (!full) return std::nullopt;
  auto it = files_.find(*full);
  if (it == files_.end()) return std::nullopt;
  return it->second.data->bytes;
}

void MemoryFileSystem::SetReadOnly(std::string_view dosName, bool readOnly) {
  const std::optional<std::string> full = FullName(dosName);
  if (!full) return;
  auto it = files_.find(*full);
  if (it != files_.end()) it->second.readOnly = readOnly;
  // The flag is set in both pictures and so survives a strict cut. Handles already open for
  // writing are not affected.
  auto durable = durableFiles_.find(*full);
  if (durable != durableFiles_.end()) durable->second.readOnly = readOnly;
}

std::vector<std::string> MemoryFileSystem::FileNames() const {
  std::vector<std::string> names;
  for (const auto& [name, entry] : files_) names.push_back(name);
  return names;
}

}  // namespace tq
