/*
 * Runs the libwpd command line tools on a generated document, moves whole files in and out of
 * strings, and gives each test a temporary directory of its own. The tools' output is captured
 * through a pipe, and nullopt tells a caller that no tool could be run. The directory is the
 * process's current one between SetUp and TearDown, so relative names in tests resolve there.
 */
#include "tests/wpoutput/wpd_text.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace tq::test {

namespace fs = std::filesystem;

namespace {

// The path goes between single quotes, so it may hold blanks but no single quote. The tool's exit
// status is not looked at.
std::optional<std::string> RunTool(const char* tool, const fs::path& file) {
  if (::access(tool, X_OK) != 0) return std::nullopt;
  const std::string command = std::string(tool) + " '" + file.string() + "' 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

}  // namespace

std::optional<std::string> WpdText(const fs::path& file) {
  return RunTool("/usr/bin/wpd2text", file);
}
std::optional<std::string> WpdRaw(const fs::path& file) {
  return RunTool("/usr/bin/wpd2raw", file);
}

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

std::string Hex(const std::string& bytes) {
  std::string out;
  char b[4];
  for (unsigned char c : bytes) {
    // Two digits, a blank and the NUL fill the four bytes exactly.
    std::snprintf(b, sizeof b, "%02X ", c);
    out += b;
  }
  if (!out.empty()) out.pop_back();
  return out;
}

void TempDirTest::SetUp() {
  old_ = fs::current_path();
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  // Parameterised tests have a slash in their names, which would read as a subfolder.
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  folder_ = std::make_unique<TempFolder>("tq_wp_" + name);
  dir_ = folder_->path();
  fs::current_path(dir_);
  files_ = std::make_unique<HostFileSystem>(DriveFolders{}, dir_.string());
}

void TempDirTest::TearDown() {
  // The old directory becomes current again before the temporary one is released.
  files_.reset();
  fs::current_path(old_);
  folder_.reset();
}

}  // namespace tq::test
