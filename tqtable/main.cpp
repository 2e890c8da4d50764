// tqtable: maintenance of the data-entry tables for people and scripts.
#include <algorithm>
#include <iostream>
#include <string>
#include <string_view>

#include "office/drive_map.h"
#include "platform/program_words.h"
#include "tqtable/commands.h"
#include "tqtable/help.h"

int main(int argc, char** argv) {
  using namespace tq::tqtable;
  Streams io{std::cin, std::cout, std::cerr};
  if (argc < 2) {
    std::cerr << Usage();
    return 2;
  }
  const std::string command = argv[1];
  Args args(argv + 2, argv + argc);
  if (command == "--help" || command == "-h" || command == "help") {
    std::cout << Usage();
    return 0;
  }
  if (command == "--version") {
    std::cout << tq::VersionLine("tqtable");
    return 0;
  }
  if (command.starts_with("-")) {
    constexpr std::string_view kOptions[] = {"-h", "--help", "--version"};
    std::cerr << tq::RefusedWord("tqtable", command, kOptions) << Usage();
    return tq::kExitWrongUsage;
  }
  // The options of the commands; any other word with a dash would be taken
  // for a file's name.
  constexpr std::string_view kCommandOptions[] = {"--index", "--yes", "-h", "--help"};
  for (const std::string& a : args) {
    if (a.size() > 1 && a[0] == '-' &&
        std::ranges::find(kCommandOptions, std::string_view(a)) == std::end(kCommandOptions)) {
      std::cerr << tq::RefusedWord("tqtable " + command, a, kCommandOptions) << Usage();
      return tq::kExitWrongUsage;
    }
  }
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      const std::string help = CommandHelp(command);
      if (help.empty()) break;
      std::cout << help;
      return 0;
    }
  }
  // The tables' drives come from the drive map: a map file that cannot be
  // used stops every command before it reads or writes.
  if (const tq::LoadedDrives map = tq::office::HostDriveMap(); !map.error.empty()) {
    std::cerr << "tqtable: " << map.error << "\n";
    return 1;
  }
  if (command == "create") return RunCreate(args, io);
  if (command == "dump") return RunDump(args, io);
  if (command == "import") return RunImport(args, io);
  if (command == "check") return RunCheck(args, io);
  if (command == "reindex") return RunReindex(args, io);
  if (command == "pack") return RunPack(args, io);
  if (command == "repair") return RunRepair(args, io);
  std::cerr << "tqtable: unknown command \"" << command << "\"\n" << Usage();
  return 2;
}
