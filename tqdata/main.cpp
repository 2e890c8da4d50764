// tqdata: the data-entry program, started by tquill51 in the product
// directory. Opens the databases there by bare name.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "entry/entry.h"
#include "office/drive_map.h"
#include "office/folder_in_words.h"
#include "office/product_directory.h"
#include "platform/console/console.h"
#include "platform/program_words.h"
#include "table/file_env.h"
#include "tqdata/help_text.h"
#include "tqdata/main_menu.h"
#include "tqdata/program_state.h"

int main(int argc, char** argv) {
  if (argc > 1) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
      std::cout << tq::tqdata::kUsage;
      return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
      std::cout << tq::VersionLine("tqdata");
      return 0;
    }
    constexpr std::string_view kOptions[] = {"-h", "--help", "--version"};
    // The first word that is no option; an option with more after it has the
    // word after it refused.
    const bool firstIsOption =
        std::ranges::find(kOptions, std::string_view(argv[1])) != std::end(kOptions);
    std::cerr << tq::RefusedWord("tqdata", argv[firstIsOption ? 2 : 1], kOptions);
    return tq::kExitWrongUsage;
  }
  // Raw, so that Ctrl-C, Ctrl-S and Ctrl-Z are the keys PgDn, Left and
  // Ctrl-Left, never an interrupt, a freeze or a suspend.
  if (const tq::LoadedDrives map = tq::office::HostDriveMap(); !map.error.empty()) {
    std::cerr << "tqdata: " << map.error << "\n";
    return 1;
  }
  std::unique_ptr<tq::Console> console = tq::OpenConsole(tq::ConsoleOptions{.raw = true});
  if (!console->HasTerminal()) {
    std::cerr << "tqdata needs a terminal: it is a full-screen program\n";
    return 1;
  }
  // The tables by bare name in the current directory; the drives of the
  // forms paths come from the drive map (its files, and the TQ_DRIVE_
  // variables that the front end set), or the product drive is inferred here
  // as the front end does.
  tq::HostFileSystem files(tq::office::ProductDrives({}));
  tq::table::Env env(files);
  tq::entry::EntryScreen screen(*console);
  tq::tqdata::ProgramState state(screen, env);
  state.folderInWords = tq::FolderInWords(files.drives(), files.CurrentDirectory());
  console->EnterFullScreen();
  tq::tqdata::RunMainMenu(state);
  screen.ClearScreen();
  console->Present();
  console->LeaveFullScreen();
  return 0;
}
