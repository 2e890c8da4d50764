/*
 * Converts the configuration between fixed-width file fields and the record in memory. Reading
 * lays the file's bytes over what the record already holds, so SetDefaultPaths must come first if
 * a missing or short file is to leave defaults. SetWorkingPaths copies three paths out, so later
 * changes to the record reach them only through another call.
 */
#include "office/configuration.h"

#include <algorithm>
#include <cstring>

#include "platform/files/dos_file.h"

namespace tq {

namespace {

void SetText(PathText& path, std::string_view value) {
  path.fill('\0');
  // At most 44 characters are copied, so the last byte stays NUL and a longer value is cut.
  std::copy_n(value.begin(), std::min(value.size(), path.size() - 1), path.begin());
}

}  // namespace

void SetDefaultPaths(ConfigurationRecord& record) {
  for (PathText& path : record.paths) path.fill('\0');
  SetText(record.WpMacroPath(), "C:\\TQUILL\\");
  SetText(record.ProductPath(), "C:\\TQUILL\\");
  SetText(record.UserFormPath(1), "C:\\FORMS\\");
}

void DecodeConfiguration(std::span<const uint8_t> bytes, ConfigurationRecord& record) {
  const size_t n = std::min(bytes.size(), kConfigurationSize);
  for (size_t i = 0; i < n; ++i) {
    // Byte 100 goes to paths[2][10], since 100 = 2 * 45 + 10.
    record.paths[i / kPathFieldSize][i % kPathFieldSize] = static_cast<char>(bytes[i]);
  }
}

std::array<uint8_t, kConfigurationSize> EncodeConfiguration(const ConfigurationRecord& record) {
  std::array<uint8_t, kConfigurationSize> bytes{};
  for (size_t k = 0; k < kPathFieldCount; ++k) {
    const PathText& path = record.paths[k];
    // Only the text before the NUL is copied, so leftovers behind it stay out of the file; a path
    // of 45 characters fills its field without a NUL.
    const size_t length = PathView(path).size();
    std::memcpy(bytes.data() + k * kPathFieldSize, path.data(), length);
  }
  return bytes;
}

bool ReadConfigurationFile(FileSystem& files, ConfigurationRecord& record) {
  DosFile file = OpenDosFile(files, kConfigurationFileName, OpenMode::kRead);
  if (!file.IsOpen()) return false;
  std::array<uint8_t, kConfigurationSize> bytes{};
  size_t total = 0;
  while (total < bytes.size()) {
    // A read may return fewer bytes than asked for, so reading goes on until the buffer is full or
    // nothing comes.
    const size_t got = file.Read(bytes.data() + total, bytes.size() - total);
    if (got == 0) break;
    total += got;
  }
  DecodeConfiguration(std::span<const uint8_t>(bytes.data(), total), record);
  return true;
}

Status SaveConfigurationFile(FileSystem& files, const ConfigurationRecord& record) {
  // Written the safe way, so that a failure keeps the old file whole.
  Result<std::unique_ptr<PendingFile>> file = files.Replace(kConfigurationFileName);
  if (!file) return file.status();
  const auto bytes = EncodeConfiguration(record);
  if (Status written = (*file)->Write(bytes.data(), bytes.size()); !written) return written;
  return (*file)->Commit();
}

void SetWorkingPaths(ConfigurationRecord& record, WorkingPaths& paths) {
  paths.wpMacroPath = record.WpMacroPath();
  paths.currentFormPath = record.UserFormPath(1);
  paths.productPath = record.ProductPath();
}

}  // namespace tq
