#include "wpoutput/wpwriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files/dos_file.h"

namespace tq {

namespace {

// Writes reach the file when this much is buffered, and at the close; the
// generated files are small, so most of them take a single write.
constexpr size_t kFlushThreshold = 64 * 1024;

}  // namespace

// Every document begins with these bytes: the signature, the body offset (76),
// product 1, file type 0Ah, version 0.1, no encryption, then one index block of
// five entries (the header, packet 6 of 8 bytes at 66, packet 8 of 2 bytes at
// 74, two empty ones) and the data of the two packets.
const uint8_t kDocumentPrefix[kDocumentPrefixSize] = {
    0xFF, 0x57, 0x50, 0x43, 0x4C, 0x00, 0x00, 0x00, 0x01, 0x0A, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
    0xFB, 0xFF, 0x05, 0x00, 0x32, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00, 0x08, 0x00, 0x00, 0x00,
    0x42, 0x00, 0x00, 0x00, 0x08, 0x00, 0x02, 0x00, 0x00, 0x00, 0x4A, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x08, 0x00, 0x7C, 0x00, 0x78, 0x00, 0x00, 0x00, 0x00, 0x00};

// Every macro begins with these bytes: the signature, the body offset (57),
// product 1, file type 1, version 1.1, no encryption, an index block of four
// entries (the header, packet 1 of 1 byte at 56, two empty ones) and that byte.
const uint8_t kMacroPrefix[kMacroPrefixSize] = {
    0xFF, 0x57, 0x50, 0x43, 0x39, 0x00, 0x00, 0x00, 0x01, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00,
    0x00, 0xFB, 0xFF, 0x04, 0x00, 0x28, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00,
    0x00, 0x00, 0x38, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

std::string JoinName(std::span<const char> path, std::string_view fileName) {
  const void* nul = std::memchr(path.data(), '\0', path.size());
  const size_t length = nul == nullptr
                            ? path.size()
                            : static_cast<size_t>(static_cast<const char*>(nul) - path.data());
  std::string joined;
  joined.reserve(std::min(length + fileName.size(), kJoinedNameLimit));
  joined.append(path.data(), length);
  joined.append(fileName.substr(0, kJoinedNameLimit - std::min(length, kJoinedNameLimit)));
  if (joined.size() > kJoinedNameLimit) joined.resize(kJoinedNameLimit);
  return joined;
}

std::string FormatNumber(uint32_t value) {
  return std::to_string(value);
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    Abandon();
    file_ = std::move(other.file_);
    buffer_ = std::move(other.buffer_);
    position_ = other.position_;
    failed_ = other.failed_;
    closed_ = other.closed_;
    status_ = std::move(other.status_);
    other.buffer_.clear();
    other.position_ = 0;
    other.failed_ = false;
    other.closed_ = true;
    other.status_ = Status();
  }
  return *this;
}

void OutputFile::Bytes(const void* bytes, size_t count) {
  // After a short write nothing more is written; the file is never committed.
  if (file_ == nullptr || failed_ || count == 0) return;
  const uint8_t* in = static_cast<const uint8_t*>(bytes);
  buffer_.insert(buffer_.end(), in, in + count);
  if (buffer_.size() >= kFlushThreshold) Flush();
}

void OutputFile::Flush() {
  if (buffer_.empty()) return;
  if (file_ != nullptr && !failed_) {
    Status written = file_->Write(buffer_.data(), buffer_.size());
    if (written) {
      position_ += buffer_.size();
    } else {
      failed_ = true;
      status_ = std::move(written);
    }
  }
  buffer_.clear();
}

bool OutputFile::BackUp(size_t count) {
  Flush();
  if (file_ == nullptr || failed_ || position_ < count) return false;
  Status moved = file_->Seek(position_ - count);
  if (!moved) {
    failed_ = true;
    status_ = std::move(moved);
    return false;
  }
  position_ -= count;
  return true;
}

Status OutputFile::Close() {
  if (closed_) return status_;
  Flush();
  closed_ = true;
  if (file_ != nullptr) {
    // Commit repeats the first failed write, and otherwise renames.
    Status committed = file_->Commit();
    if (status_.ok()) status_ = std::move(committed);
    file_.reset();
  }
  if (!status_.ok()) failed_ = true;
  return status_;
}

std::unique_ptr<PendingFile> OutputFile::Release() {
  if (closed_) return nullptr;
  Flush();
  closed_ = true;
  if (file_ != nullptr && status_.ok()) {
    Status ended = file_->EndWriting();
    if (ended) return std::move(file_);
    status_ = std::move(ended);
  }
  file_.reset();
  if (!status_.ok()) failed_ = true;
  return nullptr;
}

Status OutputFile::Problem() const {
  return status_;
}

void OutputFile::Abandon() {
  buffer_.clear();
  file_.reset();  // the pending file drops its temporary
  closed_ = true;
}

OutputFile CreateOutputFile(FileSystem& files, std::string_view name) {
  Result<std::unique_ptr<PendingFile>> pending = files.Replace(name);
  if (!pending) return OutputFile(pending.status());
  return OutputFile(std::move(*pending));
}

namespace {

// The replacement of `name` started with a copy of it; a file that writes
// nothing when `name` cannot be read or is shorter than `least` bytes.
OutputFile ReplaceKeeping(FileSystem& files, std::string_view name, size_t least) {
  DosFile old = OpenDosFile(files, name, OpenMode::kRead);
  const std::optional<uint64_t> length = old.Length();
  if (!length || *length < least) return OutputFile(Status::Failure(name, ENOENT));
  OutputFile file = CreateOutputFile(files, name);
  if (!file.IsOpen()) return file;
  uint64_t left = *length;
  uint8_t buffer[16 * 1024];
  while (left > 0) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(left, sizeof buffer));
    const size_t got = old.Read(buffer, want);
    if (got != want) {
      file.Abandon();
      return OutputFile(Status::Failure(name, EIO));
    }
    file.Bytes(buffer, got);
    left -= got;
  }
  return file;
}

}  // namespace

OutputFile ReopenBeforeEnd(FileSystem& files, std::string_view name) {
  // A file too short to hold the two words it is meant to end with is not a
  // macro this program wrote; it is left alone and nothing is written.
  OutputFile file = ReplaceKeeping(files, name, 4);
  if (file.IsOpen() && !file.BackUp(4)) file.Abandon();
  return file;
}

OutputFile ReopenAtEnd(FileSystem& files, std::string_view name) {
  return ReplaceKeeping(files, name, 0);
}

void WriteMacroPrefix(OutputFile& file) {
  file.Bytes(kMacroPrefix, kMacroPrefixSize);
}

void WriteDocumentPrefix(OutputFile& file) {
  file.Bytes(kDocumentPrefix, kDocumentPrefixSize);
}

void WriteMacroWord(OutputFile& file, uint16_t word) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(word & 0xFF), static_cast<uint8_t>(word >> 8)};
  file.Bytes(bytes, 2);
}

void WriteMacroText(OutputFile& file, std::span<const char> text) {
  char words[256];
  size_t n = 0;
  for (char c : text) {
    if (c == '\0') break;
    words[n++] = c;
    words[n++] = '\0';
    if (n == sizeof words) {
      file.Bytes(words, n);
      n = 0;
    }
  }
  file.Bytes(words, n);
}

void WriteBytes(OutputFile& file, const void* bytes, size_t count) {
  file.Bytes(bytes, count);
}

Status CloseOutputFile(OutputFile& file) {
  return file.Close();
}

}  // namespace tq
