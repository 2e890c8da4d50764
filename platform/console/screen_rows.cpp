/*
 * Breaks a message greedily, filling each row with as many whole words as fit.
 */
#include "platform/console/screen_rows.h"

namespace tq {

std::vector<std::string> MessageRows(std::string_view message, size_t width) {
  std::vector<std::string> rows;
  if (width == 0) return rows;
  while (message.size() > width) {
    // Index `width` counts too: at width 5, "hello you" gives "hello" and "you".
    size_t cut = message.rfind(' ', width);
    const bool atBlank = cut != std::string_view::npos && cut > 0;
    if (!atBlank) cut = width;
    rows.emplace_back(message.substr(0, cut));
    message.remove_prefix(atBlank ? cut + 1 : cut);
  }
  rows.emplace_back(message);
  return rows;
}

}  // namespace tq
