// A directory entry as DOS find first / find next reports it.
#pragma once

#include <cstdint>
#include <string>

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
  uint8_t attributes = 0;
  uint16_t time = 0;  // DOS time word
  uint16_t date = 0;  // DOS date word
  uint32_t size = 0;
  int64_t modifiedNs = 0;  // the full-resolution modification time
};

}  // namespace tq
