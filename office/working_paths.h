// The three working paths that the generated files are built from. A path
// holds up to 45 characters, NUL-terminated when shorter, and ends with '\'
// or is empty, so a file name is appended by plain concatenation.
#pragma once

#include <array>
#include <cstring>
#include <string_view>

namespace tq {

using PathText = std::array<char, 45>;

// The path up to its NUL, or all 45 characters when it has none.
inline std::string_view PathView(const PathText& path) {
  return {path.data(), strnlen(path.data(), path.size())};
}

struct WorkingPaths {
  PathText wpMacroPath{};
  PathText productPath{};
  PathText currentFormPath{};
};

}  // namespace tq
