// The three working paths that the generated files are built from. A path
// holds up to 45 characters, NUL-terminated when shorter, and ends with '\'
// or is empty, so a file name is appended by plain concatenation.
#pragma once

#include <array>

namespace tq {

using PathText = std::array<char, 45>;

struct WorkingPaths {
  PathText wpMacroPath{};
  PathText productPath{};
  PathText currentFormPath{};
};

}  // namespace tq
