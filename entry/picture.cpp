/*
 * Takes picture strings apart and converts values to and from the text of a field. Parse splits a
 * picture into flags and template; for numbers, NumericLayout::Of turns that into the layout that
 * FormatNumber and NumberOfText must share, since both place digits by its mask. Text goes through
 * FormatText when shown and through Accept, character by character, when typed.
 * Picture::IsEditable tells which positions a text get may change; the numeric conversions use
 * IsDigitSlot, so an X or ! is a literal there.
 */
#include "entry/picture.h"
#include "platform/dos_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace tq::entry {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
char Capital(char c) {
  return DosUpper(c);
}
bool IsDigitSlot(char t) {
  return t == '9' || t == '#';
}

// Values this large never fit a field; keeping them out spares the
// conversions below digits that no template could show.
constexpr double kTooLarge = 1e18;

// Callers keep the value below kTooLarge, so at most 18 digits stand before the point and the 40
// extra characters leave room for sign and point. The result is rounded to `decimals` places.
std::string Fixed(double value, int decimals) {
  std::string out(40 + static_cast<size_t>(decimals), '\0');
  auto [end, error] =
      std::to_chars(out.data(), out.data() + out.size(), value, std::chars_format::fixed, decimals);
  if (error != std::errc()) return "0";
  out.resize(static_cast<size_t>(end - out.data()));
  return out;
}

}  // namespace

Picture Picture::Parse(std::string_view picture) {
  Picture p;
  std::string_view mask = picture;
  // "@!Z 99.9" gives both flags and the template "99.9"; "@!" alone leaves the template empty,
  // which makes every position free. Without a leading @ the whole string is the template.
  if (!picture.empty() && picture[0] == '@') {
    const size_t blank = picture.find(' ');
    const std::string_view functions =
        picture.substr(1, blank == std::string_view::npos ? std::string_view::npos : blank - 1);
    for (char f : functions) {
      if (f == '!') p.capitals = true;
      if (f == 'Z' || f == 'z') p.zeroBlank = true;
    }
    mask = blank == std::string_view::npos ? std::string_view() : picture.substr(blank + 1);
  }
  p.mask = std::string(mask);
  return p;
}

bool Picture::IsEditable(int position) const {
  switch (At(position)) {
    // At gives '\0' past the template's end. Only capitals are listed, so a small x or a is a
    // literal.
    case '\0':
    case '!':
    case 'X':
    case '9':
    case '#':
    case 'A':
    case 'N':
    case 'L':
    case 'Y':
      return true;
    default:
      return false;
  }
}

