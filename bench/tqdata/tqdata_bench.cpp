// Time and memory of tqdata on large tables, against the table engine alone
// doing the same moves without any screen, measured in the same run:
//   - courts, 100,000 records: entering the database and showing its first
//     record (against the engine's open and Top), N, P, G Bottom and a go-to
//     (against Next, Previous, Bottom and Goto), and leaving the loop (the
//     search for marked records, against the engine's Locate through the
//     index and against reading the records in blocks with ForEachRecord);
//   - forms browse, 100,000 records: Down, PgDn, End and Home against the
//     index moves they stand for (one Next; a page of Next; Bottom and a page
//     of Previous; Top and a page of Next);
//   - locate and isolate over 100,000 forms: time per record scanned against
//     the engine's Locate with the same condition and against reading the
//     records with Table::ForEachRecord and testing the condition;
//   - peak memory (VmHWM of a child process) at 1,000 and 100,000 records,
//     of the session and of the engine alone.
// The session runs on the in-memory console, so the screen layer measured is
// the program's and the entry layer's work on the screen memory; the courts
// session runs once more on the terminal console over a pseudo-terminal, so
// that what the console's screen update adds is seen too, against the engine
// plus one write of the same bytes to a pseudo-terminal (the bytes counted as
// it runs; per key they are in bench_tqdata_bytes). Each figure is the
// median of five rounds, each round timing session and engine one after the other. Usage:
// tqdata_bench [FOLDER] (scratch folder; default: a new one under the system's temporary directory,
// removed at the end).
#include <unistd.h>

#include <poll.h>
#include <termios.h>

#include <filesystem>

#include "bench/tqdata/tqdata_bench_support.h"
#include "entry/entry.h"
#include "office/product_directory.h"
#include "table/condition.h"
#include "tqdata/main_menu.h"
#include "tqdata/program_state.h"

