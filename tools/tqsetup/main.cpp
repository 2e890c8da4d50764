// tqsetup: makes a product directory ready for an office, and keeps the
// office's drive map.
//
//   tqsetup DIR [--upgrade] [--make-forms-folders] [--wp-macros DOSPATH] [--forms DOSPATH]...
//   tqsetup --dosbox FILE [DIR ...]
//   tqsetup --print-dosbox
//
// Creates DIR when needed, the five empty databases with their indexes, the
// templates and product macros from the installed ones, and a Tquill.CFG
// whose product path is DIR's DOS path (through the drive map). Never
// replaces a database or a file the office has changed, and says what it left
// alone; --upgrade replaces the product files an earlier set-up installed
// with the installed ones. The drives it used are kept in the user's drive
// map file, which it changes only when asked to. The help text is in
// tqsetup_help.cpp.
#include <langinfo.h>
#include <unistd.h>

#include <clocale>

#include <filesystem>
#include <iostream>
#include <string>

#include "office/drive_map.h"
#include "platform/process/installed_files.h"
#include "platform/program_words.h"
#include "tools/tqsetup/drive_commands.h"
#include "tools/tqsetup/office_setup.h"
#include "tools/tqsetup/path_argument.h"
#include "tools/tqsetup/tqsetup_help.h"

namespace tq::setup {

constexpr std::string_view kOptionWords[] = {
    "--upgrade",      "--make-forms-folders", "--wp-macros", "--forms", "--from",   "--dosbox",
    "--print-dosbox", "--replace-drives",     "-h",          "--help",  "--version"};

// The options that take the next word as their value (given here without one).
bool TakesAValue(std::string_view arg) {
  return arg == "--wp-macros" || arg == "--forms" || arg == "--from" || arg == "--dosbox";
}

}  // namespace tq::setup

namespace {

int Usage() {
  std::cerr << "usage: tqsetup DIR [--upgrade] [--make-forms-folders] [--wp-macros DOSPATH]\n"
               "               [--forms DOSPATH]... [--replace-drives]\n"
               "       tqsetup --dosbox FILE [DIR ...] | tqsetup --print-dosbox\n"
               "(tqsetup --help tells more)\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // The charset the paths on the command line are typed in.
  std::setlocale(LC_CTYPE, "");
  const std::string charset = nl_langinfo(CODESET);
  tq::setup::SetupRequest request;
  request.productFiles = tq::InstalledDataFolder().value_or(std::filesystem::path());
  tq::setup::DriveCommandOptions driveOptions;
  std::string directory;
  std::string dosboxConfig;
  bool printDosbox = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << tq::setup::kHelpText;
      return 0;
    }
    if (arg == "--version") {
      std::cout << tq::VersionLine("tqsetup");
      return 0;
    }
    if (arg == "--upgrade") {
      request.upgrade = true;
    } else if (arg == "--make-forms-folders") {
      request.makeFormsFolders = true;
    } else if (arg == "--print-dosbox") {
      printDosbox = true;
    } else if (arg == "--replace-drives") {
      driveOptions.replace = true;
    } else if ((arg == "--wp-macros" || arg == "--forms" || arg == "--from" || arg == "--dosbox") &&
               i + 1 < argc) {
      const std::string value = argv[++i];
      if (arg == "--wp-macros" || arg == "--forms") {
        const tq::setup::PathArgument path = tq::setup::PathArgumentToCp437(value, charset);
        if (!path.error.empty()) {
          std::cerr << "tqsetup: " << arg << " " << path.error << "\n";
          return 1;
        }
        (arg == "--forms" ? request.formPaths.emplace_back() : request.wpMacroPath) = path.cp437;
      } else if (arg == "--dosbox") {
        dosboxConfig = value;
      } else {
        request.productFiles = value;
      }
    } else if (!arg.empty() && arg[0] != '-' && directory.empty()) {
      directory = arg;
    } else {
      if (arg.starts_with("-") && !tq::setup::TakesAValue(arg)) {
        std::cerr << tq::RefusedWord("tqsetup", arg, tq::setup::kOptionWords);
      }
      return Usage();
    }
  }
  if (directory.empty() && dosboxConfig.empty() && !printDosbox) return Usage();

  if (!dosboxConfig.empty() &&
      !tq::setup::MapDrivesFromDosbox(dosboxConfig, driveOptions, std::cout, std::cerr)) {
    return 1;
  }
  const tq::LoadedDrives drives = tq::office::HostDriveMap();
  if (!drives.error.empty()) {
    std::cerr << "tqsetup: " << drives.error << "\n";
    return 1;
  }
  if (printDosbox && !tq::setup::PrintDosboxMounts(drives.drives, std::cout, std::cerr)) return 1;
  if (directory.empty()) return 0;

  request.directory = directory;
  request.drives = drives.drives;
  const tq::setup::SetupReport report = tq::setup::SetUpOffice(request);
  for (const tq::setup::SetupStep& step : report.steps) {
    std::cout << step.file << ": " << step.what << "\n";
  }
  for (const std::string& error : report.errors) std::cerr << "tqsetup: " << error << "\n";
  if (!report.errors.empty()) return 1;
  // The map the set-up went by, an inferred drive included, so that the
  // office's programs find the same drives without the variables; the one
  // just taken from DOSBox is written already.
  if (dosboxConfig.empty() &&
      !tq::setup::SaveDrivesInUse(report.drives, driveOptions, std::cout, std::cerr)) {
    return 1;
  }
  return 0;
}
