/*
 * Builds fixed-length table records from CSV rows. Make resolves the header once into a list that
 * runs parallel to its columns, and Fit uses that list for each row, starting from a blank record
 * and laying each converted value over its field's bytes. FitValue does the conversion and the
 * checks by field type. The fitter keeps a pointer to the Structure given to Make, so that
 * Structure must outlive it. Both Make and Fit stop at the first problem they meet.
 */
#include "tqtable/row_fit.h"

#include <cstdio>

#include "platform/dos_text.h"
#include "tqtable/cp437.h"
#include "tqtable/macro_fields.h"

namespace tq::tqtable {

using namespace tq::table;

namespace {

bool IsDeletionColumn(const std::string& name) {
  return DosUpper(name) == "_DELETED";
}

// The pack's archive says when each record was removed; importing its rows
// brings the records back without it.
bool IsRemovalColumn(const std::string& name) {
  return DosUpper(name) == "_REMOVED";
}

// Takes off spaces only, not tabs. For "  12 " the first other character is at 2 and the last at
// 3, so 3 - 2 + 1 = 2 characters are kept.
std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The control character a value holds (below 20h, or 7Fh), named: in a
// WordPerfect file a line feed breaks a menu row in two, a NUL cuts it short,
// and the others are codes, not text. tqdata cannot type them either.
std::optional<std::string> ControlCharacter(std::string_view cp437) {
  for (size_t i = 0; i < cp437.size(); ++i) {
    // Where char is signed, a byte from 80h up would be negative and pass for a control character,
    // so accented letters would be refused without this cast.
    const auto byte = static_cast<unsigned char>(cp437[i]);
    if (byte >= 0x20 && byte != 0x7F) continue;
    std::string name;
    switch (byte) {
      case 0x00:
        name = "a NUL";
        break;
      case 0x09:
        name = "a tab";
        break;
      case 0x0A:
        name = "a line feed";
        break;
      case 0x0D:
        name = "a carriage return";
        break;
      case 0x1A:
        name = "an end-of-file mark";
        break;
      default:
        name = "a control character";
    }
    char code[8];
    std::snprintf(code, sizeof code, "%02Xh", byte);
    return "character " + std::to_string(i + 1) + " is " + name + " (" + code +
           "), which no field may hold";
  }
  return std::nullopt;
}

}  // namespace

// Fit puts the result in place of exactly field.width bytes, so a result of another length would
// shift every field behind it. A new field type has to keep to that.
Result<std::string> FitValue(const Field& field, const std::string& utf8) {
  using R = Result<std::string>;
  std::optional<std::string> bytes = Utf8ToCp437(utf8);
  if (!bytes) return R::Failure("\"" + utf8 + "\" holds a character that DOS text cannot hold");
  if (std::optional<std::string> control = ControlCharacter(*bytes)) return R::Failure(*control);
  // The blank field that an empty number or date returns. For text it is not used, so no blanks
  // are allocated.
  const std::string out(field.type == 'C' ? 0 : field.width, ' ');
  switch (field.type) {
    case 'C': {
      // The text padded where it lies: no second string for a million rows.
      std::string& text = *bytes;
      while (!text.empty() && text.back() == ' ') text.pop_back();
      // Measured in CP437 bytes, where an accented letter counts as one, and after trailing blanks
      // are gone: "ABC   " fits a width of 3, but leading blanks count.
      if (text.size() > field.width)
        return R::Failure(std::to_string(text.size()) + " characters, the field holds " +
                          std::to_string(field.width));
      text.resize(field.width, ' ');
      return std::move(text);
    }
    case 'N': {
      const std::string text = Trim(*bytes);
      if (text.empty()) return out;
      std::optional<double> value = ParseNumber(text);
      if (!value) return R::Failure("\"" + text + "\" is not a number");
      const size_t point = text.find('.');
      // Counted in the text as written: "12.50" has 5 - 2 - 1 = 2 decimals, so a field with one
      // decimal refuses it even though the last digit is zero.
      const size_t decimals = point == std::string::npos ? 0 : text.size() - point - 1;
      if (decimals > field.decimals)
        return R::Failure("\"" + text + "\" has more decimals than the field's " +
                          std::to_string(field.decimals));
      std::optional<std::string> stored = FormatNumber(*value, field.width, field.decimals);
      if (!stored)
        return R::Failure("\"" + text + "\" does not fit a width of " +
                          std::to_string(field.width) + " with " + std::to_string(field.decimals) +
                          " decimals");
      return *stored;
    }
    case 'D': {
      const std::string text = Trim(*bytes);
      if (text.empty()) return out;
      bool digits = text.size() == 8;
      // The length alone does not settle it: "2024-1-5" also has eight characters and is stopped
      // here by its hyphens.
      for (char c : text) digits = digits && c >= '0' && c <= '9';
      if (!digits) return R::Failure("\"" + text + "\" is not a date as YYYYMMDD");
      return text;
    }
    case 'L': {
      const std::string text = Trim(*bytes);
      if (text.empty()) return std::string(" ");
      // The letter is stored in the case it was given, so "t" stays "t".
      if (text.size() == 1 && std::string("TtFfYyNn?").find(text[0]) != std::string::npos)
        return text;
      return R::Failure("\"" + text + "\" is not T, F, Y, N or ?");
    }
    default:
      return R::Failure("memo fields cannot be imported");
  }
}

Result<RowFitter> RowFitter::Make(const Structure& structure, const CsvRow& header) {
  RowFitter fitter;
  fitter.structure_ = &structure;
  // One flag per field of the table. Two columns for one field would otherwise let the later value
  // silently replace the earlier one.
  std::vector<bool> used(structure.fields.size(), false);
  bool deletion = false;
  for (size_t c = 0; c < header.size(); ++c) {
    const std::string name = Trim(header[c]);
    if (IsDeletionColumn(name)) {
      if (deletion) return Result<RowFitter>::Failure("the header names _DELETED twice");
      deletion = true;
      // _DELETED and _REMOVED get an entry too, because Fit looks up value c of a row under
      // columns_[c]. Leaving one out would move all later values to the wrong field.
      fitter.columns_.push_back(std::nullopt);
      continue;
    }
    if (IsRemovalColumn(name)) {
      fitter.columns_.push_back(kIgnored);
      continue;
    }
    std::optional<size_t> field = structure.FindField(name);
    if (!field)
      return Result<RowFitter>::Failure("column " + std::to_string(c + 1) + " of the header, \"" +
                                        name + "\", names no field of the table");
    if (used[*field])
      return Result<RowFitter>::Failure("the header names " + structure.fields[*field].name +
                                        " twice");
    used[*field] = true;
    fitter.columns_.push_back(field);
  }
  return fitter;
}

RowFit RowFitter::Fit(const CsvRow& row, size_t rowNumber) const {
  RowFit fit;
  const auto where = [&] { return "row " + std::to_string(rowNumber); };
  // The loop below indexes the row and columns_ with the same c, so their lengths must agree
  // first.
  if (row.size() != columns_.size()) {
    fit.error = where() + " has " + std::to_string(row.size()) + " values for " +
                std::to_string(columns_.size()) + " columns";
    return fit;
  }
  fit.record = BlankRecord(*structure_);
  for (size_t c = 0; c < row.size(); ++c) {
    // An empty optional never equals kIgnored, so a _DELETED column passes this test and is caught
    // by the next one. Only real field indexes reach the lookup below.
    if (columns_[c] == kIgnored) continue;
    if (!columns_[c]) {
      const std::string mark = Trim(row[c]);
      if (mark != "" && mark != "*") {
        fit.error = where() + ", _DELETED: \"" + mark + "\" is neither blank nor \"*\"";
        return fit;
      }
      fit.marked = mark == "*";
      continue;
    }
    const Field& field = structure_->fields[*columns_[c]];
    Result<std::string> value = FitValue(field, row[c]);
    if (!value) {
      fit.error = where() + ", field " + field.name + ": " + value.error();
      return fit;
    }
    // Gets the value as it came from the CSV, in UTF-8 and without padding, and only after it has
    // fitted the field.
    if (std::optional<std::string> refusal = MacroFieldRefusal(field.name, row[c])) {
      fit.error = where() + ", field " + field.name + ": " + *refusal;
      return fit;
    }
    fit.record.replace(field.offset, field.width, *value);
  }
  // Byte 0 holds the deletion mark. It is set after the loop, so it does not matter where the
  // _DELETED column stands in the header.
  if (fit.marked) fit.record[0] = kDeleted;
  return fit;
}

}  // namespace tq::tqtable
