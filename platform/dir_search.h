// DOS directory search (find first / find next) on the host.
//
// The pattern's last component is matched against each entry name in the padded
// 8 + 3 form: '?' matches any character or the padding, '*' the rest of its
// field, so "*.*" matches every name and "*" only names without an extension.
// Entries with the directory, hidden or system attribute are skipped unless the
// mask asks for them; read-only and archive entries always match. A pattern
// that ends in '\' finds nothing. Host dot-files and names that are not valid
// 8.3 DOS names are not seen. The directory is read afresh for every search.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tq {

namespace attr {
inline constexpr uint8_t kReadOnly = 0x01;
inline constexpr uint8_t kHidden = 0x02;
inline constexpr uint8_t kSystem = 0x04;
inline constexpr uint8_t kVolume = 0x08;
inline constexpr uint8_t kDirectory = 0x10;
inline constexpr uint8_t kArchive = 0x20;
inline constexpr uint8_t kAll = 0x3F;
}  // namespace attr

struct DirEntry {
  std::string name;  // the DOS name, in capitals ("-CRT1.PF")
  std::filesystem::path host;
  uint8_t attributes = 0;
  uint16_t time = 0;  // DOS time word
  uint16_t date = 0;  // DOS date word
  uint32_t size = 0;
  int64_t modifiedNs = 0;  // the host's full-resolution modification time
};

// Whether a DOS name matches a DOS pattern (both without directory).
bool MatchesDosPattern(std::string_view name, std::string_view pattern);

// The first entry that matches, as DOS find-first returns it.
std::optional<DirEntry> FindFirst(std::string_view dosPattern, uint8_t attributeMask);
// Every matching entry, in the host directory's order.
std::vector<DirEntry> FindAll(std::string_view dosPattern, uint8_t attributeMask);
// Whether FindFirst would find an entry; cheaper, since none is made.
bool AnyEntry(std::string_view dosPattern, uint8_t attributeMask);

// DOS time and date words of a host time (local time; odd seconds are lost).
uint16_t DosTimeWord(int64_t unixSeconds);
uint16_t DosDateWord(int64_t unixSeconds);

}  // namespace tq
