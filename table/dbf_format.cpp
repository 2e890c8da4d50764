/*
 * Turns the bytes of a table file into values and back: headers, records, field text and numbers.
 * ReadHeader takes the raw header through a chain of checks into a HeaderInfo, and EncodeHeader
 * goes the other way from a Structure. Field offsets and the record length come from
 * MakeStructure, which ReadHeader also calls, and the record helpers use those offsets to find a
 * field inside a record. Nothing here keeps state between calls; input that does not fit comes
 * back as a Failure, nullopt, false or an empty view.
 */
#include "table/dbf_format.h"

#include "table/coding.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace tq::table {

namespace {

// Names are folded through this both when stored and when compared, so the two cannot disagree
// about which letters match.
char Upper(char c) {
  return DosUpper(c);
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

// The widths dBASE III allows for each type.
bool WidthFits(char type, unsigned width) {
  // An unlisted type letter fits no width, so MakeStructure refuses it through this same check.
  switch (type) {
    case 'C':
      return width >= 1 && width <= 254;
    case 'N':
      return width >= 1 && width <= 20;
    case 'D':
      return width == 8;
    case 'L':
      return width == 1;
    case 'M':
      return width == 10;
    default:
      return false;
  }
}

// The mask keeps the value to two digits, so 13 gives "0Dh": four bytes with the closing NUL.
std::string Hex(unsigned v) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02Xh", v & 0xFF);
  return buffer;
}

}  // namespace

// A linear search; if two fields share a name, the one stored first is found.
std::optional<size_t> Structure::FindField(std::string_view name) const {
  for (size_t i = 0; i < fields.size(); ++i)
    if (EqualNoCase(fields[i].name, name)) return i;
  return std::nullopt;
}

// Order matters: the same fields in another order are a different structure. Offsets are not
// compared because they follow from the order and the widths.
bool Structure::SameAs(const Structure& other) const {
  if (fields.size() != other.fields.size()) return false;
  for (size_t i = 0; i < fields.size(); ++i) {
    const Field& a = fields[i];
    const Field& b = other.fields[i];
    if (!EqualNoCase(a.name, b.name) || a.type != b.type || a.width != b.width ||
        a.decimals != b.decimals)
      return false;
  }
  return true;
}

// Offsets are assigned here, whatever the caller put in them. At the limits, 254 fields of width
// 254 make a record of 1 + 64516 = 64517 bytes and a header of 8161 up to the 0Dh, so both lengths
// fit their u16 slots.
Result<Structure> MakeStructure(std::vector<Field> fields) {
  Structure s;
  if (fields.empty()) return Result<Structure>::Failure("a table needs at least one field");
  if (fields.size() > 254) return Result<Structure>::Failure("too many fields");
  for (Field& f : fields) {
    // Ten characters leave the last of the descriptor's 11 name bytes as a NUL.
    if (f.name.empty() || f.name.size() > 10)
      return Result<Structure>::Failure("field name \"" + f.name + "\" is not 1 to 10 characters");
    for (char& c : f.name) c = Upper(c);
    if (!WidthFits(f.type, f.width))
      return Result<Structure>::Failure("field " + f.name + " has width " +
                                        std::to_string(f.width) + ", which type " +
                                        std::string(1, f.type) + " does not allow");
    // The record length so far is the next free offset. It starts at 1 for the deletion flag:
    // widths 10 and 8 get offsets 1 and 11, and the record ends up 19 long.
    f.offset = s.recordLength;
    s.recordLength += f.width;
    s.fields.push_back(f);
  }
  return s;
}

