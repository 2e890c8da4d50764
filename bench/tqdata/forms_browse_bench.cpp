// The forms browse and isolate of tqdata on 100,000 forms, whole sessions on a
// pseudo-terminal, each figure as a ratio against a reference of the same run:
//   - terminal bytes of a Down at the last list row (a scroll and one drawn
//     row) against a repaint of the whole list (a change of pane);
//   - the time of Down there, of PgDn and of End against the table engine's
//     own index moves for the same records, without a screen;
//   - the time per record of an isolate that scans every form (one matches,
//     the last in number order) against Locate of the engine alone.
// A figure is the difference between a session with the keys and the same
// session without them, so opening the table does not count; median of five.
// Usage: forms_browse_bench [FORMS] (at least 1,000; 100,000 by default).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "database/layouts.h"
#include "database/table_structure.h"
#include "entry/entry.h"
#include "platform/console/terminal_console.h"
#include "table/condition.h"
#include "table/database.h"
#include "table/dbf_format.h"
#include "table/file_env.h"
#include "tests/support/table_envs.h"
#include "tqdata/main_menu.h"
#include "tqdata/program_state.h"
#include "tqdata/record_values.h"
#include "tqdata_bench_support.h"

namespace {

using namespace tq;
using Clock = std::chrono::steady_clock;

int kForms = 100000;  // or the first argument
constexpr const char* kDown = "\x1b[B";
constexpr const char* kRight = "\x1b[C";
constexpr const char* kLeft = "\x1b[D";
constexpr const char* kPgDn = "\x1b[6~";
constexpr const char* kHome = "\x1b[H";
constexpr const char* kEnd = "\x1b[F";

// Form i is numbered i / 1000 (the numbers repeat after 99.999) and named
// "Form i"; the one named "Needle" has the highest number.
void MakeForms(table::MemoryEnv& env) {
  const db::TableLayout& layout = db::kForms;
  std::string bytes = table::EncodeHeader(db::StructureOf(layout), kForms, env.Today());
  for (int i = 1; i <= kForms; ++i) {
    tqdata::RecordValues v = tqdata::BlankRecord(layout);
    v.number[0] = (i == kForms ? 99999 : (i - 1) % 99998 + 1) / 1000.0;
    v.text[1] = i == kForms ? "Needle" : "Form " + std::to_string(i);
    v.text[2] = "Comments on form " + std::to_string(i);
    v.text[3] = "F" + std::to_string(i % 10000000) + ".WP";
    v.text[4] = "N";
    for (size_t f = 1; f <= 4; ++f) v.text[f].resize(layout.fields[f].width, ' ');
    bytes += tqdata::EncodeRecord(layout, v);
  }
  bytes.push_back('\x1A');
  env.SetFile(layout.fileName, bytes);
}

struct Cost {
  double seconds = 0;
  double bytes = 0;
};

// One tqdata session on the keys (which must end it), timed from the first
// key on.
Cost Session(table::MemoryEnv& env, const std::string& keys) {
  bench::Pty pty;
  std::unique_ptr<TerminalConsole> console = bench::OpenTerminal(pty);
  entry::EntryScreen screen(*console);
  tqdata::ProgramState state(screen, env);
  console->EnterFullScreen();
  pty.Type(keys);
  const uint64_t before = console->BytesSent();
  const Clock::time_point start = Clock::now();
  tqdata::RunMainMenu(state);
  Cost cost{std::chrono::duration<double>(Clock::now() - start).count(),
            static_cast<double>(console->BytesSent() - before)};
  console->LeaveFullScreen();
  return cost;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The cost of `extra` keys inserted at `at` into `keys`, per repetition.
Cost PerKey(table::MemoryEnv& env, const std::string& head, const std::string& extra, int times,
            const std::string& tail) {
  std::string more = head;
  for (int i = 0; i < times; ++i) more += extra;
  more += tail;
  std::vector<double> seconds, bytes;
  for (int round = 0; round < 5; ++round) {
    const Cost base = Session(env, head + tail);
    const Cost with = Session(env, more);
    seconds.push_back((with.seconds - base.seconds) / times);
    bytes.push_back((with.bytes - base.bytes) / times);
  }
  return {Median(seconds), Median(bytes)};
}

double EngineSeconds(table::MemoryEnv& env, const std::function<void(table::Database&)>& work) {
  table::Result<table::Database> db =
      table::Database::Open(env, "FORMS.DBF", table::IndexDef{"FORMS.NDX", "form_num"}, false, {});
  if (!db) {
    std::fprintf(stderr, "%s\n", db.error().c_str());
    std::exit(1);
  }
  std::vector<double> seconds;
  for (int round = 0; round < 5; ++round) {
    const Clock::time_point start = Clock::now();
    work(*db);
    seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  return Median(seconds);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) kForms = std::max(1000, std::atoi(argv[1]));
  table::MemoryEnv env;
  MakeForms(env);
  // The index is built once here, so no session builds it.
  if (!table::Database::Open(env, "FORMS.DBF", table::IndexDef{"FORMS.NDX", "form_num"}, true,
                             {})) {
    std::fprintf(stderr, "cannot open the forms\n");
    return 1;
  }
  std::string toLastRow = "43";
  for (int i = 0; i < 18; ++i) toLastRow += kDown;
  const std::string leave = "F00";

  constexpr int kDowns = 200;
  const Cost down = PerKey(env, toLastRow, kDown, kDowns, leave);
  const Cost repaint = PerKey(env, toLastRow, std::string(kRight) + kLeft, 50, leave);
  constexpr int kPages = 100;
  const Cost pgdn = PerKey(env, "43", kPgDn, kPages, leave);
  const Cost end = PerKey(env, "43", std::string(kEnd) + kHome, 50, leave);

  const double engineDown = EngineSeconds(env,
                                          [](table::Database& db) {
                                            db.Top();
                                            for (int i = 0; i < kDowns; ++i) db.Next();
                                          }) /
                            kDowns;
  const double enginePage = EngineSeconds(env,
                                          [](table::Database& db) {
                                            db.Top();
                                            for (int i = 0; i < 19 * kPages; ++i) db.Next();
                                          }) /
                            kPages;
  const double engineEnd = EngineSeconds(env,
                                         [](table::Database& db) {
                                           for (int i = 0; i < 50; ++i) {
                                             db.Bottom();
                                             for (int k = 0; k < 18; ++k) db.Previous();
                                             db.Top();
                                             for (int k = 0; k < 18; ++k) db.Next();
                                           }
                                         }) /
                           50;

  // Isolate on the description "Needle": the browse scans every form once.
  const Cost isolate = PerKey(env, "43", "I11Needle\r0", 1, leave);
  table::Result<table::Database> db =
      table::Database::Open(env, "FORMS.DBF", table::IndexDef{"FORMS.NDX", "form_num"}, false, {});
  table::Result<table::Condition> condition =
      table::ParseCondition("FMENU_DESC = \"Needle\"", db->structure());
  const double engineScan = EngineSeconds(env, [&](table::Database& d) {
    d.Locate([&](std::string_view r) { return condition->Matches(r); }, true);
  });

  std::printf("forms: %d\n", kForms);
  std::printf("Down at the last list row: %.0f bytes, a list repaint %.0f bytes: ratio %.3f\n",
              down.bytes, repaint.bytes / 2, down.bytes / (repaint.bytes / 2));
  // The keys below are timed on the terminal, writes to the pty included, and
  // set against the engine's moves in memory: tqdata_bench sets the browse on
  // the in-memory console against the same moves.
  std::printf("on the terminal, against the engine in memory:\n");
  std::printf("Down: %.1f us, the engine's Next %.1f us: ratio %.1f\n", down.seconds * 1e6,
              engineDown * 1e6, down.seconds / engineDown);
  std::printf("PgDn: %.1f us, 19 Next %.1f us: ratio %.1f\n", pgdn.seconds * 1e6, enginePage * 1e6,
              pgdn.seconds / enginePage);
  std::printf("End and Home: %.1f us, the engine's moves %.1f us: ratio %.1f\n", end.seconds * 1e6,
              engineEnd * 1e6, end.seconds / engineEnd);
  std::printf("isolate over every form: %.3f us per form, Locate alone %.3f us: ratio %.2f\n",
              isolate.seconds / kForms * 1e6, engineScan / kForms * 1e6,
              isolate.seconds / engineScan);
  return 0;
}
