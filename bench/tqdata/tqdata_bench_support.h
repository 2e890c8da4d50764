// What the tqdata benchmarks share: the courts, captions and forms tables
// built on disk, a key script of labelled actions, and a console that passes
// everything to another one and notes, at every key read, the time and the
// bytes sent so far, so that each action's cost is what the program did
// between the read of its first key and the read after its last.
#pragma once

#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "database/layouts.h"
#include "database/table_structure.h"
#include "platform/console/console.h"
#include "platform/console/memory_console.h"
#include "platform/console/terminal_console.h"
#include "table/database.h"
#include "table/dbf_format.h"

namespace tq::bench {

using Clock = std::chrono::steady_clock;

inline double SecondsBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

[[noreturn]] inline void Fail(const std::string& what) {
  std::fprintf(stderr, "tqdata bench: %s\n", what.c_str());
  std::exit(1);
}

// An 80 x 25 pseudo-terminal whose other end is drained by a thread, as a
// terminal emulator reads what is sent to it.
struct Pty {
  int master = -1;
  int slave = -1;
  std::atomic<bool> stop{false};
  std::thread drain;

  Pty() {
    struct winsize size {};
    size.ws_row = 25;
    size.ws_col = 80;
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) Fail("openpty");
    drain = std::thread([this] {
      char buf[4096];
      while (!stop) {
        if (::read(master, buf, sizeof buf) <= 0) break;
      }
    });
  }
  ~Pty() {
    stop = true;
    ::close(slave);
    ::close(master);
    drain.join();
  }
  void Type(const std::string& bytes) const {
    if (::write(master, bytes.data(), bytes.size()) < 0) Fail("write to the terminal");
  }
};

// The terminal console on the pseudo-terminal, as xterm-256color; its
// BytesSent counts every byte sent.
inline std::unique_ptr<TerminalConsole> OpenTerminal(const Pty& pty) {
  TerminalOptions options;
  options.inFd = pty.slave;
  options.outFd = pty.slave;
  options.stdoutFd = pty.slave;
  options.terminalType = "xterm-256color";
  std::unique_ptr<TerminalConsole> terminal = TerminalConsole::Open(options);
  if (!terminal) Fail("cannot open the terminal console");
  return terminal;
}

// One key: what a terminal sends for it and the key record the in-memory
// console hands out.
struct Key {
  std::string bytes;
  KeyRecord record;
};

inline Key Char(char c) {
  return {std::string(1, c), MemoryConsole::Key(uint8_t(c))};
}
inline Key Enter() {
  return {"\r", MemoryConsole::Key(key::kEnter)};
}
inline Key CtrlW() {
  return {"\x17", MemoryConsole::Key(23)};
}
inline Key PgDn() {
  return {"\x1b[6~", MemoryConsole::Key(key::kPgDn)};
}
inline Key PgUp() {
  return {"\x1b[5~", MemoryConsole::Key(key::kPgUp)};
}
inline Key Down() {
  return {"\x1b[B", MemoryConsole::Key(key::kDown)};
}
inline Key Home() {
  return {"\x1b[H", MemoryConsole::Key(key::kHome)};
}
inline Key End() {
  return {"\x1b[F", MemoryConsole::Key(key::kEnd)};
}

// A session as actions: each a label and its keys, in order.
class Script {
 public:
  struct Action {
    std::string label;
    size_t firstKey = 0;
    size_t keyCount = 0;
  };
  void Add(const std::string& label, const std::vector<Key>& keys) {
    actions_.push_back({label, keys_.size(), keys.size()});
    keys_.insert(keys_.end(), keys.begin(), keys.end());
  }
  void Add(const std::string& label, const std::string& text) {
    std::vector<Key> keys;
    for (char c : text) keys.push_back(c == '\r' ? Enter() : Char(c));
    Add(label, keys);
  }
  const std::vector<Key>& keys() const { return keys_; }
  const std::vector<Action>& actions() const { return actions_; }
  std::vector<KeyRecord> Records() const {
    std::vector<KeyRecord> out;
    for (const Key& k : keys_) out.push_back(k.record);
    return out;
  }

