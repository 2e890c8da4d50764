// Index keys from a key expression: one field, or character fields joined
// with "+" ("sig_type + smenu_desc"), names in any case.
//
// A character key is the fields' bytes as stored (blank-padded), one after the
// other, compared byte by byte, so capitals sort before small letters, as in
// dBASE. A numeric key is the field's value as an 8-byte little-endian IEEE
// double, compared by value.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "table/dbf_format.h"
#include "table/result.h"

namespace tq::table {

struct KeyExpression {
  std::string text;            // as given; stored in the index header
  std::vector<size_t> fields;  // indexes into the structure
  bool numeric = false;
  size_t keyLength = 0;
  // Where a character key's fields lie side by side in the record (a key of
  // one field above all), so that the key is the record's own bytes; npos
  // when they do not.
  size_t inPlace = std::string::npos;

  std::string MakeKey(std::string_view record, const Structure& structure) const;
  // The same key added to the end of `out`, for a run of keys side by side.
  void AppendKey(std::string_view record, const Structure& structure, std::string& out) const;
  // The key without a copy where it lies in the record whole, else made in
  // `scratch`; valid while both are.
  std::string_view KeyOf(std::string_view record, const Structure& structure,
                         std::string& scratch) const {
    if (inPlace != std::string::npos) return record.substr(inPlace, keyLength);
    scratch.clear();
    AppendKey(record, structure, scratch);
    return scratch;
  }
};

Result<KeyExpression> ParseKeyExpression(std::string_view text, const Structure& structure);

// Whether two key expressions name the same fields (case and blanks aside).
bool SameKeyExpression(std::string_view a, std::string_view b);

// -1, 0, 1 as a is below, equal to or above b.
int CompareKeys(bool numeric, std::string_view a, std::string_view b);

// CompareKeys for two character keys of n bytes each, eight bytes at a time
// in place: the check of a large index makes hundreds of thousands of these.
inline int CompareKeyBytes(const char* a, const char* b, size_t n) {
  size_t i = 0;
  if (n >= 8) {
    while (true) {
      if (i + 8 > n) i = n - 8;  // the last word overlaps the one before it
      uint64_t x, y;
      std::memcpy(&x, a + i, 8);
      std::memcpy(&y, b + i, 8);
      if (x != y) return __builtin_bswap64(x) < __builtin_bswap64(y) ? -1 : 1;
      if (i + 8 == n) return 0;
      i += 8;
    }
  }
  for (; i < n; ++i)
    if (a[i] != b[i]) return static_cast<uint8_t>(a[i]) < static_cast<uint8_t>(b[i]) ? -1 : 1;
  return 0;
}

std::string NumericKey(double value);
double NumericKeyValue(std::string_view key);

}  // namespace tq::table
