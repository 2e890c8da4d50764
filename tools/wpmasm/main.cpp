// wpmasm: assembles a macro source into a .WPM file, or shows a .WPM file as
// source.
//
//   wpmasm [--strict] SOURCE OUTPUT.WPM   assemble; warnings name the line
//   wpmasm -d FILE.WPM                    disassemble to standard output
//
// The assembler warns where WordPerfect would read an argument as another
// kind than the source hands it (argument_check.h); --strict makes a warning
// an error, and no file is written then. The help text and the exit statuses
// are in wpmasm_help.cpp.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/program_words.h"
#include "tools/wpmasm/wpmasm_help.h"
#include "wpmacro/argument_check.h"
#include "wpmacro/assembler.h"
#include "wpmacro/editor_layout.h"
#include "wpmacro/macro_file.h"

namespace {

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

int Usage() {
  std::cerr << "usage: wpmasm [--strict] SOURCE OUTPUT.WPM | wpmasm -d FILE.WPM\n"
               "(wpmasm --help tells more)\n";
  return 2;
}

int Disassemble(const std::string& path) {
  std::string input;
  if (!ReadFile(path, input)) {
    std::cerr << "wpmasm: cannot read " << path << "\n";
    return 1;
  }
  const tq::Result<std::vector<uint16_t>> body = tq::wpm::MacroBody(input);
  if (!body) {
    std::cerr << "wpmasm: " << path << ": " << body.error() << "\n";
    return 1;
  }
  std::cout << tq::wpm::DisassembleInEditorLayout(*body);
  return 0;
}

int Assemble(const std::string& source, const std::string& output, bool strict) {
  std::string input;
  if (!ReadFile(source, input)) {
    std::cerr << "wpmasm: cannot read " << source << "\n";
    return 1;
  }
  const tq::Result<std::vector<uint16_t>> words = tq::wpm::Assemble(input);
  if (!words) {
    // The message begins with the line: "SOURCE:LINE: message".
    std::cerr << source << ":" << words.error() << "\n";
    return 1;
  }
  const std::vector<tq::wpm::MacroWarning> warnings = tq::wpm::CheckArgumentKinds(*words);
  for (const tq::wpm::MacroWarning& w : warnings) {
    std::cerr << source << ":" << w.line << ": " << (strict ? "error" : "warning") << ": "
              << w.message << "\n";
  }
  if (strict && !warnings.empty()) return 1;
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  const std::string bytes = tq::wpm::MacroFileBytes(*words);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::cerr << "wpmasm: cannot write " << output << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::cout << tq::wpmasm::kHelpText;
    return 0;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::cout << tq::VersionLine("wpmasm");
    return 0;
  }
  std::vector<std::string> args(argv + 1, argv + argc);
  for (const std::string& arg : args) {
    if (arg.size() > 1 && arg[0] == '-' && arg != "-d" && arg != "--strict") {
      constexpr std::string_view kOptions[] = {"-h", "--help", "--version", "--strict", "-d"};
      std::cerr << tq::RefusedWord("wpmasm", arg, kOptions);
      return Usage();
    }
  }
  bool strict = false;
  if (!args.empty() && args[0] == "--strict") {
    strict = true;
    args.erase(args.begin());
  }
  if (args.size() != 2) return Usage();
  if (args[0] == "-d") return strict ? Usage() : Disassemble(args[1]);
  return Assemble(args[0], args[1], strict);
}
