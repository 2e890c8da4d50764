// What tqdata costs on a real terminal: a whole session on the terminal
// console over a pseudo-terminal (its other end drained by a thread), and the
// bytes sent for each key, against a full repaint of the screen the key
// worked on, measured in the same run:
//   - a character typed into a get of the court screen;
//   - N (next record) in the courts loop;
//   - PgDn / PgUp between the two caption screens;
//   - in the forms browse, Down on the last list row (the list scrolls by a
//     line and one row is drawn), against a repaint of the browse screen and
//     against PgDn (every list row drawn anew).
// The repaint is what the terminal console sends to draw the whole screen on
// a cleared terminal (after giving the terminal back and taking it again).
// Usage: bench_tqdata_bytes [FOLDER] (scratch folder; default: a new one
// under the system's temporary directory, removed at the end).
#include <unistd.h>

#include <filesystem>

#include "bench/tqdata/tqdata_bench_support.h"
#include "entry/entry.h"
#include "office/product_directory.h"
#include "platform/console/terminal_console.h"
#include "tqdata/main_menu.h"
#include "tqdata/program_state.h"

namespace {

using namespace tq::bench;
namespace fs = std::filesystem;

std::vector<Key> Times(const Key& k, int n) {
  return std::vector<Key>(static_cast<size_t>(n), k);
}

}  // namespace

int main(int argc, char** argv) {
  const bool ownFolder = argc <= 1;
  const fs::path folder =
      ownFolder ? fs::temp_directory_path() / ("tq_tqdata_bytes_" + std::to_string(getpid()))
                : fs::path(argv[1]);
  fs::create_directories(folder);
  tq::office::ProductEnv env(folder);
  WriteCourts(env, 200);
  WriteCaptions(env, 200);
  WriteForms(env, 300);

  // The session. Repaints are measured at the read of the first key of the
  // actions named in `repaintAt`.
  Script s;
  s.Add("enter courts", "22");
  s.Add("repaint: courts", std::vector<Key>{});
  for (int i = 0; i < 50; ++i) s.Add("N", "N");
  s.Add("edit", "E");
  for (int i = 0; i < 25; ++i) s.Add("typed character", std::string(1, char('a' + i)));
  s.Add("end edit", {CtrlW()});
  s.Add("leave courts", "F0");
  s.Add("enter captions", "32");
  s.Add("repaint: caption screen 1", std::vector<Key>{});
  s.Add("switch", {PgDn()});
  s.Add("repaint: caption screen 2", std::vector<Key>{});
  for (int i = 0; i < 20; ++i) {
    s.Add("switch", {PgUp()});
    s.Add("switch", {PgDn()});
  }
  s.Add("switch", {PgUp()});
  s.Add("leave captions", "F0");
  s.Add("enter browse", "43");
  s.Add("Down within the list", Times(Down(), 18));
  s.Add("repaint: browse", std::vector<Key>{});
  for (int i = 0; i < 50; ++i) s.Add("Down at the last row", {Down()});
  for (int i = 0; i < 10; ++i) s.Add("PgDn", {PgDn()});
  s.Add("leave", "F00");

  // The reads at which a repaint is measured: the first key after each
  // "repaint:" mark.
  std::map<size_t, std::string> repaintAt;
  for (const Script::Action& a : s.actions())
    if (a.label.rfind("repaint: ", 0) == 0) repaintAt[a.firstKey] = a.label.substr(9);

  // The session twice, each on a terminal of its own: once for the keys,
  // once for the repaints, so that the keys are counted as a session that
  // never gives the terminal back sends them.
  std::map<std::string, uint64_t> repaints;
  auto run = [&](bool measureRepaints) {
    Pty pty;
    std::unique_ptr<tq::TerminalConsole> terminal = OpenTerminal(pty);
    auto console = std::make_unique<RecordingConsole>(
        *terminal, [&] { return terminal->BytesSent(); },
        [&](size_t read) {
          auto at = repaintAt.find(read);
          if (measureRepaints && at != repaintAt.end()) {
            terminal->ReleaseTerminal();
            const uint64_t before = terminal->BytesSent();
            terminal->ReclaimTerminal();
            repaints[at->second] = terminal->BytesSent() - before;
          }
          if (read < s.keys().size()) pty.Type(s.keys()[read].bytes);
        },
        WriteCallsSoFar);
    tq::entry::EntryScreen screen(*console);
    tq::tqdata::ProgramState state(screen, env);
    tq::tqdata::RunMainMenu(state);
    if (console->Reads() != s.keys().size()) {
      Fail("the session read " + std::to_string(console->Reads()) + " keys, the script has " +
           std::to_string(s.keys().size()));
    }
    return std::make_pair(BytesByLabel(s, *console), WritesByLabel(s, *console));
  };
  const auto [bytes, writes] = run(false);
  run(true);

  auto mean = [&](const std::string& label) { return bytes.at(label).Mean(); };
  auto repaint = [&](const std::string& name) { return static_cast<double>(repaints.at(name)); };
  const double captionRepaint = (repaint("caption screen 1") + repaint("caption screen 2")) / 2;
  std::printf(
      "tqdata on a terminal (xterm-256color, 80 x 25), bytes per key against a full\n"
      "repaint of the same screen, in one run (writes: write calls per key):\n");
  std::printf("  %-44s %8s %10s %9s %7s\n", "key", "bytes", "repaint", "ratio", "writes");
  auto line = [&](const char* what, const std::string& label, double r, int keys = 1) {
    const double b = mean(label) / keys;
    std::printf("  %-44s %8.1f %10.0f %9.4f %7.2f\n", what, b, r, b / r,
                writes.at(label).Mean() / keys);
  };
  line("typed character in a get (court screen)", "typed character", repaint("courts"));
  line("N, next record (courts loop)", "N", repaint("courts"));
  line("PgDn/PgUp between the caption screens", "switch", captionRepaint);
  line("browse: Down on the last list row", "Down at the last row", repaint("browse"));
  line("browse: Down within the list", "Down within the list", repaint("browse"), 18);
  line("browse: PgDn (every list row anew)", "PgDn", repaint("browse"));
  std::printf("  browse: Down on the last row against a PgDn: %.4f\n",
              mean("Down at the last row") / mean("PgDn"));

  if (ownFolder) fs::remove_all(folder);
  return 0;
}
