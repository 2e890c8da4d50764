// The byte coding of the table files: dBASE III headers and NDX pages store
// their counts and page numbers little-endian, whatever the host's order.
// These are the only helpers that read or write them.
#pragma once

#include <cstdint>

namespace tq::table {

inline uint32_t GetU16(const uint8_t* p) {
  return p[0] | (uint32_t{p[1]} << 8);
}

inline uint32_t GetU32(const uint8_t* p) {
  return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

inline void PutU16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

inline void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
}

// The same on text buffers (a header built in a std::string).
inline void PutU16(char* p, uint32_t v) {
  PutU16(reinterpret_cast<uint8_t*>(p), v);
}

inline void PutU32(char* p, uint32_t v) {
  PutU32(reinterpret_cast<uint8_t*>(p), v);
}

}  // namespace tq::table
