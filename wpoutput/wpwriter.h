// The WordPerfect 5.1 file writer: the two fixed file prefixes, macro words and
// macro text, raw document bytes, and the output file through which every
// generated file is written. Writes go to a buffer and reach the file in few
// system calls. A file that could not be created or reopened writes nothing;
// that failure is silent for the callers, as the generated files require, but
// it is visible here (IsOpen, Failed) and never taken for success.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_file.h"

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
  OutputFile(OutputFile&&) = default;
  // Flushes and closes what this object held before taking the other's file.
  OutputFile& operator=(OutputFile&& other) noexcept;
  ~OutputFile() { Close(); }

  bool IsOpen() const { return file_.IsOpen(); }
  // Some write did not reach the file (disk full, I/O error).
  bool Failed() const { return failed_; }

  void Bytes(const void* bytes, size_t count);
  void Bytes(std::string_view bytes) { Bytes(bytes.data(), bytes.size()); }
  void Flush();
  void Close();
  // Flushes, then places the next write `count` bytes before the end of what
  // was written, so that it replaces those bytes. False (and nothing moved)
  // when fewer were written or the file failed.
  bool BackUp(size_t count);

 private:
  friend OutputFile CreateOutputFile(std::string_view name);
  friend OutputFile ReopenBeforeEnd(std::string_view name);
  friend OutputFile ReopenAtEnd(std::string_view name);
  OutputFile(DosFile file, uint64_t position) : file_(std::move(file)), position_(position) {}

  DosFile file_;
  std::vector<uint8_t> buffer_;
  uint64_t position_ = 0;  // where the file stands after the flushed bytes
  bool failed_ = false;
};

// Creates or truncates the file; an unusable name gives a file that writes nothing.
OutputFile CreateOutputFile(std::string_view name);
// Opens an existing macro without creating it, positioned at its length - 4 so
// that the next writes replace its last two words.
OutputFile ReopenBeforeEnd(std::string_view name);
// Opens an existing file without creating it, positioned at its end.
OutputFile ReopenAtEnd(std::string_view name);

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
void CloseOutputFile(OutputFile& file);

}  // namespace tq
