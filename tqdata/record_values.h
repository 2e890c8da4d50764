// A record of one of the five tables as the screens edit it: one text per
// character field (exactly the field's width, blank-padded) and one number per
// numeric field, plus the deletion mark. Gets bind to these values, so that a
// field shown on two screens (the caption lines 16 to 20) is one value.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "database/layouts.h"

namespace tq::tqdata {

struct RecordValues {
  std::vector<std::string> text;  // empty for numeric fields
  std::vector<double> number;     // 0 for character fields
  bool deleted = false;
};

// A blank record: every character field blanks, every number 0.
RecordValues BlankRecord(const db::TableLayout& layout);
// The values of a stored record (deletion flag first); a record of the wrong
// length gives what it holds and blanks for the rest.
RecordValues DecodeRecord(const db::TableLayout& layout, std::string_view record);
// The same into `values`, reusing its storage (the screens decode a record
// at every move).
void DecodeRecordInto(const db::TableLayout& layout, std::string_view record, RecordValues& values);
// The stored bytes: flag, then each field at its width (numbers right-aligned
// with the field's decimals).
std::string EncodeRecord(const db::TableLayout& layout, const RecordValues& values);

// True when a text holds nothing but blanks.
bool IsBlank(std::string_view text);
// The text without its trailing blanks.
std::string_view TrimmedRight(std::string_view text);

// consteval, so that a description naming a field the layout does not have
// does not compile.
consteval size_t FieldNumber(const db::TableLayout& layout, std::string_view name) {
  for (size_t i = 0; i < layout.fields.size(); ++i) {
    if (layout.fields[i].name == name) return i;
  }
  throw "no such field in the table's layout";
}

}  // namespace tq::tqdata
