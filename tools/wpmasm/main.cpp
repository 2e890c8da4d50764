// wpmasm: assembles a macro source into a .WPM file, or shows a .WPM file as
// source.
//
//   wpmasm SOURCE OUTPUT.WPM     assemble
//   wpmasm -d FILE.WPM           disassemble to standard output
//
// The help text and the exit statuses are in wpmasm_help.cpp.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "tools/wpmasm/wpmasm_help.h"
#include "wpmacro/assembler.h"
#include "wpmacro/disassembler.h"
#include "wpmacro/macro_file.h"

namespace {

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

int Usage() {
  std::cerr << "usage: wpmasm SOURCE OUTPUT.WPM | wpmasm -d FILE.WPM  (wpmasm --help tells more)\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::cout << tq::wpmasm::kHelpText;
    return 0;
  }
  if (argc != 3) return Usage();
  const std::string first = argv[1];
  const std::string second = argv[2];
  std::string input;
  if (first == "-d") {
    if (!ReadFile(second, input)) {
      std::cerr << "wpmasm: cannot read " << second << "\n";
      return 1;
    }
    auto body = tq::wpm::MacroBody(input);
    if (const std::string* error = std::get_if<std::string>(&body)) {
      std::cerr << "wpmasm: " << second << ": " << *error << "\n";
      return 1;
    }
    std::cout << tq::wpm::Disassemble(std::get<std::vector<uint16_t>>(body));
    return 0;
  }
  if (!ReadFile(first, input)) {
    std::cerr << "wpmasm: cannot read " << first << "\n";
    return 1;
  }
  const tq::wpm::Assembly assembly = tq::wpm::Assemble(input);
  if (assembly.error) {
    std::cerr << first << ":" << assembly.error->line << ": " << assembly.error->message << "\n";
    return 1;
  }
  std::ofstream out(second, std::ios::binary | std::ios::trunc);
  const std::string bytes = tq::wpm::MacroFileBytes(assembly.words);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::cerr << "wpmasm: cannot write " << second << "\n";
    return 1;
  }
  return 0;
}
