// tquill51: the front end, started in the product directory. Wires the real
// console (which owns the break handling), the command tail, the child process
// and the rewrites into the run sequence.
#include <cstdlib>
#include <iostream>
#include <string_view>
#include <vector>

#include "frontend/forms_check.h"
#include "frontend/options.h"
#include "frontend/run_sequence.h"
#include "frontend/standard_rewrites.h"
#include "office/configuration.h"
#include "office/drive_map.h"
#include "platform/console/console.h"
#include "platform/files/host_file_system.h"
#include "platform/files/tallied_file_system.h"
#include "platform/process/child_process.h"
#include "platform/process/command_tail.h"
#include "platform/program_words.h"
#include "textui/screen.h"
#include "wpoutput/launchers.h"

int main(int argc, char** argv) {
  const std::string tail = tq::CaptureCommandTail(argc, argv);
  // A word that is no option is refused before anything is read or written,
  // so that "SIGNATURE" is not taken for a run without it.
  if (const std::vector<std::string> refused = tq::WordsThatAreNoOption(tail); !refused.empty()) {
    std::vector<std::string_view> words(tq::OptionWords().begin(), tq::OptionWords().end());
    words.insert(words.end(), {"-h", "--help", "/?", "--version"});
    std::cerr << tq::RefusedWord("tquill51", refused.front(), words);
    return tq::kExitWrongUsage;
  }
  if (tq::ReadOptionFlags(tail).version && !tq::ReadOptionFlags(tail).help) {
    std::cout << tq::VersionLine("tquill51");
    return 0;
  }
  const bool noColour = tq::HasOption(tail, "NOCOLOR");
  // NOCOLOR is the monochrome display: through NO_COLOR the terminal renders
  // attributes as a monochrome adapter does, and the data-entry program
  // started from here inherits it.
  if (noColour) setenv("NO_COLOR", "1", 1);
  std::unique_ptr<tq::Console> console = tq::OpenConsole();
  // The drive map files and variables; a map file that cannot be used stops
  // the run before anything is written, as a drive without a folder does.
  tq::LoadedDrives driveMap = tq::office::HostDriveMap();
  tq::HostFileSystem host(std::move(driveMap.drives));
  // Counts the files each rewrite replaces, for the account of the run.
  tq::TalliedFileSystem files(host);
  tq::Session session(*console, noColour, files);

  tq::ConfigurationRecord configuration;
  tq::SetDefaultPaths(configuration);
  tq::WorkingPaths paths;
  tq::FormsChecker formsCheck(session, configuration, paths);
  formsCheck.ReplaceFormsThrough(host);
  const auto rewrites = tq::StandardRewrites();

  tq::RunEnvironment environment{
      .session = session,
      .configuration = configuration,
      .paths = paths,
      .options = tq::ReadOptionFlags(tail),
      .rewrites = rewrites,
      .runChild = [](tq::Console& c) { return tq::RunChildProgram("TQDATA.EXE", c); },
      .writeLauncherMacros =
          [&files](const tq::WorkingPaths& p) { tq::WriteLauncherMacros(files, p); },
      .formsCheck = &formsCheck,
      .errors = &std::cerr,
      .drives = &host.drives(),
      .currentFolder = host.CurrentDirectory(),
      .tally = &files,
      .driveMapError = driveMap.error,
  };
  return tq::RunFrontEnd(environment);
}
