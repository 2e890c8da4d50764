// A macro file: the 57-byte macro prefix, then the body words, low byte first.
// Reading accepts any body offset the prefix gives (WordPerfect's own macros
// carry a description before the body, often at an odd offset).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace tq::wpm {

std::string MacroFileBytes(const std::vector<uint16_t>& body);

// The body words of a macro file, or what is wrong with it.
Result<std::vector<uint16_t>> MacroBody(std::string_view file);

}  // namespace tq::wpm
