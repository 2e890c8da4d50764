// tqtable: maintenance of the data-entry tables for people and scripts.
#include <iostream>
#include <string>
#include <string_view>

#include "office/drive_map.h"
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
    std::cout << "tqtable 1.0\n";
    return 0;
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
