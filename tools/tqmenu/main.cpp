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
// macro (GetCRT). An answer "{Cancel}" presses Cancel instead.
// Exit status: 0 a document would be merged, 1 none was chosen, 2 usage, 3 the
// macros cannot run.
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/host_file_system.h"
#include "tools/tqmenu/terminal_keys.h"
#include "wpmacro/interpreter.h"

namespace {

using namespace tq;

int Usage() {
  std::cerr << "usage: tqmenu MENU [ANSWER...]\n"
               "  MENU: courts, captions, forms, pleading, letter, or a menu start macro\n"
               "  run in the product directory; each ANSWER is typed and Enter pressed\n";
  return 2;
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
  if (argc < 2 || std::string(argv[1]) == "--help") return Usage();
  const std::string start = StartMacro(argv[1]);
  const bool scripted = argc > 2;

  wpm::Words answers;
  for (int i = 2; i < argc; ++i) {
    const std::string answer = argv[i];
    if (answer == "{Cancel}") {
      answers.push_back(wpm::kCancelKey);
    } else {
      const wpm::Words typed = wpm::ScriptedKeys::Typed(answer);
      answers.insert(answers.end(), typed.begin(), typed.end());
    }
  }

  HostFileSystem files(DriveFolders::FromEnvironment());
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
    std::unique_ptr<Console> console = OpenConsole();
    if (!console->HasTerminal()) {
      std::cerr << "tqmenu: no terminal; give the answers on the command line\n";
      return 2;
    }
    console->EnterFullScreen();
    tqmenu::TerminalKeys keys(*console);
    wpm::Interpreter interpreter(loader, keys);
    result = interpreter.Run(start);
    typed = interpreter.Typed();
    console->LeaveFullScreen();
  }

  if (result.outcome == wpm::Outcome::kError) {
    std::cerr << "tqmenu: " << result.error << "\n";
    return 3;
  }
  if (result.outcome == wpm::Outcome::kOutOfKeys) {
    std::cout << "The menu was still asking when the answers ran out.\n";
  }
  const std::optional<std::string> merged = wpm::MergedFile(typed);
  if (!merged) {
    std::cout << "No document chosen.\n";
    return 1;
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
  return 0;
}
