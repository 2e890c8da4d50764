// tqmenu: shows a menu as WordPerfect will show it, by running the generated
// menu macros and the product's TqMenu in the macro interpreter, in the
// product directory. It takes numbers as TqMenu does and says which document
// WordPerfect would merge, so that an office can check its menus after every
// rewrite without starting WordPerfect.
//
//   tqmenu MENU              on the terminal
//   tqmenu MENU ANSWER...    each answer typed and Enter, no terminal; then
//                            the last screen is printed
//
// MENU: courts, captions, forms, pleading, letter (or their menu start macros,
// GetCRT), or a launcher of WordPerfect's macro path (AltC, AltF, PSig,
// LSig); menu_names.h lists them. An answer "{Cancel}" presses Cancel
// instead. The help text and the exit statuses are in tqmenu_help.h.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "office/configuration.h"
#include "office/drive_map.h"
#include "platform/console/console.h"
#include "platform/console/terminal_charset.h"
#include "platform/cp437.h"
#include "platform/dos_text.h"
#include "platform/files/host_file_system.h"
#include "platform/program_words.h"
#include "textui/text.h"
#include "tools/tqmenu/menu_names.h"
#include "tools/tqmenu/terminal_keys.h"
#include "tools/tqmenu/tqmenu_help.h"
#include "wpmacro/interpreter.h"

