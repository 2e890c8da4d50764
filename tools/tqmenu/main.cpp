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
// MENU: courts, captions, forms, pleading, letter, or the name of a menu start
// macro (GetCRT). An answer "{Cancel}" presses Cancel instead. The help text
// and the exit statuses are in tqmenu_help.h.
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "office/configuration.h"
#include "office/drive_map.h"
#include "platform/console/console.h"
#include "platform/cp437.h"
#include "platform/files/host_file_system.h"
#include "platform/program_words.h"
#include "tools/tqmenu/terminal_keys.h"
#include "tools/tqmenu/tqmenu_help.h"
#include "wpmacro/interpreter.h"

namespace {

using namespace tq;

int Usage() {
  std::cerr << "usage: tqmenu MENU [ANSWER...]  (tqmenu --help tells more)\n";
  return tqmenu::kExitUsage;
}

bool IsHelp(const std::string& word) {
  return word == "--help" || word == "-h";
}

// The drives of the configured paths, the product path's inferred from the
// current directory as tquill51 does; the configuration's defaults stand in
// when there is no Tquill.CFG. Empty, or what stops the preview.
std::string MapDrivesOfConfiguration(HostFileSystem& files) {
  ConfigurationRecord configuration;
  SetDefaultPaths(configuration);
  ReadConfigurationFile(files, configuration);
  return MapConfiguredDrives(configuration, files.drives(), "tqmenu", false);
}

std::string StartMacro(const std::string& menu) {
  static const std::map<std::string, std::string> kStarts = {{"courts", "GetCRT"},
                                                             {"captions", "GetBOX"},
                                                             {"forms", "GetForm"},
                                                             {"pleading", "GetPSig"},
                                                             {"letter", "GetLSig"}};
  const auto it = kStarts.find(menu);
  return it == kStarts.end() ? menu : it->second;
}

void PrintScreen(const ScreenMemory& screen) {
  for (int row = 0; row < kScreenRows; ++row) {
    std::string line;
    for (int c = 0; c < kScreenColumns; ++c) line += static_cast<char>(screen.At(c, row).character);
    line.erase(line.find_last_not_of(' ') + 1);
    std::cout << Cp437TextToUtf8(line) << "\n";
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
  const std::string start = StartMacro(argv[1]);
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
  if (const std::string problem = MapDrivesOfConfiguration(files); !problem.empty()) {
    std::cerr << "tqmenu: " << problem << "\n";
    return tqmenu::kExitCannotRun;
  }
  wpm::DosMacroLoader loader(files, "");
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
  std::cout << "WordPerfect would merge " << Cp437TextToUtf8(*merged);
  if (!host) {
    std::cout << " (its drive is not mapped to a host folder)\n";
  } else if (!host->exists) {
    std::cout << " (missing: " << host->host.string() << ")\n";
  } else {
    std::cout << " (" << host->host.string() << ")\n";
  }
  return tqmenu::kExitMerged;
}
