// Times the table engine on a 100,000-record courts table on disk and prints
// each figure as a ratio against a plain reference measured in the same run:
//   - building the index, against sorting the same keys in memory and
//     writing them once (flushed, as our build flushes);
//   - 10,000 seeks of random keys, against std::lower_bound on a sorted vector;
//   - 1,000 appends with the index kept current: index pages written per
//     append against the depth of the tree;
//   - packing with 10% of the records marked, against `cp` of the table file
//     and against `cp` with a flush of the copy.
// Usage: table_bench [FOLDER] (a scratch folder on the disk to measure; the
// default is a new folder under the system's temporary directory).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "database/layouts.h"
#include "database/table_structure.h"
#include "office/product_directory.h"
#include "table/database.h"

namespace {

using namespace tq::table;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

std::string Description(std::mt19937& random) {
  static const char* kWords[] = {"Superior", "Municipal", "District", "Appeals", "County",
                                 "Circuit",  "Federal",   "Probate",  "Family",  "Court"};
  std::string d = kWords[random() % 10];
  d += " ";
  d += kWords[random() % 10];
  d += " ";
  d += std::to_string(random() % 1000000);
  return d;
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "table_bench: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const fs::path folder =
      argc > 1 ? fs::path(argv[1])
               : fs::temp_directory_path() / ("tq_table_bench_" + std::to_string(getpid()));
  fs::create_directories(folder);
  tq::office::ProductEnv env(folder);
  const Structure structure = StructureOf(tq::db::kCourts);
  constexpr uint32_t kRecords = 100000;
  std::mt19937 random(7);

  std::vector<std::string> records;
  records.reserve(kRecords);
  for (uint32_t i = 0; i < kRecords; ++i) {
    std::string r = BlankRecord(structure);
    SetFieldText(r, structure.fields[0], Description(random));
    SetFieldText(r, structure.fields[1], "IN THE COURT OF THE STATE");
    if (i % 10 == 3) r[0] = kDeleted;  // 10% marked, for the pack
    records.push_back(std::move(r));
  }
  {
    Result<Table> table = Table::Create(env, "COURTS.DBF", structure);
    if (!table || !table->Append(records)) return Fail("cannot write the table");
  }
  Result<Table> table = Table::Open(env, "COURTS.DBF", false);
  Result<KeyExpression> key = ParseKeyExpression("cmenu_desc", structure);
  if (!table || !key) return Fail("cannot open the table");

  // 1. Index build against sorting the keys in memory and writing them once.
  auto start = Clock::now();
  Result<Index> built = Index::Build(env, "COURTS.NDX", *key, TableKeys(*table, *key));
  const double build = Seconds(start);
  if (!built) return Fail(built.error());
  std::vector<IndexEntry> keys = TableKeys(*table, *key);
  start = Clock::now();
  std::sort(keys.begin(), keys.end(), [](const IndexEntry& a, const IndexEntry& b) {
    return a.key != b.key ? a.key < b.key : a.recno < b.recno;
  });
  {
    std::string out;
    out.reserve(keys.size() * 40);
    for (const IndexEntry& e : keys) {
      out.append(reinterpret_cast<const char*>(&e.recno), 4);
      out += e.key;
    }
    Result<std::unique_ptr<File>> file = env.Create("SORTED.BIN");
    if (!file || !(*file)->WriteAt(0, out.data(), out.size()) || !(*file)->Sync())
      return Fail("cannot write the reference");
  }
  const double sortWrite = Seconds(start);
  std::printf("index build, %u keys: %.3f s; sort in memory + one write: %.3f s; ratio %.2f\n",
              kRecords, build, sortWrite, build / sortWrite);

  // 2. Seeks of random keys.
  std::vector<std::string> probes;
  for (int i = 0; i < 10000; ++i) probes.push_back(keys[random() % keys.size()].key);
  table = Result<Table>::Failure("closed");
  built = Result<Index>::Failure("closed");
  Result<Database> db =
      Database::Open(env, "COURTS.DBF", IndexDef{"COURTS.NDX", "cmenu_desc"}, true, {});
  if (!db) return Fail(db.error());
  start = Clock::now();
  int hits = 0;
  for (const std::string& p : probes) hits += db->Seek(p) ? 1 : 0;
  const double seeks = Seconds(start);
  start = Clock::now();
  int refHits = 0;
  for (const std::string& p : probes) {
    auto it = std::lower_bound(keys.begin(), keys.end(), p,
                               [](const IndexEntry& e, const std::string& k) { return e.key < k; });
    refHits += (it != keys.end() && it->key == p) ? 1 : 0;
  }
  const double refSeeks = Seconds(start);
  std::printf(
      "10000 seeks (%d found): %.3f s (%.1f us each, record read included); "
      "lower_bound on a vector: %.4f s; ratio %.0f\n",
      hits, seeks, seeks * 1e6 / 10000, refSeeks, seeks / refSeeks);
  if (hits != 10000 || refHits != 10000) return Fail("a seek missed");

  // 3. Appends with the index: pages written per append against the depth.
  const uint64_t pagesBefore = db->index()->pagesWritten();
  const size_t depthBefore = db->index()->Depth();
  uint64_t maxPages = 0;
  start = Clock::now();
  for (int i = 0; i < 1000; ++i) {
    std::string r = BlankRecord(structure);
    SetFieldText(r, structure.fields[0], Description(random));
    const uint64_t before = db->index()->pagesWritten();
    if (!db->Append({r})) return Fail("append failed");
    maxPages = std::max(maxPages, db->index()->pagesWritten() - before);
  }
  const double appends = Seconds(start);
  const double perAppend = double(db->index()->pagesWritten() - pagesBefore) / 1000;
  std::printf(
      "1000 appends: %.3f s (%.2f ms each, two flushes each); index pages written per "
      "append %.2f on average, %llu at most, tree depth %zu -> %zu; ratio %.2f\n",
      appends, appends * 1e3 / 1000, perAppend, (unsigned long long)maxPages, depthBefore,
      db->index()->Depth(), perAppend / double(db->index()->Depth()));

  // 4. Pack against cp of the same file, and against cp followed by a flush
  // of the copy (`sync FILE` is an fsync of that file), since the pack must
  // flush its copy and cp does not. Each reference is the best of three runs
  // onto a fresh file, less the cost of starting its processes (measured
  // with `true`), so that it stands for the copy alone.
  const std::string source = (folder / "COURTS.DBF").string();
  const std::string copy = (folder / "COPY.DBF").string();
  auto best = [&](const std::string& command) {
    double fastest = 1e9;
    for (int run = 0; run < 3; ++run) {
      fs::remove(copy);
      start = Clock::now();
      if (std::system(command.c_str()) != 0) return -1.0;
      fastest = std::min(fastest, Seconds(start));
    }
    return fastest;
  };
  const double spawn = best("true");
  const double cpTime = best("cp '" + source + "' '" + copy + "'") - spawn;
  const double cpSyncTime =
      best("cp '" + source + "' '" + copy + "' && sync '" + copy + "'") - 2 * spawn;
  fs::remove(copy);
  if (cpTime <= 0 || cpSyncTime <= 0) return Fail("cp failed");
  start = Clock::now();
  if (tq::Status packed = db->Pack({}); !packed) return Fail(packed.Message());
  const double pack = Seconds(start);
  std::printf(
      "pack of %u records, 10%% marked, with the index rebuilt: %.3f s; cp of the file: "
      "%.3f s, ratio %.2f; cp and fsync of the copy: %.3f s, ratio %.2f (process start of "
      "%.4f s taken off each)\n",
      kRecords + 1000, pack, cpTime, pack / cpTime, cpSyncTime, pack / cpSyncTime, spawn);
  if (argc <= 1) fs::remove_all(folder);
  return 0;
}
