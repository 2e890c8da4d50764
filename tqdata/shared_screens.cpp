/*
 * Builds pieces for the database descriptions: a numbered paper margin, a menu of three choices,
 * and a test for a blank first field.
 */
#include "tqdata/descriptions.h"

namespace tq::tqdata::screens {

// `numberEnd` is the index, from 0, of the last digit. MarginText(12, 5, 8) puts "12" at 4 and 5
// of eight blanks; a number of 0 or less leaves the margin blank.
std::string MarginText(int number, int numberEnd, int width) {
  std::string text(static_cast<size_t>(width), ' ');
  if (number > 0) {
    const std::string digits = std::to_string(number);
    text.replace(static_cast<size_t>(numberEnd + 1) - digits.size(), digits.size(), digits);
  }
  return text;
}

DatabaseMenu StandardMenu(const std::string& title, int sideLines, const std::string& finished) {
  constexpr char kDH = entry::box::kDoubleHorizontal;
  DatabaseMenu menu;
  menu.draw = {
      Box(6, 20, 16, 56, true),
      Say(6, 21 + sideLines, title),
      Say(9, 28, finished),
      Say(11, 28, "1 - Add new records"),
      Say(13, 28, "2 - Edit/View records"),
      Say(16, 21, Run(kDH, 10) + " YOUR CHOICE : : " + Run(kDH, 8)),
  };
  menu.keys = "012FAE";
  menu.echoRow = 16;
  menu.echoColumn = 45;
  return menu;
}

// Suits layouts whose first field is a character field; a numeric field's text is empty and would
// count as blank.
bool DescriptionBlank(const RecordValues& values) {
  return IsBlank(values.text[0]);
}

}  // namespace tq::tqdata::screens
