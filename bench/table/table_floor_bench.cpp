// The table engine against the floor of the work it does, every figure a
// ratio against a reference measured in the same run (medians of the rounds,
// the two measured in turn in each round):
//   - opening a table of 100,000 courts with its index checked, against one
//     walk of the index file's tree plus one read of the table;
//   - `tqtable pack` of 100,000 courts with 10% marked, against tq_pack_floor
//     (one read, a sort of the live records, the copy and the index written,
//     each fsynced, both renamed, the folder fsynced), whole processes;
//   - `tqtable import` of 1,000,000 rows into an empty table with its index,
//     against tq_import_floor (the same rows parsed, the same table written,
//     the keys sorted and the same index bytes written, each fsynced, both
//     renamed, the folder fsynced), whole processes;
//   - the index build at 100,000 and 1,000,000 records, against a sort of the
//     same keys in memory plus one write of them, flushed; and its growth;
//   - the peak resident size of every tqtable command (check, dump, import,
//     reindex, pack, repair) and of the data-entry program's open of the
//     table (tq_open_probe, with its index sound and with it stale) at
//     1,000,000 records, whole processes.
// With --previous TQTABLE, an earlier build of tqtable runs reindex and pack
// beside ours at both sizes, whole processes: ratios against another engine
// measured against that earlier build carry over through it.
// Usage: table_floor_bench [--rounds N] [--large N] [--previous TQTABLE]
// [--open-only] [FOLDER] (--open-only: the open and nothing after it;
// FOLDER: a scratch folder on the disk to measure; by default one under the
// system's temporary directory, removed afterwards).
#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "database/layouts.h"
#include "database/table_structure.h"
#include "office/product_directory.h"
#include "table/database.h"
#include "table/index_build.h"
#include "table/index_check.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace tq::table;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "table_floor_bench: %s\n", what.c_str());
  std::exit(1);
}

std::string Description(std::mt19937& random, uint32_t i, bool unique) {
  static const char* kWords[] = {"Superior", "Municipal", "District", "Appeals", "County",
                                 "Circuit",  "Federal",   "Probate",  "Family",  "Court"};
  std::string d = kWords[random() % 10];
  d += " ";
  d += kWords[random() % 10];
  d += " ";
  d += std::to_string(unique ? i : random() % 1000000);
  return d;
}

// A courts table of n records in random key order, every tenth marked.
void WriteCourts(const fs::path& path, uint32_t n) {
  const Structure structure = StructureOf(tq::db::kCourts);
  std::mt19937 random(7);
  std::ofstream out(path, std::ios::binary);
  out << EncodeHeader(structure, n, {2026, 12, 25});
  std::string r;
  for (uint32_t i = 0; i < n; ++i) {
    r = BlankRecord(structure);
    SetFieldText(r, structure.fields[0], Description(random, i, false));
    SetFieldText(r, structure.fields[1], "IN THE COURT OF THE STATE");
    if (i % 10 == 3) r[0] = kDeleted;
    out << r;
  }
  out << static_cast<char>(kEndMark);
  if (!out) Fail("cannot write " + path.string());
}

// The rows of an import of n courts, every key its own.
void WriteRows(const fs::path& path, uint32_t n) {
  std::mt19937 random(11);
  std::ofstream out(path, std::ios::binary);
  out << "CMENU_DESC,C_LINE1\n";
  for (uint32_t i = 0; i < n; ++i)
    out << Description(random, i, true) << ",IN THE COURT OF THE STATE\n";
  if (!out) Fail("cannot write " + path.string());
}

struct Child {
  double seconds = 0;
  long maxrssKb = 0;
};

// A whole process, its standard input from `input`, started from here.
Child Spawn(const std::vector<std::string>& args, const std::string& input) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
    Fail("cannot start " + args[0]);
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    Fail(args[0] + " " + args[1] + " failed");
  Child c{Seconds(start), usage.ru_maxrss};
  posix_spawn_file_actions_destroy(&actions);
  return c;
}