std::optional<char> Picture::Accept(int position, char c) const {
  const char cased = capitals ? Capital(c) : c;
  switch (At(position)) {
    case '\0':
    case 'X':
      return cased;
    case '!':
      return Capital(c);
    case '9':
      if (IsDigit(c)) return c;
      return std::nullopt;
    case '#':
      if (IsDigit(c) || c == ' ' || c == '+' || c == '-' || c == '.') return c;
      return std::nullopt;
    case 'A':
      if (IsLetter(c)) return cased;
      return std::nullopt;
    case 'N':
      if (IsLetter(c) || IsDigit(c)) return cased;
      return std::nullopt;
    case 'L':
      // Stored as a capital whatever the flags say: y becomes Y.
      if (std::string_view("TFYNtfyn").find(c) != std::string_view::npos) return Capital(c);
      return std::nullopt;
    case 'Y':
      if (std::string_view("YNyn").find(c) != std::string_view::npos) return Capital(c);
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

NumericLayout NumericLayout::Of(const Picture& picture) {
  NumericLayout layout;
  layout.mask = picture.mask.empty() ? std::string(10, '9') : picture.mask;
  layout.width = static_cast<int>(layout.mask.size());
  const size_t point = layout.mask.find('.');
  if (point != std::string::npos) {
    layout.pointPosition = static_cast<int>(point);
    layout.decimals = layout.width - layout.pointPosition - 1;
  }
  return layout;
}

// Lays the rounded digits into the template's digit slots, the whole part from the right and the
// decimals from the left. In "9,999.99", 1234.5 gives "1,234.50" and 12 gives "   12.00", the
// comma staying blank.
std::string FormatNumber(double value, const NumericLayout& layout) {
  const std::string& mask = layout.mask;
  std::string out(mask.size(), ' ');
  std::vector<int> integerSlots, decimalSlots;
  for (int i = 0; i < layout.width; ++i) {
    if (IsDigitSlot(mask[i])) {
      (layout.pointPosition >= 0 && i > layout.pointPosition ? decimalSlots : integerSlots)
          .push_back(i);
    }
  }
  auto overflow = [&] {
    for (int i = 0; i < layout.width; ++i) out[i] = IsDigitSlot(mask[i]) ? '*' : mask[i];
    return out;
  };
  if (!std::isfinite(value) || std::fabs(value) >= kTooLarge) return overflow();

  const std::string digits = Fixed(std::fabs(value), layout.decimals);
  const size_t point = digits.find('.');
  std::string whole = digits.substr(0, point);
  const std::string fraction = point == std::string::npos ? "" : digits.substr(point + 1);
  // Tested on the rounded digits: -0.001 with two decimals prints as 0.00 and gets no minus.
  const bool negative = value < 0 && digits.find_first_not_of("0.") != std::string::npos;
  // With ".99" there is no slot for the 0 of 0.50; dropping it shows ".50" where the next test
  // would report an overflow.
  if (whole == "0" && integerSlots.empty()) whole.clear();
  // The minus needs a slot of its own, so -12 overflows "99". Rounding counts as well: 99.996 in
  // "99.99" becomes 100.00 and shows "**.**".
  if (whole.size() + (negative ? 1 : 0) > integerSlots.size()) return overflow();

  // Integer part from the right; a literal inside it (a thousands comma) shows
  // only with a digit on its left.
  size_t next = whole.size();
  bool signPlaced = !negative;
  int lastFilled = layout.width;
  for (auto it = integerSlots.rbegin(); it != integerSlots.rend(); ++it) {
    if (next > 0) {
      out[*it] = whole[--next];
      lastFilled = *it;
    } else if (!signPlaced) {
      out[*it] = '-';
      signPlaced = true;
      lastFilled = *it;
    }
  }
  const int integerEnd = layout.pointPosition >= 0 ? layout.pointPosition : layout.width;
  for (int i = 0; i < integerEnd; ++i) {
    if (!IsDigitSlot(mask[i]) && i > lastFilled) out[i] = mask[i];
  }
  if (layout.pointPosition >= 0) out[layout.pointPosition] = '.';
  for (size_t k = 0; k < decimalSlots.size(); ++k) {
    out[decimalSlots[k]] = k < fraction.size() ? fraction[k] : '0';
  }
  for (int i = integerEnd + 1; i < layout.width; ++i) {
    if (!IsDigitSlot(mask[i])) out[i] = mask[i];
  }
  return out;
}

double NumberOfText(std::string_view text, const NumericLayout& layout) {
  // Each decimal counts by its place in the template, so a blank inside the
  // decimals stands for a zero; the whole is divided once, so that 0.001 comes
  // out as the nearest double to it, as the same number typed into the source.
  double whole = 0, fraction = 0;
  int decimalPlace = 0;
  bool negative = false;
  for (int i = 0; i < static_cast<int>(text.size()) && i < layout.width; ++i) {
    const char c = text[i];
    if (c == '-') negative = true;
    const bool slot = IsDigitSlot(layout.mask[i]);
    const bool inDecimals = layout.pointPosition >= 0 && i > layout.pointPosition;
    if (inDecimals && slot) {
      fraction = fraction * 10 + (IsDigit(c) ? c - '0' : 0);
      ++decimalPlace;
    } else if (slot && IsDigit(c)) {
      whole = whole * 10 + (c - '0');
    }
  }
  // With "99.99" the text "12.5 " gives whole 12, fraction 50 and two places, so (12 * 100 + 50) /
  // 100 = 12.5.
  const double scale = std::pow(10.0, decimalPlace);
  const double value = (whole * scale + fraction) / scale;
  return negative ? -value : value;
}

std::string PlainNumber(double value, int decimals) {
  // The same limit as in FormatNumber, needed because Fixed has a buffer of bounded size.
  if (!std::isfinite(value) || std::fabs(value) >= kTooLarge) return "*";
  return Fixed(value, decimals);
}

std::string FormatText(std::string_view text, const Picture& picture, int width) {
  std::string out(text.substr(0, std::min(text.size(), static_cast<size_t>(std::max(width, 0)))));
  out.resize(static_cast<size_t>(std::max(width, 0)), ' ');
  // Without a template every position is free: the text as it is, in
  // capitals for "@!". Every record shown goes through here for each field.
  if (picture.mask.empty()) {
    if (picture.capitals)
      for (char& c : out) c = Capital(c);
    return out;
  }
  for (int i = 0; i < width; ++i) {
    const char c = out[i];
    const char t = picture.At(i);
    if (!picture.IsEditable(i)) {
      // The literal replaces the character at its place and pushes nothing along: "12345" in
      // "99-99" shows "12-45".
      out[i] = t;
    } else if (picture.capitals || t == '!') {
      out[i] = Capital(c);
    } else {
      out[i] = c;
    }
  }
  return out;
}

}  // namespace tq::entry