namespace {

using namespace tq;

int Usage() {
  std::cerr << "usage: tqmenu MENU [ANSWER...]  (tqmenu --help tells more)\n"
               "MENU: "
            << tqmenu::MenuList() << "\n";
  return tqmenu::kExitUsage;
}

bool IsHelp(const std::string& word) {
  return word == "--help" || word == "-h";
}

// The configuration tqmenu goes by: Tquill.CFG of the current directory, or
// the defaults when there is none.
struct OfficePaths {
  ConfigurationRecord configuration;
  bool configured = false;
  std::string problem;  // what stops the preview, or empty
};

// The drives of the configured paths, the product path's inferred from the
// current directory as tquill51 does.
OfficePaths ReadOfficePaths(HostFileSystem& files) {
  OfficePaths office;
  SetDefaultPaths(office.configuration);
  office.configured = ReadConfigurationFile(files, office.configuration);
  office.problem = MapConfiguredDrives(office.configuration, files.drives(), "tqmenu", false);
  return office;
}

std::string FolderOf(OfficePaths& office, const tqmenu::MenuName& menu) {
  return std::string(TextView(menu.folder == tqmenu::MenuFolder::kProduct
                                  ? office.configuration.ProductPath()
                                  : office.configuration.WpMacroPath()));
}

// CP437 text as the terminal's charset (the locale's) shows it: UTF-8 on a
// UTF-8 terminal, the charset's own bytes or ASCII stand-ins elsewhere.
std::string ForTerminal(std::string_view cp437) {
  static const std::string charset = LocaleCharset();
  return Cp437TextForTerminal(cp437, charset);
}

// A DOS folder ("C:\TQUILL\") and the host folder it stands for.
std::string Where(HostFileSystem& files, const std::string& folder) {
  const std::string shown = folder.empty() ? "the current directory" : ForTerminal(folder);
  const std::optional<std::string> host =
      files.HostPathOf(folder.empty() ? "." : folder.substr(0, folder.size() - 1));
  return shown + " (" + (host ? *host : "on no mapped drive") + ")";
}

// The current directory as DOS sees it through the drive map, if a drive
// holds it.
std::string CurrentDosPath(HostFileSystem& files) {
  const std::string& here = files.CurrentDirectory();
  const std::optional<char> letter = files.drives().LetterHolding(here);
  const std::optional<std::string> root = files.drives().FolderHolding(here);
  if (!letter || !root) return "on no mapped drive";
  std::string path = std::string(1, *letter) + ":\\";
  for (const auto& part : std::filesystem::path(here).lexically_relative(*root)) {
    if (part != ".") path += DosUpper(part.string()) + "\\";
  }
  return ForTerminal(path);
}

bool MacroThere(HostFileSystem& files, const std::string& dosName) {
  const Result<ResolvedName> name = files.Resolve(dosName);
  return name && name->exists;
}

// A menu can be shown when its macro is there, and for a launcher the menu
// or file it leads to as well.
bool CanShow(HostFileSystem& files, OfficePaths& office, const tqmenu::MenuName& menu) {
  if (!MacroThere(files, FolderOf(office, menu) + std::string(menu.macro) + ".WPM")) return false;
  const std::string product(TextView(office.configuration.ProductPath()));
  return menu.leadsTo.empty() || MacroThere(files, product + std::string(menu.leadsTo));
}

// Says that the menu's macro is missing, where it was looked for, and which
// menus this office can show.
int MenuMissing(HostFileSystem& files, OfficePaths& office, const tqmenu::MenuName& menu) {
  std::cerr << "tqmenu: the " << menu.word << " menu cannot start: no " << menu.macro << ".WPM in "
            << Where(files, FolderOf(office, menu)) << "; " << menu.writtenBy << " writes it\n";
  if (!office.configured) {
    std::cerr << "tqmenu: no Tquill.CFG in the current directory " << files.CurrentDirectory()
              << " (" << CurrentDosPath(files)
              << "), so the default paths stand in: run tqmenu in the product directory\n";
  }
  std::string here;
  for (const tqmenu::MenuName& other : tqmenu::AllMenus()) {
    if (CanShow(files, office, other)) here += (here.empty() ? "" : ", ") + std::string(other.word);
  }
  std::cerr << "tqmenu: "
            << (here.empty() ? "no menu can be shown here yet" : "menus here: " + here) << "\n";
  return tqmenu::kExitCannotRun;
}

void PrintScreen(const ScreenMemory& screen) {
  for (int row = 0; row < kScreenRows; ++row) {
    std::string line;
    for (int c = 0; c < kScreenColumns; ++c) line += static_cast<char>(screen.At(c, row).character);
    line.erase(line.find_last_not_of(' ') + 1);
    std::cout << ForTerminal(line) << "\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  if (IsHelp(argv[1])) {
    std::cout << tqmenu::kHelpText;
    return 0;
  }
  if (std::string_view(argv[1]) == "--version") {
    std::cout << VersionLine("tqmenu");
    return 0;
  }
  if (std::string(argv[1]).starts_with("-")) {
    constexpr std::string_view kOptions[] = {"-h", "--help", "--version"};
    std::cerr << RefusedWord("tqmenu", argv[1], kOptions);
    return Usage();
  }
  const tqmenu::MenuName* menu = tqmenu::FindMenu(argv[1]);
  if (menu == nullptr) {
    std::cerr << "tqmenu: " << argv[1] << " is no menu\n";
    return Usage();
  }
  const bool scripted = argc > 2;

  wpm::Words answers;
  for (int i = 2; i < argc; ++i) {
    const std::string answer = argv[i];
    if (answer == "{Cancel}") {
      answers.push_back(macro::key::kCancel);
    } else {
      const wpm::Words typed = wpm::ScriptedKeys::Typed(answer);
      answers.insert(answers.end(), typed.begin(), typed.end());
    }
  }

  LoadedDrives map = tq::office::HostDriveMap();
  if (!map.error.empty()) {
    std::cerr << "tqmenu: " << map.error << "\n";
    return tqmenu::kExitCannotRun;
  }
  HostFileSystem files(std::move(map.drives));
  OfficePaths office = ReadOfficePaths(files);
  if (!office.problem.empty()) {
    std::cerr << "tqmenu: " << office.problem << "\n";
    return tqmenu::kExitCannotRun;
  }
  // As WordPerfect runs it: the start macro by its full name, and names
  // without a folder looked for in the macro path too.
  const std::string start = FolderOf(office, *menu) + std::string(menu->macro);
  if (!MacroThere(files, start + ".WPM")) return MenuMissing(files, office, *menu);
  wpm::DosMacroLoader loader(files, std::string(TextView(office.configuration.WpMacroPath())));
  wpm::RunResult result;
  wpm::Words typed;
  if (scripted) {
    wpm::ScriptedKeys keys(answers);
    wpm::Interpreter interpreter(loader, keys);
    result = interpreter.Run(start);
    typed = interpreter.Typed();
    if (!keys.Screens().empty()) PrintScreen(keys.Screens().back());
  } else {
    // Raw, so that Ctrl-C is a key that ends the preview with its own status
    // and a word, rather than a signal.
    std::unique_ptr<Console> console = OpenConsole(ConsoleOptions{.raw = true});
    if (!console->HasTerminal()) {
      std::cerr << "tqmenu: no terminal; give the answers on the command line\n";
      return tqmenu::kExitUsage;
    }
    console->EnterFullScreen();
    tqmenu::TerminalKeys keys(*console);
    wpm::Interpreter interpreter(loader, keys);
    result = interpreter.Run(start);
    typed = interpreter.Typed();
    console->LeaveFullScreen();
    if (keys.interrupted()) {
      std::cerr << "tqmenu: stopped with Ctrl-C; no document chosen\n";
      return tqmenu::kExitInterrupted;
    }
  }

  if (result.outcome == wpm::Outcome::kError) {
    std::cerr << "tqmenu: " << result.error << "\n";
    return tqmenu::kExitCannotRun;
  }
  if (result.outcome == wpm::Outcome::kOutOfKeys) {
    std::cout << "The menu was still asking when the answers ran out.\n";
  }
  const std::optional<std::string> merged = wpm::MergedFile(typed);
  if (!merged) {
    std::cout << "No document chosen.\n";
    return tqmenu::kExitNoneChosen;
  }
  const Result<ResolvedName> host = files.Resolve(*merged);
  std::cout << "WordPerfect would merge " << ForTerminal(*merged);
  if (!host) {
    std::cout << " (its drive is not mapped to a host folder)\n";
  } else if (!host->exists) {
    std::cout << " (missing: " << host->host.string() << ")\n";
  } else {
    std::cout << " (" << host->host.string() << ")\n";
  }
  return tqmenu::kExitMerged;
}