 private:
  std::vector<Key> keys_;
  std::vector<Action> actions_;
};

// Passes everything to `inner`; notes time and bytes when a key read starts
// and when it returns. `beforeRead(n)` runs at the start of the n-th read
// (from 0), after the notes: to type the key into a terminal, or to measure
// a repaint there.
class RecordingConsole final : public Console {
 public:
  RecordingConsole(Console& inner, std::function<uint64_t()> bytes,
                   std::function<void(size_t)> beforeRead = {},
                   std::function<uint64_t()> writes = {})
      : inner_(inner),
        bytes_(std::move(bytes)),
        writes_(std::move(writes)),
        beforeRead_(std::move(beforeRead)) {}

  bool HasTerminal() const override { return inner_.HasTerminal(); }
  bool IsColourDisplay() const override { return inner_.IsColourDisplay(); }
  bool IsEnhancedKeyboard() const override { return inner_.IsEnhancedKeyboard(); }
  ScreenMemory& Screen() override { return inner_.Screen(); }
  void EnterFullScreen() override { inner_.EnterFullScreen(); }
  void LeaveFullScreen() override { inner_.LeaveFullScreen(); }
  bool InFullScreen() const override { return inner_.InFullScreen(); }
  void Present() override {
    const Clock::time_point start = Clock::now();
    inner_.Present();
    presentSeconds_ += SecondsBetween(start, Clock::now());
  }
  void ClearTerminal() override { inner_.ClearTerminal(); }
  void ConsoleWrite(std::string_view bytes) override { inner_.ConsoleWrite(bytes); }
  bool StandardOutputIsTerminal() const override { return inner_.StandardOutputIsTerminal(); }
  void ReleaseTerminal() override { inner_.ReleaseTerminal(); }
  void ReclaimTerminal() override { inner_.ReclaimTerminal(); }
  KeyRecord ReadKey() override {
    readStart_.push_back(Clock::now());
    presentAtStart_.push_back(presentSeconds_);
    bytesAtStart_.push_back(bytes_ ? bytes_() : 0);
    writesAtStart_.push_back(writes_ ? writes_() : 0);
    if (beforeRead_) beforeRead_(readStart_.size() - 1);
    KeyRecord k = inner_.ReadKey();
    writesAtReturn_.push_back(writes_ ? writes_() : 0);
    bytesAtReturn_.push_back(bytes_ ? bytes_() : 0);
    presentAtReturn_.push_back(presentSeconds_);
    readReturn_.push_back(Clock::now());
    return k;
  }

  size_t Reads() const { return readStart_.size(); }
  // What the program did for keys first .. first + count - 1: from the
  // return of the first one's read to the start of the read after the last.
  double SecondsFor(size_t first, size_t count) const {
    double total = 0;
    for (size_t k = first; k < first + count && k + 1 < readStart_.size(); ++k)
      total += SecondsBetween(readReturn_[k], readStart_[k + 1]);
    return total;
  }
  // Of that, the time spent in Present: the console's update of the screen.
  double PresentSecondsFor(size_t first, size_t count) const {
    double total = 0;
    for (size_t k = first; k < first + count && k + 1 < readStart_.size(); ++k)
      total += presentAtStart_[k + 1] - presentAtReturn_[k];
    return total;
  }
  uint64_t BytesFor(size_t first, size_t count) const {
    uint64_t total = 0;
    for (size_t k = first; k < first + count && k + 1 < readStart_.size(); ++k)
      total += bytesAtStart_[k + 1] - bytesAtReturn_[k];
    return total;
  }
  uint64_t WritesFor(size_t first, size_t count) const {
    uint64_t total = 0;
    for (size_t k = first; k < first + count && k + 1 < readStart_.size(); ++k)
      total += writesAtStart_[k + 1] - writesAtReturn_[k];
    return total;
  }