namespace {

using namespace tq::bench;
using tq::table::Database;
namespace fs = std::filesystem;

constexpr int kRounds = 5;
constexpr int kPage = 19;  // rows of the browse list

std::vector<Key> Times(const Key& k, int n) {
  return std::vector<Key>(static_cast<size_t>(n), k);
}

// Runs the whole session of `script` from the main menu on the in-memory
// console; the times per label.
std::map<std::string, Totals> RunSession(tq::table::Env& env, const Script& script) {
  tq::MemoryConsole memory;
  memory.AddKeys(script.Records());
  RecordingConsole console(memory, {});
  tq::entry::EntryScreen screen(console);
  tq::tqdata::ProgramState state(screen, env);
  tq::tqdata::RunMainMenu(state);
  if (console.Reads() != script.keys().size() || memory.KeysLeft() != 0)
    Fail("the session read " + std::to_string(console.Reads()) + " keys, the script has " +
         std::to_string(script.keys().size()));
  return SecondsByLabel(script, console);
}

// The same on the terminal console over a pseudo-terminal: each key is typed
// when the program asks for it. What the console sends is counted as it runs
// (the bytes per label, in `bytes`); `present` gets the time of each label
// spent in the console's Present (the update and its write).
std::map<std::string, Totals> RunSessionOnTerminal(tq::table::Env& env, const Script& script,
                                                   std::map<std::string, Totals>& bytes,
                                                   std::map<std::string, Totals>& present) {
  Pty pty;
  std::unique_ptr<tq::TerminalConsole> terminal = OpenTerminal(pty);
  RecordingConsole console(
      *terminal, [&] { return terminal->BytesSent(); },
      [&](size_t read) {
        if (read < script.keys().size()) pty.Type(script.keys()[read].bytes);
      });
  tq::entry::EntryScreen screen(console);
  tq::tqdata::ProgramState state(screen, env);
  tq::tqdata::RunMainMenu(state);
  if (console.Reads() != script.keys().size())
    Fail("the session on the terminal read " + std::to_string(console.Reads()) +
         " keys, the script has " + std::to_string(script.keys().size()));
  bytes = BytesByLabel(script, console);
  present = PresentSecondsByLabel(script, console);
  return SecondsByLabel(script, console);
}

// What the terminal itself costs: one write of `n` bytes to a pseudo-terminal
// drained by a thread, in the session's rhythm: a key is typed and read
// first, so that the reader sleeps and is woken by the write, as when the
// console sends the changes of one key in one write.
double SecondsPerWrite(size_t n) {
  Pty pty;
  termios raw{};
  if (tcgetattr(pty.slave, &raw) != 0) Fail("tcgetattr");
  cfmakeraw(&raw);
  if (tcsetattr(pty.slave, TCSANOW, &raw) != 0) Fail("tcsetattr");
  const std::string bytes(n, 'x');
  constexpr int kWrites = 200;
  double total = 0;
  for (int i = 0; i < kWrites; ++i) {
    pty.Type("N");
    pollfd p{pty.slave, POLLIN, 0};
    char key[16];
    if (poll(&p, 1, 1000) != 1 || ::read(pty.slave, key, sizeof key) <= 0) Fail("read the key");
    const Clock::time_point start = Clock::now();
    if (::write(pty.slave, bytes.data(), bytes.size()) < 0) Fail("write to the terminal");
    total += SecondsBetween(start, Clock::now());
  }
  return total / kWrites;
}

Database OpenDatabase(tq::table::Env& env, const tq::db::TableLayout& layout) {
  tq::table::Result<Database> db = Database::Open(
      env, layout.fileName,
      tq::table::IndexDef{std::string(layout.indexFileName), std::string(layout.keyExpression)},
      true, {});
  if (!db) Fail(db.error());
  return std::move(*db);
}

// Times `work` (which returns how many units it did) into totals[label].
template <typename F>
void Time(std::map<std::string, Totals>& totals, const std::string& label, F&& work) {
  const Clock::time_point start = Clock::now();
  const size_t units = work();
  totals[label].sum += SecondsBetween(start, Clock::now());
  totals[label].count += units;
}

bool Marked(std::string_view r) {
  return !r.empty() && r[0] == '*';
}

// ---- Courts ------------------------------------------------------------

constexpr int kMoves = 2000;
constexpr int kJumps = 20;

std::string GotoTarget(uint32_t records, int i) {
  return std::to_string(i % 2 == 0 ? records / 2 : records / 4);
}

Script CourtsScript(uint32_t records, int moves, int jumps) {
  Script s;
  for (int i = 0; i < 4; ++i) {
    s.Add("enter", "22");
    s.Add("leave", "F0");
  }
  s.Add("enter", "22");
  for (int i = 0; i < moves; ++i) s.Add("N", "N");
  for (int i = 0; i < moves; ++i) s.Add("P", "P");
  for (int i = 0; i < jumps; ++i) {
    s.Add("G Bottom", "GB");
    s.Add("G Top", "GT");
  }
  for (int i = 0; i < jumps; ++i) {
    s.Add("go-to: prompt and number", "GR" + GotoTarget(records, i));
    s.Add("go-to: Enter", "\r");
  }
  s.Add("leave", "F0");
  s.Add("quit", "0");
  return s;
}

std::map<std::string, Totals> CourtsEngine(tq::table::Env& env, uint32_t records, int moves,
                                           int jumps) {
  std::map<std::string, Totals> t;
  std::string shown;
  for (int i = 0; i < 5; ++i) {
    std::optional<Database> db;
    Time(t, "enter", [&] {
      db.emplace(OpenDatabase(env, tq::db::kCourts));
      db->Top();
      shown = db->Record();
      return 1;
    });
    Time(t, "leave", [&] {
      bool fromTop = true;
      while (db->Locate(Marked, fromTop)) fromTop = false;
      return 1;
    });
    Time(t, "leave: ForEachRecord", [&] {
      std::vector<uint32_t> marked;
      db->table().ForEachRecord([&](uint32_t recno, std::string_view r) {
        if (Marked(r)) marked.push_back(recno);
      });
      return 1;
    });
  }
  Database db = OpenDatabase(env, tq::db::kCourts);
  db.Top();
  Time(t, "N", [&] {
    for (int i = 0; i < moves; ++i) db.Next(), shown = db.Record();
    return moves;
  });
  Time(t, "P", [&] {
    for (int i = 0; i < moves; ++i) db.Previous(), shown = db.Record();
    return moves;
  });
  for (int i = 0; i < jumps; ++i) {
    Time(t, "G Bottom", [&] { return db.Bottom(), shown = db.Record(), 1; });
    Time(t, "G Top", [&] { return db.Top(), shown = db.Record(), 1; });
  }
  for (int i = 0; i < jumps; ++i) {
    const uint32_t target = static_cast<uint32_t>(std::stoul(GotoTarget(records, i)));
    Time(t, "go-to: Enter", [&] { return db.Goto(target), shown = db.Record(), 1; });
  }
  return t;
}

// ---- Forms browse --------------------------------------------------------

Script BrowseScript(int downs, int pages, int jumps) {
  Script s;
  s.Add("browse: open", "43");
  s.Add("Down within the list", Times(Down(), kPage - 1));
  for (int i = 0; i < downs; ++i) s.Add("Down at the last row", {Down()});
  for (int i = 0; i < pages; ++i) s.Add("PgDn", {PgDn()});
  for (int i = 0; i < jumps; ++i) {
    s.Add("End", {End()});
    s.Add("Home", {Home()});
  }
  s.Add("browse: leave", "F0");
  s.Add("browse: quit", "0");
  return s;
}

std::map<std::string, Totals> BrowseEngine(tq::table::Env& env, int downs, int pages, int jumps) {
  std::map<std::string, Totals> t;
  std::string shown;
  Database db = OpenDatabase(env, tq::db::kForms);
  db.Top();
  Time(t, "Down at the last row", [&] {
    for (int i = 0; i < downs; ++i) db.Next(), shown = db.Record();
    return downs;
  });
  Time(t, "PgDn", [&] {
    for (int i = 0; i < pages * kPage; ++i) db.Next(), shown = db.Record();
    return pages;
  });
  for (int i = 0; i < jumps; ++i) {
    Time(t, "End", [&] {
      db.Bottom();
      for (int k = 1; k < kPage; ++k) db.Previous(), shown = db.Record();
      return 1;
    });
    Time(t, "Home", [&] {
      db.Top();
      for (int k = 1; k < kPage; ++k) db.Next(), shown = db.Record();
      return 1;
    });
  }
  return t;
}

// ---- Locate and isolate ---------------------------------------------------

constexpr int kSearches = 3;

Script LocateScript(int searches) {
  std::string query = SoughtQuery();
  query.pop_back();  // the connector, added apart
  Script s;
  s.Add("search: enter", "42");
  for (int i = 0; i < searches; ++i) {
    s.Add("search: query", {Char('L')});
    s.Add("search: query", query);
    s.Add("locate", "0");  // the connector that ends the query starts the search
    s.Add("search: keep the find", "N");
  }
  s.Add("search: leave the loop", "F");
  s.Add("search: browse open", "3");
  for (int i = 0; i < searches; ++i) {
    s.Add("search: query", {Char('I')});
    s.Add("search: query", query);
    s.Add("isolate", "0");
  }
  s.Add("search: leave", "F0");
  s.Add("search: quit", "0");
  return s;
}

std::map<std::string, Totals> SearchEngine(tq::table::Env& env, int searches) {
  std::map<std::string, Totals> t;
  Database db = OpenDatabase(env, tq::db::kForms);
  tq::table::Result<tq::table::Condition> condition =
      tq::table::ParseCondition(std::string("FILE_NAME = \"") + kSoughtFile + "\"", db.structure());
  if (!condition) Fail(condition.error());
  auto accepts = [&](std::string_view r) { return condition->Matches(r); };
  for (int i = 0; i < searches; ++i) {
    Time(t, "Locate", [&] {
      if (!db.Locate(accepts, true)) Fail("the sought form is not found");
      return 1;
    });
    Time(t, "ForEachRecord", [&] {
      uint32_t found = 0;
      db.table().ForEachRecord([&](uint32_t recno, std::string_view r) {
        if (condition->Matches(r)) found = recno;
      });
      if (found == 0) Fail("the sought form is not read");
      return 1;
    });
  }
  return t;
}

// ---- Rounds and medians --------------------------------------------------

using Samples = std::map<std::string, std::vector<double>>;

void AddRound(Samples& samples, const std::map<std::string, Totals>& totals) {
  for (const auto& [label, t] : totals) samples[label].push_back(t.Mean());
}

double Median(const Samples& samples, const std::string& label) {
  auto at = samples.find(label);
  if (at == samples.end() || at->second.empty()) Fail("no figure for " + label);
  std::vector<double> v = at->second;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void PrintRatio(const char* what, double session, double engine) {
  std::printf("  %-46s %9.4g %9.4g %8.2f\n", what, session * 1e6, engine * 1e6, session / engine);
}

// ---- Memory: each case in a child process of its own ----------------------

void RunChild(const std::string& kind, const fs::path& folder) {
  tq::office::ProductEnv env(folder);
  tq::table::Result<tq::table::Table> t = tq::table::Table::Open(
      env, kind.find("courts") != std::string::npos ? "COURTS.DBF" : "FORMS.DBF", false);
  if (!t) Fail(t.error());
  const uint32_t records = t->RecordCount();
  if (kind == "session-courts") RunSession(env, CourtsScript(records, 100, 2));
  if (kind == "engine-courts") CourtsEngine(env, records, 100, 2);
  if (kind == "session-browse") RunSession(env, BrowseScript(50, 10, 2));
  if (kind == "engine-browse") BrowseEngine(env, 50, 10, 2);
  if (kind == "session-search") RunSession(env, LocateScript(1));
  if (kind == "engine-search") SearchEngine(env, 1);
}

// The peak resident memory of a child doing `kind` on the tables of `folder`,
// in KiB: VmHWM, which the child reads for itself at its end (the rusage of
// a child would include the pages of this large parent, copied at the fork).
long PeakKiB(const std::string& kind, const fs::path& folder) {
  const std::string command = fs::read_symlink("/proc/self/exe").string() + " --child " + kind +
                              " '" + folder.string() + "'";
  FILE* child = popen(command.c_str(), "r");
  if (!child) Fail("cannot start " + command);
  long kib = -1;
  if (std::fscanf(child, "%ld", &kib) != 1) kib = -1;
  if (pclose(child) != 0 || kib < 0) Fail("the child for " + kind + " failed");
  return kib;
}

long OwnPeakKiB() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, status))
    if (std::sscanf(line, "VmHWM: %ld", &kib) == 1) break;
  std::fclose(status);
  return kib;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--child") {
    RunChild(argv[2], argv[3]);
    std::printf("%ld\n", OwnPeakKiB());
    return 0;
  }
  const bool ownFolder = argc <= 1;
  const fs::path folder =
      ownFolder ? fs::temp_directory_path() / ("tq_tqdata_bench_" + std::to_string(getpid()))
                : fs::path(argv[1]);
  constexpr uint32_t kLarge = 100000, kSmall = 1000;
  for (uint32_t n : {kSmall, kLarge}) {
    const fs::path sub = folder / std::to_string(n);
    fs::create_directories(sub);
    tq::office::ProductEnv env(sub);
    WriteCourts(env, n);
    WriteForms(env, n);
  }
  tq::office::ProductEnv env(folder / std::to_string(kLarge));

  Samples session, engine, terminal, terminalPresent, terminalWrite;
  const Script courts = CourtsScript(kLarge, kMoves, kJumps);
  const Script courtsOnTerminal = CourtsScript(kLarge, kMoves / 4, kJumps);
  const Script browse = BrowseScript(kMoves, 200, kJumps);
  const Script search = LocateScript(kSearches);
  for (int round = 0; round < kRounds; ++round) {
    AddRound(session, RunSession(env, courts));
    AddRound(engine, CourtsEngine(env, kLarge, kMoves, kJumps));
    std::map<std::string, Totals> bytes, present;
    AddRound(terminal, RunSessionOnTerminal(env, courtsOnTerminal, bytes, present));
    AddRound(terminalPresent, present);
    std::map<std::string, Totals> writes;
    for (const char* label : {"N", "P", "G Bottom", "G Top", "go-to: Enter"}) {
      // G and a letter are two keys, two writes.
      const size_t keys = label[0] == 'G' ? 2 : 1;
      const size_t n = static_cast<size_t>(bytes[label].Mean() / static_cast<double>(keys));
      writes[label] = {SecondsPerWrite(std::max<size_t>(n, 1)) * static_cast<double>(keys), 1};
    }
    AddRound(terminalWrite, writes);
    AddRound(session, RunSession(env, browse));
    AddRound(engine, BrowseEngine(env, kMoves, 200, kJumps));
    AddRound(session, RunSession(env, search));
    AddRound(engine, SearchEngine(env, kSearches));
  }

  std::printf(
      "tqdata on the in-memory console against the table engine alone, 100,000 records\n"
      "(median of %d rounds; microseconds per action, then the ratio):\n",
      kRounds);
  std::printf("  %-46s %9s %9s %8s\n", "courts", "tqdata", "engine", "ratio");
  auto pair = [&](const char* what, const std::string& s, const std::string& e) {
    PrintRatio(what, Median(session, s), Median(engine, e));
  };
  pair("enter and show the first record / open + Top", "enter", "enter");
  pair("N / Next", "N", "N");
  pair("P / Previous", "P", "P");
  pair("G Bottom / Bottom", "G Bottom", "G Bottom");
  pair("G Top / Top", "G Top", "G Top");
  pair("go-to, Enter after the number / Goto", "go-to: Enter", "go-to: Enter");
  PrintRatio("go-to, all its keys (G R 50000 Enter) / Goto",
             Median(session, "go-to: prompt and number") + Median(session, "go-to: Enter"),
             Median(engine, "go-to: Enter"));
  pair("leave the loop (marked records) / Locate", "leave", "leave");
  pair("leave the loop / ForEachRecord", "leave", "leave: ForEachRecord");
  std::printf("  %-46s %9s %9s %8s\n", "courts on a terminal (xterm-256color, pty)", "tqdata",
              "engine", "ratio");
  auto onTerminal = [&](const char* what, const std::string& label) {
    PrintRatio(what, Median(terminal, label), Median(engine, label));
  };
  onTerminal("enter and show the first record / open + Top", "enter");
  onTerminal("N / Next", "N");
  onTerminal("P / Previous", "P");
  onTerminal("G Bottom / Bottom", "G Bottom");
  onTerminal("G Top / Top", "G Top");
  onTerminal("go-to, Enter after the number / Goto", "go-to: Enter");
  std::printf("  %-46s %9s %9s %8s\n", "... against the engine + writing the same bytes", "tqdata",
              "eng+write", "ratio");
  auto withWrite = [&](const char* what, const std::string& label) {
    PrintRatio(what, Median(terminal, label), Median(engine, label) + Median(terminalWrite, label));
  };
  withWrite("N / Next + write", "N");
  withWrite("P / Previous + write", "P");
  withWrite("G Bottom / Bottom + 2 writes", "G Bottom");
  withWrite("G Top / Top + 2 writes", "G Top");
  withWrite("go-to, Enter / Goto + write", "go-to: Enter");
  // Where the time on the terminal goes: the console's update of the screen
  // (working out and sending the changes) against the rest (the
  // program's own work and the engine's move), and the update against the
  // write of its bytes alone.
  std::printf("  %-46s %9s %9s %8s\n", "... the screen update (Present) / the rest", "update",
              "rest", "ratio");
  auto update = [&](const char* what, const std::string& label) {
    const double p = Median(terminalPresent, label);
    PrintRatio(what, p, Median(terminal, label) - p);
  };
  update("N", "N");
  update("G Bottom", "G Bottom");
  update("G Top", "G Top");
  update("go-to, Enter", "go-to: Enter");
  std::printf("  %-46s %9s %9s %8s\n", "... the screen update / writing its bytes", "update",
              "write", "ratio");
  auto updateWrite = [&](const char* what, const std::string& label) {
    PrintRatio(what, Median(terminalPresent, label), Median(terminalWrite, label));
  };
  updateWrite("N", "N");
  updateWrite("G Bottom", "G Bottom");
  updateWrite("G Top", "G Top");
  updateWrite("go-to, Enter", "go-to: Enter");
  std::printf("  %-46s %9s %9s %8s\n", "forms browse", "tqdata", "engine", "ratio");
  pair("Down at the last row / Next", "Down at the last row", "Down at the last row");
  pair("PgDn / 19 Next", "PgDn", "PgDn");
  pair("End / Bottom + 18 Previous", "End", "End");
  pair("Home / Top + 18 Next", "Home", "Home");
  std::printf("  %-46s %9s %9s %8s\n", "searches, per record scanned", "tqdata", "engine", "ratio");
  const double n = kLarge;
  PrintRatio("locate / Database::Locate", Median(session, "locate") / n,
             Median(engine, "Locate") / n);
  PrintRatio("locate / ForEachRecord + condition", Median(session, "locate") / n,
             Median(engine, "ForEachRecord") / n);
  PrintRatio("isolate / Database::Locate", Median(session, "isolate") / n,
             Median(engine, "Locate") / n);
  PrintRatio("isolate / ForEachRecord + condition", Median(session, "isolate") / n,
             Median(engine, "ForEachRecord") / n);

  std::printf("peak memory (VmHWM of a child process, KiB) at 1,000 and 100,000 records:\n");
  std::printf("  %-22s %9s %9s %8s\n", "", "1,000", "100,000", "ratio");
  std::map<std::string, std::pair<long, long>> peaks;
  for (const char* kind : {"idle-courts", "session-courts", "engine-courts", "session-browse",
                           "engine-browse", "session-search", "engine-search"}) {
    const long small = PeakKiB(kind, folder / std::to_string(kSmall));
    const long large = PeakKiB(kind, folder / std::to_string(kLarge));
    peaks[kind] = {small, large};
    std::printf("  %-22s %9ld %9ld %8.2f\n", kind, small, large,
                static_cast<double>(large) / static_cast<double>(small));
  }
  std::printf("  growth from 1,000 to 100,000 records, session against engine alone:\n");
  for (const char* what : {"courts", "browse", "search"}) {
    const auto s = peaks[std::string("session-") + what];
    const auto e = peaks[std::string("engine-") + what];
    std::printf("    %-8s session +%ld KiB, engine +%ld KiB\n", what, s.second - s.first,
                e.second - e.first);
  }
  if (ownFolder) fs::remove_all(folder);
  return 0;
}