std::string EncodeHeader(const Structure& structure, uint32_t count, Date lastUpdate,
                         std::string_view afterTerminator) {
  // Zero-filled, so the reserved bytes need no further care. The kept bytes are added before the
  // length is stored from out.size(), which therefore counts them: 6 fields give 225, or 226 with
  // one byte kept.
  std::string out(structure.HeaderLength(), '\0');
  out += afterTerminator;
  out[0] = static_cast<char>(kVersion);
  // The year has one byte, so it is held to 1900 to 2155; 2024 is stored as 124.
  out[1] = static_cast<char>(std::clamp(lastUpdate.year - 1900, 0, 255));
  out[2] = static_cast<char>(lastUpdate.month);
  out[3] = static_cast<char>(lastUpdate.day);
  PutU32(out.data() + 4, count);
  PutU16(out.data() + 8, static_cast<uint32_t>(out.size()));
  PutU16(out.data() + 10, static_cast<uint32_t>(structure.recordLength));
  size_t at = 32;
  for (const Field& f : structure.fields) {
    std::memcpy(out.data() + at, f.name.data(), std::min<size_t>(f.name.size(), 10));
    out[at + 11] = f.type;
    out[at + 16] = static_cast<char>(f.width);
    out[at + 17] = static_cast<char>(f.decimals);
    at += 32;
  }
  out[at] = static_cast<char>(kTerminator);
  return out;
}

std::string EmptyTableBytes(const Structure& structure, Date lastUpdate) {
  return EncodeHeader(structure, 0, lastUpdate) + static_cast<char>(kEndMark);
}

// The first check that fails decides the message. Each text is a phrase without a subject, because
// Table::Open puts the file name in front of it.
Result<HeaderInfo> ReadHeader(File& file, uint64_t fileSize) {
  using R = Result<HeaderInfo>;
  if (fileSize == 0) return R::Failure("is empty (0 bytes)");
  uint8_t head[32];
  // A failed read counts as 0 bytes, so it is refused just like a short one.
  if (fileSize < 32 || file.ReadAt(0, head, 32).value_or(0) != 32)
    return R::Failure("is too short for a table header (" + std::to_string(fileSize) + " bytes)");
  if (head[0] != 0x03 && head[0] != 0x83)
    return R::Failure("is not a dBASE III table (first byte " + Hex(head[0]) + ")");
  HeaderInfo info;
  info.version = head[0];
  info.lastUpdate = Date{1900 + head[1], head[2], head[3]};
  info.recordCount = GetU32(head + 4);
  info.appendUnderWay = head[kAppendFlagOffset] != 0;
  info.headerLength = GetU16(head + 8);
  const uint32_t recordLength = GetU16(head + 10);
  if (info.headerLength < 32 + 32 + 1)
    return R::Failure("header length " + std::to_string(info.headerLength) +
                      " is too short for even one field");
  if (info.headerLength > fileSize)
    return R::Failure("header length " + std::to_string(info.headerLength) +
                      " is beyond the end of the file (" + std::to_string(fileSize) + " bytes)");
  std::string header(info.headerLength, '\0');
  if (file.ReadAt(0, header.data(), header.size()).value_or(0) != header.size())
    return R::Failure("cannot be read");
  const auto* bytes = reinterpret_cast<const uint8_t*>(header.data());

  std::vector<Field> fields;
  size_t at = 32;
  while (true) {
    if (at >= header.size())
      return R::Failure("has no 0Dh terminator within its header length " +
                        std::to_string(info.headerLength));
    // Looked for before a descriptor is read, so only a 0Dh at a descriptor boundary ends the
    // list.
    if (bytes[at] == kTerminator) break;
    if (at + 32 > header.size())
      return R::Failure("header length " + std::to_string(info.headerLength) +
                        " disagrees with its " + std::to_string(fields.size() + 1) +
                        " field descriptors (no room for the 0Dh terminator)");
    const uint8_t* d = bytes + at;
    Field f;
    // All 11 bytes are taken, so that a name without a NUL comes out 11 long and is refused below.
    for (size_t i = 0; i < 11 && d[i] != 0; ++i) f.name.push_back(static_cast<char>(d[i]));
    const std::string number = std::to_string(fields.size() + 1);
    if (f.name.empty()) return R::Failure("field " + number + " has no name");
    for (char c : f.name)
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
        return R::Failure("field " + number + " has a name that is not text");
    if (f.name.size() > 10) return R::Failure("field " + number + " has a name of 11 characters");
    f.type = static_cast<char>(d[11]);
    f.width = d[16];
    f.decimals = d[17];
    if (std::string_view("CNDLM").find(f.type) == std::string_view::npos)
      return R::Failure("field " + f.name + " has the unknown type " + Hex(d[11]));
    if (!WidthFits(f.type, f.width))
      return R::Failure("field " + f.name + " (type " + std::string(1, f.type) + ") has width " +
                        std::to_string(f.width));
    // A digit and the point need 2 places beside the decimals: width 5 can hold 3 decimals, width
    // 4 cannot.
    if (f.type == 'N' && f.decimals > 0 && f.decimals + 2 > f.width)
      return R::Failure("field " + f.name + " has " + std::to_string(f.decimals) +
                        " decimals in a width of " + std::to_string(f.width));
    fields.push_back(f);
    at += 32;
  }
  if (fields.empty()) return R::Failure("has no fields");
  info.afterTerminator = header.substr(at + 1);
  // Works out the offsets and the record length, against which the header's own figure is then
  // held, and applies the limit of 254 fields.
  Result<Structure> structure = MakeStructure(std::move(fields));
  if (!structure) return R::Failure(structure.error());
  info.structure = *structure;
  if (recordLength != info.structure.recordLength)
    return R::Failure("record length " + std::to_string(recordLength) +
                      " disagrees with the fields (1 + their widths = " +
                      std::to_string(info.structure.recordLength) + ")");
  // The checks above make recordLength at least 2 and headerLength at most fileSize, so the
  // division and the subtraction are both defined. A header of 65, records of 11 and a file of 99
  // bytes give 34 / 11 = 3 records, with one byte left for the 1Ah.
  const uint64_t room = (fileSize - info.headerLength) / recordLength;
  if (info.recordCount > room)
    return R::Failure("record count " + std::to_string(info.recordCount) +
                      " is beyond the end of the file (room for " + std::to_string(room) +
                      " records)");
  return info;
}

