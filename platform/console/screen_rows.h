// A message laid out on the rows of the 80-column screen: broken at a blank
// onto the next row when it is longer than a row, so that nothing of it is
// cut; a word longer than a row is broken at the row's end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console.h"

namespace tq {

// The rows, each at most `width` characters; the blank at a break is dropped,
// so the rows joined with one blank give the message back.
std::vector<std::string> MessageRows(std::string_view message, size_t width = kScreenColumns);

}  // namespace tq
