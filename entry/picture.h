// A get's picture taken apart: the function flags, the template, and what each
// position of the field accepts. Also the text of a numeric value in its
// template, and the value of an edited numeric text, both ways the same rules.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tq::entry {

struct Picture {
  bool capitals = false;   // "@!"
  bool zeroBlank = false;  // "@Z"
  std::string mask;        // the template, possibly empty

  static Picture Parse(std::string_view picture);

  // Template character at `position`, 0 past the end of the template (a free
  // position).
  char At(int position) const {
    return position >= 0 && position < static_cast<int>(mask.size()) ? mask[position] : '\0';
  }
  bool IsEditable(int position) const;
  // The character as the position of a character get stores it (capitals
  // applied), or nullopt when the position refuses it. Numeric gets take
  // digits and the sign in every digit position and judge that themselves.
  std::optional<char> Accept(int position, char c) const;
};

// The layout of a numeric get from its template: width and decimals ("99.999":
// 6 and 3). A picture without a template gets ten digits, no decimals.
struct NumericLayout {
  std::string mask;
  int width = 0;
  int decimals = 0;
  int pointPosition = -1;  // where the "." is, -1 without decimals

  static NumericLayout Of(const Picture& picture);
};

// The value in the template, right-aligned with its decimals; "*" in every
// digit position when it does not fit.
std::string FormatNumber(double value, const NumericLayout& layout);
// The value of an edited numeric text: digits read in order, blanks ignored,
// negative when a "-" stands anywhere.
double NumberOfText(std::string_view text, const NumericLayout& layout);
// "0.001" for 0.001 with three decimals: the range message's form.
std::string PlainNumber(double value, int decimals);

// A character value shown through its picture: literals of the template in
// their places, capitals where the picture asks for them, cut or padded to
// `width`.
std::string FormatText(std::string_view text, const Picture& picture, int width);

}  // namespace tq::entry