// A child's peak resident size counts that of the process it was started
// from (Linux keeps the high-water mark across exec), so the jobs are started
// by a launcher forked while this process is still small, through pipes.
class Launcher {
 public:
  Launcher() {
    int down[2], up[2];
    if (::pipe(down) != 0 || ::pipe(up) != 0) Fail("no pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(down[1]);
      ::close(up[0]);
      Serve(down[0], up[1]);
      ::_exit(0);
    }
    ::close(down[0]);
    ::close(up[1]);
    to_ = down[1];
    from_ = up[0];
  }
  ~Launcher() {
    ::close(to_);
    ::close(from_);
    ::waitpid(pid_, nullptr, 0);
  }
  Child Run(const std::vector<std::string>& args, const std::string& input) {
    std::string line = input;
    for (const std::string& a : args) line += '\t' + a;
    line += '\n';
    if (::write(to_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
      Fail("the launcher is gone");
    Child c;
    if (::read(from_, &c, sizeof c) != static_cast<ssize_t>(sizeof c)) Fail("the launcher is gone");
    return c;
  }

 private:
  static void Serve(int in, int out) {
    std::string pending;
    char buffer[4096];
    while (true) {
      const size_t end = pending.find('\n');
      if (end == std::string::npos) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got <= 0) return;
        pending.append(buffer, static_cast<size_t>(got));
        continue;
      }
      std::vector<std::string> fields;
      size_t at = 0;
      for (size_t tab; (tab = pending.find('\t', at)) < end; at = tab + 1)
        fields.push_back(pending.substr(at, tab - at));
      fields.push_back(pending.substr(at, end - at));
      pending.erase(0, end + 1);
      const std::string input = fields.front();
      fields.erase(fields.begin());
      const Child c = Spawn(fields, input);
      if (::write(out, &c, sizeof c) != static_cast<ssize_t>(sizeof c)) return;
    }
  }
  pid_t pid_ = 0;
  int to_ = -1;
  int from_ = -1;
};

Launcher* launcher = nullptr;

Child Run(const std::vector<std::string>& args, const std::string& input = "/dev/null") {
  return launcher->Run(args, input);
}

void Restore(const fs::path& from, const fs::path& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// One walk of the index file's tree in key order plus one read of the table
// in large blocks: what any check of the two must at least do.
uint64_t WalkAndRead(const fs::path& index, const fs::path& table) {
  std::string pages(fs::file_size(index), '\0');
  {
    const int fd = ::open(index.c_str(), O_RDONLY);
    if (::pread(fd, pages.data(), pages.size(), 0) != static_cast<ssize_t>(pages.size()))
      Fail("cannot read the index");
    ::close(fd);
  }
  auto u32 = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, pages.data() + at, 4);
    return v;
  };
  const size_t item = u32(16) >> 16;  // the item length, bytes 18-19
  uint64_t sum = 0;
  std::function<void(uint32_t)> walk = [&](uint32_t page) {
    const size_t base = size_t{page} * 512;
    const uint32_t n = u32(base);
    const bool leaf = u32(base + 4) == 0;
    for (uint32_t i = 0; i < n + (leaf ? 0 : 1); ++i) {
      const size_t at = base + 4 + i * item;
      if (leaf) {
        sum += u32(at + 4) + static_cast<uint8_t>(pages[at + 8]);
      } else {
        walk(u32(at));
      }
    }
  };
  walk(u32(0));
  const int fd = ::open(table.c_str(), O_RDONLY);
  std::string block(256 << 10, '\0');
  for (off_t at = 0;; at += static_cast<off_t>(block.size())) {
    const ssize_t got = ::pread(fd, block.data(), block.size(), at);
    if (got <= 0) break;
    for (ssize_t i = 0; i < got; i += 356) sum += static_cast<uint8_t>(block[i]);
  }
  ::close(fd);
  return sum;
}

