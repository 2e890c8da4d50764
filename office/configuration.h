// The office's configuration: the eleven paths kept in "Tquill.CFG"
// (WordPerfect macro path, product path, user form paths 1 to 9), their
// defaults, the file's coding, and the working paths the rest of a run uses.
//
// File layout: 11 fields of 45 bytes, 495 bytes, no header. A shorter path ends
// with one NUL; the bytes after it carry no meaning and are written as NUL.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "office/working_paths.h"
#include "platform/files/file_system.h"

namespace tq {

inline constexpr size_t kPathFieldCount = 11;
inline constexpr size_t kPathFieldSize = 45;
inline constexpr size_t kConfigurationSize = kPathFieldCount * kPathFieldSize;
inline constexpr std::string_view kConfigurationFileName = "Tquill.CFG";

struct ConfigurationRecord {
  // paths[0] WordPerfect macro path, paths[1] product path, paths[2 + i] user
  // form path i + 1.
  std::array<PathText, kPathFieldCount> paths{};

  PathText& WpMacroPath() { return paths[0]; }
  PathText& ProductPath() { return paths[1]; }
  PathText& UserFormPath(int k) { return paths[1 + k]; }  // k = 1 to 9
  const PathText& UserFormPath(int k) const { return paths[1 + k]; }
};
static_assert(sizeof(ConfigurationRecord) == kConfigurationSize);

void SetDefaultPaths(ConfigurationRecord& record);

// The first min(size, 495) bytes of `bytes` replace as many leading bytes of
// the record; the rest keeps what it held.
void DecodeConfiguration(std::span<const uint8_t> bytes, ConfigurationRecord& record);
// The 495 bytes of the file, each field NUL-filled after its path.
std::array<uint8_t, kConfigurationSize> EncodeConfiguration(const ConfigurationRecord& record);

// Reads "Tquill.CFG" over the record; false when it cannot be opened for
// reading. A read-only file is read: an office that keeps its configuration
// from being changed still has it.
bool ReadConfigurationFile(FileSystem& files, ConfigurationRecord& record);
// Replaces "Tquill.CFG" by the record the safe way; a failure keeps the old
// file whole and says why.
[[nodiscard]] Status SaveConfigurationFile(FileSystem& files, const ConfigurationRecord& record);

void SetWorkingPaths(ConfigurationRecord& record, WorkingPaths& paths);

}  // namespace tq