 private:
  Console& inner_;
  std::function<uint64_t()> bytes_;
  std::function<uint64_t()> writes_;
  std::function<void(size_t)> beforeRead_;
  std::vector<Clock::time_point> readStart_, readReturn_;
  std::vector<uint64_t> bytesAtStart_, bytesAtReturn_;
  std::vector<uint64_t> writesAtStart_, writesAtReturn_;
  double presentSeconds_ = 0;
  std::vector<double> presentAtStart_, presentAtReturn_;
};

// Per label: the sum over its actions and their number.
struct Totals {
  double sum = 0;
  size_t count = 0;
  double Mean() const { return count ? sum / static_cast<double>(count) : 0; }
};

inline std::map<std::string, Totals> SecondsByLabel(const Script& script,
                                                    const RecordingConsole& c) {
  std::map<std::string, Totals> out;
  for (const Script::Action& a : script.actions()) {
    Totals& t = out[a.label];
    t.sum += c.SecondsFor(a.firstKey, a.keyCount);
    ++t.count;
  }
  return out;
}

inline std::map<std::string, Totals> PresentSecondsByLabel(const Script& script,
                                                           const RecordingConsole& c) {
  std::map<std::string, Totals> out;
  for (const Script::Action& a : script.actions()) {
    Totals& t = out[a.label];
    t.sum += c.PresentSecondsFor(a.firstKey, a.keyCount);
    ++t.count;
  }
  return out;
}

inline std::map<std::string, Totals> BytesByLabel(const Script& script, const RecordingConsole& c) {
  std::map<std::string, Totals> out;
  for (const Script::Action& a : script.actions()) {
    Totals& t = out[a.label];
    t.sum += static_cast<double>(c.BytesFor(a.firstKey, a.keyCount));
    ++t.count;
  }
  return out;
}

inline std::map<std::string, Totals> WritesByLabel(const Script& script,
                                                   const RecordingConsole& c) {
  std::map<std::string, Totals> out;
  for (const Script::Action& a : script.actions()) {
    Totals& t = out[a.label];
    t.sum += static_cast<double>(c.WritesFor(a.firstKey, a.keyCount));
    ++t.count;
  }
  return out;
}

// The write system calls this thread has made so far (the kernel's count),
// or 0 where it cannot be read.
inline uint64_t WriteCallsSoFar() {
  FILE* io = std::fopen("/proc/thread-self/io", "r");
  if (!io) return 0;
  char line[128];
  unsigned long long n = 0;
  while (std::fgets(line, sizeof line, io))
    if (std::sscanf(line, "syscw: %llu", &n) == 1) break;
  std::fclose(io);
  return n;
}

// ---- Tables --------------------------------------------------------------

inline std::string Padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

// Writes `records` under the layout's file name and opens it once with its
// index, so that the index exists before anything is measured.
inline void WriteTable(table::Env& env, const db::TableLayout& layout,
                       const std::vector<std::string>& records) {
  const table::Structure structure = db::StructureOf(layout);
  {
    table::Result<table::Table> t = table::Table::Create(env, layout.fileName, structure);
    if (!t) Fail(t.error());
    constexpr size_t kBatch = 10000;
    for (size_t at = 0; at < records.size(); at += kBatch) {
      std::vector<std::string> batch(
          records.begin() + static_cast<long>(at),
          records.begin() + static_cast<long>(std::min(records.size(), at + kBatch)));
      if (!t->Append(batch)) Fail(std::string("cannot write ") + std::string(layout.fileName));
    }
    if (!t->Sync()) Fail("cannot flush the table");
  }
  if (!layout.indexFileName.empty()) {
    table::Result<table::Database> db = table::Database::Open(
        env, layout.fileName,
        table::IndexDef{std::string(layout.indexFileName), std::string(layout.keyExpression)}, true,
        {});
    if (!db) Fail(db.error());
  }
}

