/*
 * Turns the text of a key expression into field indexes and a key length, then builds and compares
 * the keys those describe. ParseKeyExpression must succeed first, since MakeKey and AppendKey rely
 * on the fields and length it sets and do not check them again. The same Structure has to be
 * passed to both steps, because the key holds indexes into it, not the fields themselves.
 */
#include "table/key_expression.h"

#include <bit>
#include <cstring>

namespace tq::table {

namespace {

// Blanks and tabs go wherever they stand, even inside a name, so "a b + c" becomes "AB+C".
std::string Normalised(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == ' ' || c == '\t') continue;
    out.push_back(DosUpper(c));
  }
  return out;
}

}  // namespace

Result<KeyExpression> ParseKeyExpression(std::string_view text, const Structure& structure) {
  using R = Result<KeyExpression>;
  KeyExpression key;
  key.text = std::string(text);
  const std::string flat = Normalised(text);
  if (flat.empty()) return R::Failure("the key expression is empty");
  size_t start = 0;
  // With <= a trailing "+" is still seen: "A+" leaves start at 2, the size, and the empty name
  // there is looked up too. Without one, start ends at size + 1 and the loop stops.
  while (start <= flat.size()) {
    size_t plus = flat.find('+', start);
    if (plus == std::string::npos) plus = flat.size();
    const std::string name = flat.substr(start, plus - start);
    std::optional<size_t> field = structure.FindField(name);
    if (!field)
      return R::Failure("the key expression \"" + key.text + "\" names " +
                        (name.empty() ? std::string("no field") : "the unknown field " + name));
    key.fields.push_back(*field);
    start = plus + 1;
  }
  size_t numericFields = 0;
  for (size_t f : key.fields) {
    const char type = structure.fields[f].type;
    if (type == 'N') ++numericFields;
    if (type == 'M' || type == 'L')
      return R::Failure("the key expression \"" + key.text + "\" uses a field of type " +
                        std::string(1, type));
    key.keyLength += structure.fields[f].width;
  }
  if (numericFields > 0) {
    if (key.fields.size() != 1)
      return R::Failure("the key expression \"" + key.text + "\" joins a numeric field with \"+\"");
    key.numeric = true;
    // Replaces the field's width summed above: the key is a double, however many digits the field
    // has.
    key.keyLength = 8;
  }
  if (key.keyLength > 100)
    return R::Failure("the key expression \"" + key.text + "\" makes keys of " +
                      std::to_string(key.keyLength) + " bytes, more than 100");
  // A numeric key keeps inPlace at npos, as the record holds text and not the double's bytes.
  if (!key.numeric) {
    bool sideBySide = true;
    for (size_t i = 1; i < key.fields.size(); ++i) {
      const Field& before = structure.fields[key.fields[i - 1]];
      // Fields at offset 1, width 10, and offset 11 adjoin (1 + 10 = 11); in the reverse order
      // they do not.
      sideBySide =
          sideBySide && structure.fields[key.fields[i]].offset == before.offset + before.width;
    }
    const Field& first = structure.fields[key.fields[0]];
    if (sideBySide && first.offset + key.keyLength <= structure.recordLength)
      key.inPlace = first.offset;
  }
  return key;
}

std::string KeyExpression::MakeKey(std::string_view record, const Structure& structure) const {
  std::string key;
  key.reserve(keyLength);
  AppendKey(record, structure, key);
  return key;
}

void KeyExpression::AppendKey(std::string_view record, const Structure& structure,
                              std::string& out) const {
  if (numeric) {
    std::optional<double> value = ParseNumber(FieldBytes(record, structure.fields[fields[0]]));
    // A field that gives no number gets the same key as zero.
    out += NumericKey(value.value_or(0.0));
    return;
  }
  const size_t start = out.size();
  for (size_t f : fields) out += FieldBytes(record, structure.fields[f]);
  // Counted from start, so keys already in out stay whole.
  out.resize(start + keyLength, ' ');
}

bool SameKeyExpression(std::string_view a, std::string_view b) {
  return Normalised(a) == Normalised(b);
}

// Negative zero has other bits than zero, and KeySorter orders by bits, so both must give one key.
std::string NumericKey(double value) {
  if (value == 0) value = 0;  // one zero, not two
  uint64_t bits = std::bit_cast<uint64_t>(value);
  std::string key(8, '\0');
  for (int i = 0; i < 8; ++i) key[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
  return key;
}

double NumericKeyValue(std::string_view key) {
  uint64_t bits = 0;
  for (size_t i = 0; i < 8 && i < key.size(); ++i)
    bits |= uint64_t{static_cast<unsigned char>(key[i])} << (8 * i);
  return std::bit_cast<double>(bits);
}

int CompareKeys(bool numeric, std::string_view a, std::string_view b) {
  if (numeric) {
    const double x = NumericKeyValue(a);
    const double y = NumericKeyValue(b);
    if (x < y) return -1;
    if (x > y) return 1;
    if (x == y) return 0;
    // NaN from a damaged file: order by bytes so the order stays total.
  }
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace tq::table
