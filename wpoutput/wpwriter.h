// The WordPerfect 5.1 file writer: the two fixed file prefixes, macro words and
// macro text, raw document bytes, and the output file through which every
// generated file is written. Writes go to a buffer and reach the file in few
// system calls. Every file is written the safe way (FileSystem::Replace):
// under a temporary name, synced and renamed over the old file when it is
// closed, so a failure anywhere leaves the old file as it was. Only Close
// publishes: a file destroyed or moved over unclosed is abandoned. A file
// that could not be created writes nothing; its failure, and any later one,
// comes back from the close as a Status and is never taken for success.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_system.h"
#include "platform/status.h"

namespace tq {

inline constexpr size_t kDocumentPrefixSize = 76;
inline constexpr size_t kMacroPrefixSize = 57;
extern const uint8_t kDocumentPrefix[kDocumentPrefixSize];
extern const uint8_t kMacroPrefix[kMacroPrefixSize];

// Macro words the generated macros use.
namespace word {
inline constexpr uint16_t kMacroEnd = 0x0000;
inline constexpr uint16_t kLineBreak = 0x000A;
inline constexpr uint16_t kTilde = 0x007E;
inline constexpr uint16_t kQuote = 0x0022;
inline constexpr uint16_t kEquals = 0x003D;
inline constexpr uint16_t kAssign = 0xFC01;
inline constexpr uint16_t kChain = 0xFC09;
inline constexpr uint16_t kCommandFC0C = 0xFC0C;
inline constexpr uint16_t kEndIf = 0xFC10;
inline constexpr uint16_t kIf = 0xFC15;
inline constexpr uint16_t kNest = 0xFC18;
inline constexpr uint16_t kMenuText = 0xFC1F;
inline constexpr uint16_t kReturn = 0xFC22;
inline constexpr uint16_t kVariable = 0xFC34;
inline constexpr uint16_t kVariable9 = 0xFF09;
inline constexpr uint16_t kDisplayPosition = 0x8010;
inline constexpr uint16_t kDisplayCode11 = 0x8011;
inline constexpr uint16_t kDisplayCode16 = 0x8016;
inline constexpr uint16_t kKey804C = 0x804C;
inline constexpr uint16_t kKeyEnter = 0x800A;
}  // namespace word

// A name joined from a configured path and a file name has room for 65
// characters and is cut there.
inline constexpr size_t kJoinedNameLimit = 65;
std::string JoinName(std::span<const char> path, std::string_view fileName);

// Unsigned decimal without leading zeros, blanks or sign.
std::string FormatNumber(uint32_t value);

class OutputFile {
 public:
  OutputFile() = default;
  // A file that writes nothing and reports `failure` when closed.
  explicit OutputFile(Status failure) : failed_(true), status_(std::move(failure)) {}
  OutputFile(OutputFile&&) = default;
  // Abandons what this object held before taking the other's file.
  OutputFile& operator=(OutputFile&& other) noexcept;
  // Unclosed, the file is abandoned: an early return leaves the old file.
  ~OutputFile() { Abandon(); }

  bool IsOpen() const { return file_ != nullptr; }
  // Some write did not reach the file (disk full, I/O error).
  bool Failed() const { return failed_; }

  void Bytes(const void* bytes, size_t count);
  void Bytes(std::string_view bytes) { Bytes(bytes.data(), bytes.size()); }
  void Flush();
  // Flushes, syncs and renames the file over the old one, durably; the first
  // failure of the file's creation, writes, sync, rename or the folder's
  // sync, or success. Once closed, a file answers every later Close with the
  // same status.
  [[nodiscard]] Status Close();
  // Flushes and ends the writing, and hands the file over to be published
  // with others (CommitTogether); nullptr, with the failure in Problem(),
  // when the file failed.
  std::unique_ptr<PendingFile> Release();
  // Drops what was written; the old file stays.
  void Abandon();
  // The first failure so far (of the creation or a write that was flushed).
  Status Problem() const;
  // Flushes, then places the next write `count` bytes before the end of what
  // was written, so that it replaces those bytes. False (and nothing moved)
  // when fewer were written or the file failed.
  bool BackUp(size_t count);

 private:
  friend OutputFile CreateOutputFile(FileSystem& files, std::string_view name);
  explicit OutputFile(std::unique_ptr<PendingFile> file) : file_(std::move(file)) {}

  std::unique_ptr<PendingFile> file_;
  std::vector<uint8_t> buffer_;
  uint64_t position_ = 0;  // where the file stands after the flushed bytes
  bool failed_ = false;
  bool closed_ = false;
  Status status_;
};

// Starts the file that will replace `name`; an unusable name (or one that is
// a directory or read-only) gives a file that writes nothing.
OutputFile CreateOutputFile(FileSystem& files, std::string_view name);
// Starts the replacement of an existing macro with its bytes but the last
// four, so that the next writes replace its last two words. Nothing is
// written when the macro is missing or shorter.
OutputFile ReopenBeforeEnd(FileSystem& files, std::string_view name);
// Starts the replacement of an existing file with all its bytes, so that the
// next writes follow them. Nothing is written when the file is missing.
OutputFile ReopenAtEnd(FileSystem& files, std::string_view name);

void WriteMacroPrefix(OutputFile& file);
void WriteDocumentPrefix(OutputFile& file);
void WriteMacroWord(OutputFile& file, uint16_t word);
// Each character up to the first NUL (or the whole span) as one word.
void WriteMacroText(OutputFile& file, std::span<const char> text);
inline void WriteMacroText(OutputFile& file, std::string_view text) {
  WriteMacroText(file, std::span<const char>(text.data(), text.size()));
}
// A string literal or a character array: up to its first NUL, or all of it.
template <size_t N>
void WriteMacroText(OutputFile& file, const char (&text)[N]) {
  WriteMacroText(file, std::span<const char>(text, N));
}
void WriteBytes(OutputFile& file, const void* bytes, size_t count);
inline void WriteBytes(OutputFile& file, std::string_view bytes) {
  WriteBytes(file, bytes.data(), bytes.size());
}
[[nodiscard]] Status CloseOutputFile(OutputFile& file);

}  // namespace tq