// Courts: descriptions that sort as they are numbered, five lines of title.
inline void WriteCourts(table::Env& env, uint32_t count) {
  const table::Structure s = db::StructureOf(db::kCourts);
  std::vector<std::string> records;
  records.reserve(count);
  static const char* kKinds[] = {"Superior", "Municipal", "District", "Appeals", "Probate"};
  for (uint32_t i = 0; i < count; ++i) {
    std::string r = table::BlankRecord(s);
    char desc[40];
    std::snprintf(desc, sizeof desc, "%s Court %07u", kKinds[i % 5], i);
    table::SetFieldText(r, s.fields[0], desc);
    table::SetFieldText(r, s.fields[1], std::string("IN THE ") + kKinds[(i + 1) % 5] + " COURT");
    table::SetFieldText(r, s.fields[2], "OF THE STATE OF CALIFORNIA");
    table::SetFieldText(r, s.fields[3], "IN AND FOR THE COUNTY OF " + std::to_string(i % 58));
    table::SetFieldText(r, s.fields[5], "DEPARTMENT " + std::to_string(i % 40));
    records.push_back(std::move(r));
  }
  WriteTable(env, db::kCourts, records);
}

inline void WriteCaptions(table::Env& env, uint32_t count) {
  const table::Structure s = db::StructureOf(db::kCaptions);
  std::vector<std::string> records;
  for (uint32_t i = 0; i < count; ++i) {
    std::string r = table::BlankRecord(s);
    table::SetFieldText(r, s.fields[0], "Caption " + std::to_string(100000 + i));
    for (size_t f = 1; f < s.fields.size(); ++f) {
      if ((f + i) % 3 == 0) continue;  // some lines blank, as captions are
      table::SetFieldText(r, s.fields[f],
                          "Line " + std::to_string(f) + " of caption " + std::to_string(i));
    }
    records.push_back(std::move(r));
  }
  WriteTable(env, db::kCaptions, records);
}

// The file name of the one form that the searches look for: it has the
// highest form number, so it is the last in index order and a search from
// the first record reads every record.
inline constexpr const char* kSoughtFile = "LASTONE";

inline void WriteForms(table::Env& env, uint32_t count) {
  const table::Structure s = db::StructureOf(db::kForms);
  std::vector<std::string> records;
  records.reserve(count);
  uint32_t highest = 0;
  size_t highestAt = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // Thousandths 1 to 99999, scattered (7919 is prime to 99999).
    const uint32_t thousandths = static_cast<uint32_t>((uint64_t{i} * 7919) % 99999) + 1;
    if (thousandths > highest) highest = thousandths, highestAt = i;
    std::string r = table::BlankRecord(s);
    char number[16];
    std::snprintf(number, sizeof number, "%6.3f", thousandths / 1000.0);
    table::SetFieldText(r, s.fields[0], number);
    char text[80];
    std::snprintf(text, sizeof text, "Form description %u", i);
    table::SetFieldText(r, s.fields[1], text);
    std::snprintf(text, sizeof text, "Comments on form %u, deposition", i);
    table::SetFieldText(r, s.fields[2], text);
    std::snprintf(text, sizeof text, "F%u.WP", i);
    table::SetFieldText(r, s.fields[3], text);
    table::SetFieldText(r, s.fields[4], i % 3 == 0 ? "P" : "N");
    records.push_back(std::move(r));
  }
  if (!records.empty()) table::SetFieldText(records[highestAt], s.fields[3], kSoughtFile);
  WriteTable(env, db::kForms, records);
}

// The isolate query that finds the sought form: field 2 (the file name),
// operator 1 (equal), the value, connector 0.
inline std::string SoughtQuery() {
  return std::string("21") + kSoughtFile + "\r0";
}

}  // namespace tq::bench