// The view points into the record's own bytes and lasts no longer than they do. It is empty when
// the record is too short for the field.
std::string_view FieldBytes(std::string_view record, const Field& field) {
  if (field.offset + field.width > record.size()) return {};
  return record.substr(field.offset, field.width);
}

std::string_view FieldText(std::string_view record, const Field& field) {
  std::string_view text = FieldBytes(record, field);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

bool SetFieldText(std::string& record, const Field& field, std::string_view text) {
  // Both checks come before the first write, so a refusal leaves the record as it was.
  if (text.size() > field.width || field.offset + field.width > record.size()) return false;
  std::memset(record.data() + field.offset, ' ', field.width);
  std::memcpy(record.data() + field.offset, text.data(), text.size());
  return true;
}

std::string BlankRecord(const Structure& structure) {
  return std::string(structure.recordLength, ' ');
}

// A number too long for the width is refused, not cut: 12345.6 with 1 decimal needs 7 characters
// and does not fit a width of 6.
std::optional<std::string> FormatNumber(double value, int width, int decimals) {
  if (!std::isfinite(value) || width < 1 || width > 20 || decimals < 0 || decimals > 15)
    return std::nullopt;
  char buffer[64];
  const int n = std::snprintf(buffer, sizeof buffer, "%*.*f", width, decimals, value);
  // snprintf returns the length it needed even when the buffer was too small, so a huge value is
  // turned away before the buffer is used.
  if (n < 0 || n > width) return std::nullopt;
  std::string out(buffer, static_cast<size_t>(n));
  if (out == std::string(width - 1, ' ') + "-0") out.back() = '0';
  // "-0.000" would be a negative zero; keep it plain.
  if (out.find_first_not_of(" -0.") == std::string::npos && out.find('-') != std::string::npos)
    out[out.find('-')] = ' ';
  return out;
}

std::optional<double> ParseNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) return 0.0;
  // from_chars does not accept a leading plus.
  if (text.front() == '+') text.remove_prefix(1);
  bool digit = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      // Letting only digits, points and a leading minus through keeps out exponents and words such
      // as inf, which from_chars would take.
      digit = true;
    } else if (!(c == '.' || (c == '-' && i == 0))) {
      return std::nullopt;
    }
  }
  if (!digit) return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Text left over after the number is refused, such as the second point in 1.2.3.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace tq::table
