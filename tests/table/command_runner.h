// Runs a command through the shell with given standard input and gives back
// its exit status and output, for tests of the installed-style programs.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/temp_folder.h"

namespace tq::table::testing {

// Passes bytes between a test and a shell command through files in the caller's scratch folder.
// RunShell writes the input file, adds redirections of all three standard streams to quoted paths
// there, runs the line and reads both outputs back into a RunResult. A second run in the same
// folder overwrites the files of the first.
struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteWhole(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Closes the quotation, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
inline std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

using test::TempFolder;

inline RunResult RunShell(const TempFolder& scratch, const std::string& command,
                          const std::string& input = "") {
  WriteWhole(scratch.path() / "stdin.txt", input);
  const std::string line = command + " <" + Quote(scratch / "stdin.txt") + " >" +
                           Quote(scratch / "stdout.txt") + " 2>" + Quote(scratch / "stderr.txt");
  const int raw = std::system(line.c_str());
  RunResult r;
  // Only a normal exit has a code, 0 to 255; an end by a signal stays apart from these as -1.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = ReadWhole(scratch.path() / "stdout.txt");
  r.err = ReadWhole(scratch.path() / "stderr.txt");
  return r;
}

}  // namespace tq::table::testing