// The heap tidied after the reference's copy of the keys has gone, outside
// both clocks: glibc holds each freed key apart until the next large
// allocation merges them all, and after a million keys freed in sorted (so
// scattered) order that merge takes a fifth of a second, which would land in
// the next build's clock.
void ReleaseFreedMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

// Sorting the keys in memory and writing them once, flushed.
double SortAndWrite(Env& env, std::vector<IndexEntry> keys) {
  const auto start = Clock::now();
  std::sort(keys.begin(), keys.end(), [](const IndexEntry& a, const IndexEntry& b) {
    return a.key != b.key ? a.key < b.key : a.recno < b.recno;
  });
  std::string out;
  out.reserve(keys.size() * (keys.empty() ? 0 : keys[0].key.size() + 4));
  for (const IndexEntry& e : keys) {
    out.append(reinterpret_cast<const char*>(&e.recno), 4);
    out += e.key;
  }
  Result<std::unique_ptr<File>> file = env.Create("SORTED.BIN");
  if (!file || !(*file)->WriteAt(0, out.data(), out.size()) || !(*file)->Sync())
    Fail("cannot write the sorted keys");
  return Seconds(start);
}

double BuildIndex(Env& env) {
  const auto start = Clock::now();
  Result<Table> table = Table::Open(env, "COURTS.DBF", false);
  Result<KeyExpression> key = ParseKeyExpression("cmenu_desc", table->structure());
  if (!table || !key) Fail("cannot open the table");
  Result<Index> built = BuildIndexOf(env, *table, *key, "COURTS.NDX", false);
  if (!built) Fail(built.error());
  return Seconds(start);
}

