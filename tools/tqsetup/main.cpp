// tqsetup: makes a product directory ready for an office.
//
//   tqsetup DIR [--upgrade] [--wp-macros DOSPATH] [--forms DOSPATH]...
//
// Creates DIR when needed, the five empty databases with their indexes, the
// templates and product macros from the installed ones, and a Tquill.CFG
// whose product path is DIR's DOS path (through TQ_DRIVE_<letter>). Never
// replaces a database or a file the office has changed, and says what it left
// alone; --upgrade replaces the product files an earlier set-up installed
// with the installed ones.
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "platform/installed_files.h"
#include "tools/tqsetup/office_setup.h"

namespace {

int Usage() {
  std::cerr << "usage: tqsetup DIR [--upgrade] [--wp-macros DOSPATH] [--forms DOSPATH]...\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  tq::setup::SetupRequest request;
  request.productFiles = tq::InstalledDataFolder().value_or(std::filesystem::path());
  std::string directory;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--upgrade") {
      request.upgrade = true;
    } else if ((arg == "--wp-macros" || arg == "--forms" || arg == "--from") && i + 1 < argc) {
      const std::string value = argv[++i];
      if (arg == "--wp-macros") {
        request.wpMacroPath = value;
      } else if (arg == "--forms") {
        request.formPaths.push_back(value);
      } else {
        request.productFiles = value;
      }
    } else if (!arg.empty() && arg[0] != '-' && directory.empty()) {
      directory = arg;
    } else {
      return Usage();
    }
  }
  if (directory.empty()) return Usage();
  request.directory = directory;
  request.drives = tq::DriveFolders::FromEnvironment();
  const tq::setup::SetupReport report = tq::setup::SetUpOffice(request);
  for (const tq::setup::SetupStep& step : report.steps) {
    std::cout << step.file << ": " << step.what << "\n";
  }
  for (const std::string& error : report.errors) std::cerr << "tqsetup: " << error << "\n";
  return report.errors.empty() ? 0 : 1;
}
