// The bytes of a dBASE III table (.DBF), little-endian throughout:
//
//   0      version 03h (83h when a memo file goes with it)
//   1-3    last update: years since 1900, month, day
//   4-7    u32 record count
//   8-9    u16 header length = 32 + 32 x fields + 1: where the first record starts
//   10-11  u16 record length = 1 + the sum of the field widths
//   12-13  zero
//   14     01h while an append of ours is under way (zero otherwise): the
//          records after the count are then that append's, not lost ones
//   15-31  zero
//   32...  32 bytes per field: name (0-10, NUL-padded), type letter (11),
//          12-15 zero, width (16), decimals (17), 18-31 zero
//   then   0Dh; we write nothing more, dBASE III PLUS, Clipper and Harbour
//          one 00h (header length 226 for a table of 6 fields): the header
//          length says where the records start, and a table keeps its own
//          bytes there whenever we write it anew
//   records  deletion flag (blank, or '*'), then the fields, fixed width
//   end    1Ah after the last record
//
// A table we make holds exactly that. Reading is more forgiving where the data
// can still be read without doubt (a missing 1Ah, bytes after the last counted
// record); those come back as remarks, not errors.
// Whole records after the count, with no append of ours under way, are damage:
// the table can still be read, but not changed until it is repaired.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "table/file_env.h"
#include "table/result.h"

namespace tq::table {

inline constexpr uint8_t kVersion = 0x03;
inline constexpr uint8_t kTerminator = 0x0D;
inline constexpr uint8_t kEndMark = static_cast<uint8_t>(kEndOfFile);
inline constexpr char kLive = ' ';
inline constexpr char kDeleted = '*';
inline constexpr size_t kAppendFlagOffset = 14;

struct Field {
  std::string name;  // as stored, upper case
  char type = 'C';   // C, N, D, L or M
  uint8_t width = 0;
  uint8_t decimals = 0;
  size_t offset = 0;  // within the record, counted from the deletion flag
};

struct Structure {
  std::vector<Field> fields;
  size_t recordLength = 1;

  // The field of that name, compared without regard to case.
  std::optional<size_t> FindField(std::string_view name) const;
  size_t HeaderLength() const { return 32 + 32 * fields.size() + 1; }
  bool SameAs(const Structure& other) const;
};

// Builds a structure from fields given by name, type, width and decimals.
Result<Structure> MakeStructure(std::vector<Field> fields);

// The header of a table that holds `count` records, exactly as we write it,
// with `afterTerminator` (the bytes another program put after the 0Dh) kept.
std::string EncodeHeader(const Structure& structure, uint32_t count, Date lastUpdate,
                         std::string_view afterTerminator = {});
// The whole file of an empty table: the header and 1Ah.
std::string EmptyTableBytes(const Structure& structure, Date lastUpdate);

struct HeaderInfo {
  Structure structure;
  uint32_t recordCount = 0;
  uint32_t headerLength = 0;
  Date lastUpdate;
  uint8_t version = kVersion;
  std::string afterTerminator;  // within the header length: dBASE III PLUS writes one 00h
  bool appendUnderWay = false;  // byte 14
};

// Reads and checks the header; the message says what is wrong ("header length
// 450 disagrees with its 13 field descriptors").
Result<HeaderInfo> ReadHeader(File& file, uint64_t fileSize);

// A record's field as stored, and the text with trailing blanks removed.
std::string_view FieldBytes(std::string_view record, const Field& field);
std::string_view FieldText(std::string_view record, const Field& field);
// Stores text left-aligned and blank-padded; false when it is too long.
bool SetFieldText(std::string& record, const Field& field, std::string_view text);
// A blank record: a live flag and blanks in every field.
std::string BlankRecord(const Structure& structure);

// Right-aligned decimal text with the field's decimals (0.5 in N 6.3 is
// " 0.500"); nullopt when the number does not fit the width.
std::optional<std::string> FormatNumber(double value, int width, int decimals);
// The value of a numeric field's text; blank counts as 0, nullopt when it is
// not a number.
std::optional<double> ParseNumber(std::string_view text);

}  // namespace tq::table