void Report(const char* what, double ours, double floor, const char* against, double target) {
  std::printf("%-44s %8.4f s  %-34s %8.4f s  ratio %5.2f  (target %.1fx)\n", what, ours, against,
              floor, ours / floor, target);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 7;
  uint32_t large = 1000000;
  std::string previous;
  bool openOnly = false;
  fs::path folder;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--previous" && i + 1 < argc) {
      previous = argv[++i];
    } else if (a == "--open-only") {
      openOnly = true;
    } else if (a == "--large" && i + 1 < argc) {
      large = static_cast<uint32_t>(std::atol(argv[++i]));
    } else {
      folder = a;
    }
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  Launcher jobs;
  launcher = &jobs;
  const bool removeAfter = folder.empty();
  if (folder.empty())
    folder = fs::temp_directory_path() / ("tq_table_floor_" + std::to_string(getpid()));
  const std::string tqtable = TQTABLE_PATH;
  const fs::path small = folder / "small";
  const fs::path big = folder / "large";
  const fs::path import = folder / "import";
  for (const fs::path& p : {small, big, import}) fs::create_directories(p);
  std::printf("table_floor_bench: medians of %d rounds; %u and %u records\n", rounds, 100000u,
              large);

  // The 100,000-court table with its index, and a master copy of each.
  WriteCourts(small / "MASTER.DBF", 100000);
  Restore(small / "MASTER.DBF", small / "COURTS.DBF");
  Run({tqtable, "reindex", (small / "COURTS.DBF").string(), (small / "COURTS.NDX").string(),
       "cmenu_desc"});
  Restore(small / "COURTS.NDX", small / "MASTER.NDX");
  tq::office::ProductEnv smallEnv(small);

  // 1. Open with the index checked, against a walk of the index and a read;
  // the files just written sent to disk first, so that neither is timed
  // beside their writeback. The same check made on one thread, turn about
  // with them, shows what the second thread brings.
  {
    ::sync();
    std::vector<double> ours, single, floor;
    uint64_t sink = 0;
    for (int r = 0; r < rounds; ++r) {
      auto start = Clock::now();
      {
        Result<Database> db =
            Database::Open(smallEnv, "COURTS.DBF", IndexDef{"COURTS.NDX", "cmenu_desc"}, true, {});
        if (!db || !db->HasIndex()) Fail("cannot open the table");
      }
      ours.push_back(Seconds(start));
      start = Clock::now();
      {
        Result<Table> table = Table::Open(smallEnv, "COURTS.DBF", false);
        if (!table) Fail("cannot open the table");
        Result<KeyExpression> key = ParseKeyExpression("cmenu_desc", table->structure());
        IndexCheck check(*key, *table, ~uint64_t{0});
        Result<Index> index =
            Index::Open(smallEnv, "COURTS.NDX", false,
                        [&](const Index& opening, uint32_t leaf) { check.Leaf(opening, leaf); });
        if (!index || check.Verdict(*index)) Fail("the index disagrees");
      }
      single.push_back(Seconds(start));
      start = Clock::now();
      sink += WalkAndRead(small / "COURTS.NDX", small / "COURTS.DBF");
      floor.push_back(Seconds(start));
    }
    if (sink == 0) Fail("the walk read nothing");
    Report("open + index check, 100,000 records", Median(ours), Median(floor),
           "index walk + table read", 1.5);
    std::printf("  the same check on one thread: %.4f s, ratio %.2f\n", Median(single),
                Median(single) / Median(floor));
  }
  if (openOnly) {
    if (removeAfter) fs::remove_all(folder);
    return 0;
  }

  // 2. Pack, whole processes, against the floor; each round on the unpacked
  // table, its restoring flushed before the clock starts.
  {
    Restore(small / "MASTER.DBF", small / "COURTS.DBF");
    Run({tqtable, "pack", (small / "COURTS.DBF").string(), (small / "COURTS.NDX").string(),
         "cmenu_desc"});
    Restore(small / "COURTS.NDX", small / "PACKED.NDX");  // the index bytes the floor writes
    std::vector<double> ours, floor;
    long rss = 0;
    for (int r = 0; r < rounds; ++r) {
      Restore(small / "MASTER.DBF", small / "COURTS.DBF");
      Restore(small / "MASTER.NDX", small / "COURTS.NDX");
      ::sync();
      const Child c = Run({tqtable, "pack", (small / "COURTS.DBF").string(),
                           (small / "COURTS.NDX").string(), "cmenu_desc"});
      ours.push_back(c.seconds);
      rss = std::max(rss, c.maxrssKb);
      Restore(small / "MASTER.DBF", small / "COURTS.DBF");
      Restore(small / "MASTER.NDX", small / "COURTS.NDX");
      ::sync();
      floor.push_back(
          Run({PACK_FLOOR_PATH, (small / "COURTS.DBF").string(), (small / "COURTS.NDX").string(),
               (small / "PACKED.NDX").string(), "1", "30"})
              .seconds);
    }
    Report("tqtable pack, 100,000 courts, 10% marked", Median(ours), Median(floor),
           "durable floor with the index", 1.2);
    std::printf("  pack peak resident size at 100,000: %ld MB\n", rss / 1024);
  }

  // 3. The index build against a sort in memory and one write, and its growth.
  WriteCourts(big / "COURTS.DBF", large);
  tq::office::ProductEnv bigEnv(big);
  double build[2] = {0, 0};
  for (int size = 0; size < 2; ++size) {
    Env& env = size == 0 ? static_cast<Env&>(smallEnv) : bigEnv;
    if (size == 0) Restore(small / "MASTER.DBF", small / "COURTS.DBF");
    Result<Table> table = Table::Open(env, "COURTS.DBF", false);
    Result<KeyExpression> key = ParseKeyExpression("cmenu_desc", table->structure());
    if (!table || !key) Fail("cannot open the table");
    const std::vector<IndexEntry> keys = TableKeys(*table, *key);
    std::vector<double> ours, floor;
    for (int r = 0; r < rounds; ++r) {
      ::sync();
      ours.push_back(BuildIndex(env));
      ::sync();
      floor.push_back(SortAndWrite(env, keys));
      ReleaseFreedMemory();
    }
    build[size] = Median(ours);
    Report(size == 0 ? "index build, 100,000 records" : "index build, large", build[size],
           Median(floor), "sort in memory + one write", 1.2);
  }
  std::printf("  growth of the index build, 100,000 to %u: exponent %.3f (target at most 1.1)\n",
              large, std::log(build[1] / build[0]) / std::log(large / 100000.0));
  // The same growth of whole `tqtable reindex` processes, turn about.
  {
    std::vector<double> times[2];
    for (int r = 0; r < rounds; ++r) {
      for (int size = 0; size < 2; ++size) {
        const fs::path dir = size == 0 ? small : big;
        ::sync();
        times[size].push_back(Run({tqtable, "reindex", (dir / "COURTS.DBF").string(),
                                   (dir / "COURTS.NDX").string(), "cmenu_desc"})
                                  .seconds);
      }
    }
    std::printf("  tqtable reindex, whole processes: %.4f s and %.4f s, exponent %.3f\n",
                Median(times[0]), Median(times[1]),
                std::log(Median(times[1]) / Median(times[0])) / std::log(large / 100000.0));
  }

  // 4. Peak memory of tqtable's jobs and of the data-entry program's open at
  // the large size, whole processes, each on the table as it was generated
  // (the repair's with its header counting a thousand records too few, the
  // stale open's with an index of another table).
  {
    const std::string table = (big / "COURTS.DBF").string();
    const std::string index = (big / "COURTS.NDX").string();
    Restore(big / "COURTS.DBF", big / "MASTER.DBF");
    Run({tqtable, "reindex", table, index, "cmenu_desc"});
    Restore(big / "COURTS.NDX", big / "MASTER.NDX");
    WriteRows(import / "ROWS.CSV", large);
    auto restore = [&] {
      Restore(big / "MASTER.DBF", big / "COURTS.DBF");
      Restore(big / "MASTER.NDX", big / "COURTS.NDX");
    };
    auto undercount = [&] {
      restore();
      std::fstream header(big / "COURTS.DBF", std::ios::binary | std::ios::in | std::ios::out);
      const uint32_t count = large - 1000;
      char bytes[4];
      for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((count >> (8 * i)) & 0xFF);
      header.seekp(4);
      header.write(bytes, 4);
      if (!header) Fail("cannot change the header's count");
    };
    auto emptyImport = [&] {
      fs::remove(import / "COURTS.DBF");
      fs::remove(import / "COURTS.NDX");
      std::ofstream empty(import / "COURTS.DBF", std::ios::binary);
      empty << EncodeHeader(StructureOf(tq::db::kCourts), 0, {2026, 12, 25})
            << static_cast<char>(kEndMark);
    };
    auto staleIndex = [&] {
      restore();
      Restore(small / "MASTER.NDX", big / "COURTS.NDX");
    };
    struct Job {
      const char* name;
      std::function<void()> prepare;
      std::vector<std::string> args;
      std::string input;
      std::vector<double> seconds;
      long rssKb = 0;
    };
    const std::string probe = OPEN_PROBE_PATH;
    const std::string folderArg = big.string();
    std::vector<Job> jobs = {
        {"tqtable check", restore, {tqtable, "check", table, index}, "/dev/null", {}, 0},
        {"tqtable dump", restore, {tqtable, "dump", table, "--index", index}, "/dev/null", {}, 0},
        {"tqtable import",
         emptyImport,
         {tqtable, "import", (import / "COURTS.DBF").string(), "--index",
          (import / "COURTS.NDX").string()},
         (import / "ROWS.CSV").string(),
         {},
         0},
        {"tqtable reindex",
         restore,
         {tqtable, "reindex", table, index, "cmenu_desc"},
         "/dev/null",
         {},
         0},
        {"tqtable pack",
         restore,
         {tqtable, "pack", table, index, "cmenu_desc"},
         "/dev/null",
         {},
         0},
        {"tqtable repair", undercount, {tqtable, "repair", table, "--yes"}, "/dev/null", {}, 0},
        {"tqdata's open",
         restore,
         {probe, folderArg, "COURTS.DBF", "COURTS.NDX", "cmenu_desc"},
         "/dev/null",
         {},
         0},
        {"tqdata's open, stale index",
         staleIndex,
         {probe, folderArg, "COURTS.DBF", "COURTS.NDX", "cmenu_desc"},
         "/dev/null",
         {},
         0},
    };
    for (int r = 0; r < std::min(rounds, 5); ++r) {
      for (Job& job : jobs) {
        job.prepare();
        ::sync();
        const Child c = Run(job.args, job.input);
        job.seconds.push_back(c.seconds);
        job.rssKb = std::max(job.rssKb, c.maxrssKb);
      }
    }
    restore();
    std::printf("peak resident size at %u records (target at most 64 MB each):\n", large);
    for (const Job& job : jobs)
      std::printf("  %-28s %5ld MB  (%.3f s)\n", job.name, job.rssKb / 1024, Median(job.seconds));
  }
  // 5. The import against its floor, whole processes, turn about, each into
  // an empty table; the floor writes the index bytes our first import wrote.
  {
    const fs::path table = import / "COURTS.DBF";
    const fs::path index = import / "COURTS.NDX";
    auto empty = [&] {
      fs::remove(table);
      fs::remove(index);
      std::ofstream out(table, std::ios::binary);
      out << EncodeHeader(StructureOf(tq::db::kCourts), 0, {2026, 12, 25})
          << static_cast<char>(kEndMark);
    };
    const std::string rows = (import / "ROWS.CSV").string();
    empty();
    Run({tqtable, "import", table.string(), "--index", index.string()}, rows);
    Restore(index, import / "IMPORTED.NDX");
    std::vector<double> ours, floor;
    for (int r = 0; r < std::min(rounds, 5); ++r) {
      empty();
      ::sync();
      ours.push_back(
          Run({tqtable, "import", table.string(), "--index", index.string()}, rows).seconds);
      empty();
      ::sync();
      floor.push_back(Run({IMPORT_FLOOR_PATH, table.string(), index.string(),
                           (import / "IMPORTED.NDX").string(), "cmenu_desc"},
                          rows)
                          .seconds);
    }
    Report("tqtable import, large", Median(ours), Median(floor), "durable floor with the index",
           1.2);
  }
  // 6. Against an earlier build, whole processes, turn about.
  if (!previous.empty()) {
    for (int size = 0; size < 2; ++size) {
      const fs::path dir = size == 0 ? small : big;
      const std::string table = (dir / "COURTS.DBF").string();
      const std::string index = (dir / "COURTS.NDX").string();
      std::vector<double> reindex[2], pack[2];
      long rss[2][2] = {{0, 0}, {0, 0}};
      for (int r = 0; r < std::min(rounds, 5); ++r) {
        for (int which = 0; which < 2; ++which) {
          const std::string& program = which == 0 ? tqtable : previous;
          Restore(dir / "MASTER.DBF", dir / "COURTS.DBF");
          ::sync();
          Child c = Run({program, "reindex", table, index, "cmenu_desc"});
          reindex[which].push_back(c.seconds);
          rss[which][0] = std::max(rss[which][0], c.maxrssKb);
          ::sync();
          c = Run({program, "pack", table, index, "cmenu_desc"});
          pack[which].push_back(c.seconds);
          rss[which][1] = std::max(rss[which][1], c.maxrssKb);
        }
      }
      const char* n = size == 0 ? "100,000" : "large";
      std::printf(
          "against the earlier build, %s records: reindex ratio %.2f (%ld MB against %ld MB), "
          "pack ratio %.2f (%ld MB against %ld MB)\n",
          n, Median(reindex[0]) / Median(reindex[1]), rss[0][0] / 1024, rss[1][0] / 1024,
          Median(pack[0]) / Median(pack[1]), rss[0][1] / 1024, rss[1][1] / 1024);
    }
  }
  if (removeAfter) fs::remove_all(folder);
  return 0;
}
