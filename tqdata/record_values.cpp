/*
 * Converts between the fixed-width bytes of a stored record and the values the screens edit. The
 * layout's offsets, widths and types drive both directions, so a field is found by the same number
 * in the layout, in the texts and in the numbers. Decoding pads or cuts every text to its field's
 * width, and encoding returns a record of exactly the layout's length.
 */
#include "tqdata/record_values.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tq::tqdata {

RecordValues BlankRecord(const db::TableLayout& layout) {
  RecordValues values;
  values.text.resize(layout.fields.size());
  values.number.assign(layout.fields.size(), 0.0);
  for (size_t i = 0; i < layout.fields.size(); ++i) {
    if (layout.fields[i].type == db::FieldType::kCharacter)
      values.text[i].assign(layout.fields[i].width, ' ');
  }
  return values;
}

RecordValues DecodeRecord(const db::TableLayout& layout, std::string_view record) {
  RecordValues values;
  DecodeRecordInto(layout, record, values);
  return values;
}

void DecodeRecordInto(const db::TableLayout& layout, std::string_view record,
                      RecordValues& values) {
  const size_t fields = layout.fields.size();
  values.text.resize(fields);
  values.number.assign(fields, 0.0);
  values.deleted = !record.empty() && record[0] == '*';
  for (size_t i = 0; i < fields; ++i) {
    const size_t offset = layout.FieldOffset(i);
    const size_t width = layout.fields[i].width;
    // The test comes first because substr throws when the offset lies past the end; a short record
    // gives empty bytes here, which become blanks or 0.
    const std::string_view bytes =
        offset < record.size() ? record.substr(offset, width) : std::string_view();
    if (layout.fields[i].type == db::FieldType::kCharacter) {
      values.text[i].assign(bytes);
      values.text[i].resize(width, ' ');
    } else {
      values.text[i].clear();
      // strtod needs a terminated string, and a view into the record would let it read on into the
      // next field.
      const std::string digits(bytes);
      char* end = nullptr;
      const double n = std::strtod(digits.c_str(), &end);
      // Blanks and asterisks have no digits and give 0, so a number stored as too wide reads back
      // as 0. Infinities and NaN become 0 too.
      values.number[i] = std::isfinite(n) ? n : 0.0;
    }
  }
}

std::string EncodeRecord(const db::TableLayout& layout, const RecordValues& values) {
  std::string record(layout.RecordLength(), ' ');
  record[0] = values.deleted ? '*' : ' ';
  for (size_t i = 0; i < layout.fields.size(); ++i) {
    const db::FieldLayout& field = layout.fields[i];
    const size_t offset = layout.FieldOffset(i);
    if (field.type == db::FieldType::kCharacter) {
      const std::string& text = values.text[i];
      // Both lengths are cut alike, so the record keeps its length; a shorter text leaves the
      // blanks after it.
      record.replace(offset, std::min<size_t>(text.size(), field.width),
                     text.substr(0, field.width));
    } else {
      char buffer[64];
      // snprintf returns the full length even when it exceeds the width. With width 6 and 3
      // decimals, 1.5 gives " 1.500", while 100 gives the seven characters of "100.000" and so
      // becomes asterisks.
      const int n = std::snprintf(buffer, sizeof buffer, "%*.*f", int{field.width},
                                  int{field.decimals}, values.number[i]);
      // A value too wide for the field is stored as dBASE does: asterisks.
      std::string digits =
          n == field.width ? std::string(buffer, n) : std::string(field.width, '*');
      record.replace(offset, field.width, digits);
    }
  }
  return record;
}

bool IsBlank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

// The result points into the caller's text and is valid only as long as that text is.
std::string_view TrimmedRight(std::string_view text) {
  const size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

}  // namespace tq::tqdata
