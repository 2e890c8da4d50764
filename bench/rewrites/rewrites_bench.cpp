// Whole menu rewrites (courts, captions, forms, signatures) against the floor
// program that writes the same bytes to the same files, peak memory at a small
// and a large database, and the forms rewrite's cost per item as the form
// directories grow. Every figure is a ratio against a reference measured in
// the same run.
//
//   tq_rewrites_bench [--quick] [durable|time|letters|memory|forms]
//                                        the whole report, or one part of it
//   tq_rewrites_bench child FAMILY DIR   one rewrite in DIR (office/ and c/),
//                                        prints "seconds=<s> maxrss=<kB>"
//   tq_rewrites_bench prepare FAMILY RECORDS FILES ROOT
//                                        only the office for a child run, made
//                                        under ROOT (for profiling)
//
// Each rewrite runs in a fresh process, so that its peak resident size is its
// own and not that of the data generator.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "database/layouts.h"
#include "frontend/forms_check.h"
#include "platform/console/memory_console.h"
#include "platform/files/host_file_system.h"
#include "tests/support/dbf_builder.h"
#include "textui/screen.h"
#include "wpoutput/menus.h"
#include "wpoutput/rewrites.h"
#include "wpoutput/wpwriter.h"

namespace fs = std::filesystem;
using tq::testing::DbfFile;
using tq::testing::DbfRecord;

namespace {

constexpr int kFormDirectories = 9;

void SetPath(tq::PathText& path, std::string_view value) {
  path.fill('\0');
  std::copy(value.begin(), value.end(), path.begin());
}

std::string FormDirectory(int k) {
  char name[8];
  std::snprintf(name, sizeof name, "F%d", k);
  return name;
}

// A form file name in form directory k: "F3X0042.WP".
std::string FormName(int k, size_t index) {
  char name[16];
  std::snprintf(name, sizeof name, "F%dX%04zu.WP", k, index % 10000);
  return name;
}

// The form file of forms record i (from 1): in form directory i mod 9 + 1.
std::string FormOfRecord(size_t i, size_t formFiles) {
  const int k = static_cast<int>(i % kFormDirectories) + 1;
  return FormName(k, (i / kFormDirectories) % std::max<size_t>(formFiles, 1));
}

// The host name of a form file: as the database names it, or in small letters
// (an office whose forms came from a system that writes names so).
std::string HostFormName(std::string name, bool lower) {
  if (lower)
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

// Whether forms record i asks for a signature, and so has its form checked
// for the hook.
bool AsksForSignature(size_t i) {
  return i % 3 == 0;
}

// A form document as an office keeps it: a WordPerfect 5.1 file with a little
// text, which the first forms rewrite hooks and later ones find hooked.
std::string FormDocument(size_t index) {
  std::string bytes(reinterpret_cast<const char*>(tq::kDocumentPrefix), tq::kDocumentPrefixSize);
  bytes += "Form body " + std::to_string(index) + ".\n";
  return bytes;
}

// Two lists of the forms check's work on the form documents, for the floor
// (see tq_write_floor). "least.txt": the least a check must do, as if it knew
// where each form lies: in item order each item's form seen where it lies,
// and after each page the forms of the items that ask for a signature tested
// for the hook. "search.txt": the same, but each form found as the check's
// search goes, with one stat per candidate (the current form path, then the
// form paths in order until one holds it, which becomes the current one).
void WriteLookups(const fs::path& dir, size_t records, size_t formFiles, bool lower) {
  std::ofstream least(dir / "least.txt");
  std::ofstream search(dir / "search.txt");
  auto host = [&](int k, size_t i) {
    return (dir / "c" / FormDirectory(k) / HostFormName(FormOfRecord(i, formFiles), lower))
        .string();
  };
  auto home = [](size_t i) { return static_cast<int>(i % kFormDirectories) + 1; };
  int current = 1;
  for (size_t first = 1; first <= records; first += tq::kMenuEntries) {
    const size_t last = std::min(records, first + tq::kMenuEntries - 1);
    for (size_t i = first; i <= last; ++i) {
      least << "S " << host(home(i), i) << "\n";
      if (current == home(i)) {
        search << "S " << host(current, i) << "\n";
        continue;
      }
      search << "P " << host(current, i) << "\n";
      for (int k = 1; k <= kFormDirectories; ++k) {
        search << (k == home(i) ? "S " : "P ") << host(k, i) << "\n";
        if (k == home(i)) break;
      }
      current = home(i);
    }
    for (size_t i = first; i <= last; ++i) {
      if (!AsksForSignature(i)) continue;
      least << "H " << host(home(i), i) << "\n";
      search << "H " << host(home(i), i) << "\n";
    }
  }
}

int RunChild(std::string_view family, const fs::path& dir) {
  fs::current_path(dir / "office");
  ::setenv("TQ_DRIVE_C", (dir / "c").c_str(), 1);
  tq::WorkingPaths paths;
  SetPath(paths.wpMacroPath, "C:\\TQUILL\\");
  SetPath(paths.productPath, "C:\\TQUILL\\");
  std::vector<tq::PathText> formPaths(kFormDirectories);
  for (int k = 1; k <= kFormDirectories; ++k)
    SetPath(formPaths[k - 1], "C:\\" + FormDirectory(k) + "\\");
  paths.currentFormPath = formPaths[0];

  // The front end's own forms check. Every form of the benchmark exists, so
  // no error box is shown; one would end the run (the console has no keys).
  tq::ConfigurationRecord record;
  tq::SetDefaultPaths(record);
  for (int k = 1; k <= kFormDirectories; ++k) record.UserFormPath(k) = formPaths[k - 1];
  tq::MemoryConsole console;
  tq::HostFileSystem files(tq::DriveFolders::FromEnvironment());
  tq::Session session(console, true, files);
  tq::FormsChecker check(session, record, paths);
  tq::RewriteContext context{session, paths, &check};

  std::function<tq::RewriteResult(tq::RewriteContext&)> rewrite;
  if (family == "courts") {
    rewrite = tq::RewriteCourts;
  } else if (family == "captions") {
    rewrite = tq::RewriteCaptions;
  } else if (family == "forms" || family == "forms-lower") {
    rewrite = tq::RewriteForms;
  } else if (family == "forms-unchecked") {
    // The rewrite's own work, without the lookups of the forms check.
    context.formsCheck = nullptr;
    rewrite = tq::RewriteForms;
  } else if (family == "signatures") {
    rewrite = [](tq::RewriteContext& c) {
      const tq::RewriteResult pleading = tq::RewriteSignatures(c, 'P');
      return pleading == tq::RewriteResult::kDone ? tq::RewriteSignatures(c, 'L') : pleading;
    };
  } else {
    return 2;
  }
  // As the front end runs it: the files published together, durably.
  const auto start = std::chrono::steady_clock::now();
  const tq::RewriteResult result = tq::RewriteAsOneBatch(context, rewrite);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (result != tq::RewriteResult::kDone) return 3;
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  std::printf("seconds=%.6f maxrss=%ld missing=0\n", seconds, usage.ru_maxrss);
  return 0;
}

// --- the driver ---

struct Run {
  double seconds = 0;
  long maxrss = 0;
};

std::string Quote(const fs::path& p) {
  return "'" + p.string() + "'";
}

std::string Capture(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run " + command);
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  if (::pclose(pipe) != 0) throw std::runtime_error(command + " failed: " + out);
  return out;
}

double Field(const std::string& line, std::string_view key) {
  const size_t at = line.find(std::string(key) + "=");
  if (at == std::string::npos) throw std::runtime_error("no " + std::string(key) + " in " + line);
  return std::strtod(line.c_str() + at + key.size() + 1, nullptr);
}

class Bench {
 public:
  Bench(fs::path self, fs::path floor, fs::path durableFloor, fs::path root)
      : self_(std::move(self)),
        floor_(std::move(floor)),
        durableFloor_(std::move(durableFloor)),
        root_(std::move(root)) {}

  // A fresh office for one family: the database, the product directory and
  // the nine form directories with `formFiles` documents each.
  fs::path Prepare(std::string_view family, size_t records, size_t formFiles) {
    const fs::path dir = root_ / (std::string(family) + "-" + std::to_string(records) + "-" +
                                  std::to_string(formFiles));
    fs::remove_all(dir);
    fs::create_directories(dir / "office");
    fs::create_directories(dir / "c" / "TQUILL");
    for (int k = 1; k <= kFormDirectories; ++k) {
      const fs::path forms = dir / "c" / FormDirectory(k);
      fs::create_directories(forms);
      for (size_t i = 0; family.starts_with("forms") && i < formFiles; ++i)
        std::ofstream(forms / HostFormName(FormName(k, i), family == "forms-lower"),
                      std::ios::binary)
            << FormDocument(i);
    }
    std::string bytes;
    std::string name;
    if (family == "courts") {
      name = "COURTS.DBF";
      bytes = Database(tq::db::kCourts, records, [](size_t i) {
        return DbfRecord(tq::db::kCourts)
            .Set(0, "Court " + std::to_string(i))
            .Set(1, "SUPERIOR COURT OF THE STATE OF CALIFORNIA")
            .Set(2, "IN AND FOR THE COUNTY OF ALAMEDA")
            .Set(3, "DEPARTMENT ?");
      });
    } else if (family == "captions") {
      name = "CAPTIONS.DBF";
      bytes = Database(tq::db::kCaptions, records, [](size_t i) {
        DbfRecord r(tq::db::kCaptions);
        r.Set(0, "Caption " + std::to_string(i));
        for (size_t line = 1; line <= 12; ++line) r.Set(line, "PARTY LINE " + std::to_string(line));
        return r;
      });
    } else if (family.starts_with("forms")) {
      name = "FORMS.DBF";
      bytes = Database(tq::db::kForms, records, [formFiles](size_t i) {
        char number[8];
        std::snprintf(number, sizeof number, "%6.3f", static_cast<double>(i % 99000) / 1000.0 + 1);
        return DbfRecord(tq::db::kForms)
            .Set(0, number)
            .Set(1, "Form " + std::to_string(i))
            .Set(2, "Full description")
            .Set(3, FormOfRecord(i, formFiles))
            .Set(4, AsksForSignature(i) ? "P" : "N");
      });
      WriteLookups(dir, records, formFiles, family == "forms-lower");
    } else {
      name = "SIGS.DBF";
      bytes = Database(tq::db::kSignatures, records, [](size_t i) {
        DbfRecord r(tq::db::kSignatures);
        r.Set(0, "Signature " + std::to_string(i)).Set(1, i % 2 == 0 ? "P" : "L");
        for (size_t line = 2; line <= 8; ++line)
          r.Set(line, "SIGNATURE LINE " + std::to_string(line));
        return r;
      });
    }
    std::ofstream out(dir / "office" / name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return dir;
  }

  Run Child(std::string_view family, const fs::path& dir) {
    const std::string out =
        Capture(Quote(self_) + " child " + std::string(family) + " " + Quote(dir));
    if (Field(out, "missing") != 0) throw std::runtime_error("forms not found: " + out);
    return {Field(out, "seconds"), static_cast<long>(Field(out, "maxrss"))};
  }

  // The floor's time; with a list of probes (WriteLookups), the floor plus
  // that work on the form documents.
  // It writes the safe way (a temporary name, then a rename) unless `plain`.
  double Floor(const fs::path& dir, bool over, const char* probeList = nullptr,
               bool plain = false) {
    const std::string out =
        Capture(Quote(floor_) + (over ? " --over " : " ") + (plain ? "" : "--safe ") +
                (probeList != nullptr ? "--probe " + Quote(dir / probeList) + " " : std::string()) +
                Quote(dir / "office") + " " + Quote(dir / "c" / "TQUILL"));
    return Field(out, "seconds");
  }

  // The C floor that writes the same files durably (see tq_durable_floor).
  double DurableFloor(const fs::path& dir, bool over) {
    const std::string out = Capture(Quote(durableFloor_) + (over ? " --over " : " ") +
                                    Quote(dir / "office") + " " + Quote(dir / "c" / "TQUILL"));
    return Field(out, "seconds");
  }

  // Empty files under every name a rewrite of `records` records writes, as an
  // earlier run leaves them: creating a name that is new to a large directory
  // costs the case-blind name lookup a reading of the whole directory, which
  // the memory figures are not about.
  static void PreCreate(const fs::path& dir, std::string_view family, size_t records) {
    const size_t pages = records / 20 + 2;
    auto touch = [](const fs::path& p) { std::ofstream{p}; };
    auto family_files = [&](std::string_view prefix, size_t items) {
      for (size_t n = 1; n <= items; ++n)
        touch(dir / "office" / (std::string(prefix) + std::to_string(n) + ".PF"));
      for (size_t p = 1; p <= pages; ++p) {
        touch(dir / "c" / "TQUILL" / (std::string(prefix) + std::to_string(p) + ".WPM"));
        touch(dir / "c" / "TQUILL" / ("C" + std::string(prefix) + std::to_string(p) + ".WPM"));
      }
    };
    auto once = [&](std::string_view prefix, std::string_view start) {
      touch(dir / "office" / ("GT" + std::string(prefix) + "PG.WPM"));
      touch(dir / "c" / "TQUILL" / std::string(start));
    };
    if (family == "courts") {
      family_files("-CRT", records);
      once("-CRT", "GETCRT.WPM");
    }
    if (family == "captions") {
      family_files("-BOX", records);
      once("-BOX", "GETBOX.WPM");
    }
    if (family.starts_with("forms")) {
      family_files("-FRM", 0);
      once("-FRM", "GETFORM.WPM");
    }
    if (family == "signatures") {
      family_files("PSIG", records / 2 + 1);
      family_files("LSIG", records / 2 + 1);
      once("PSIG", "GETPSIG.WPM");
      once("LSIG", "GETLSIG.WPM");
    }
  }

  static void RemoveOutputs(const fs::path& dir) {
    for (const fs::path& d : {dir / "office", dir / "c" / "TQUILL"}) {
      std::vector<fs::path> doomed;
      for (const auto& e : fs::directory_iterator(d)) {
        std::string ext = e.path().extension().string();
        for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (ext != ".DBF") doomed.push_back(e.path());
      }
      for (const fs::path& p : doomed) fs::remove(p);
    }
    ::sync();
  }

 private:
  template <typename Make>
  static std::string Database(const tq::db::TableLayout& layout, size_t count, Make make) {
    std::vector<DbfRecord> records;
    records.reserve(count);
    for (size_t i = 1; i <= count; ++i) records.push_back(make(i));
    return DbfFile(layout, records);
  }

  fs::path self_, floor_, durableFloor_, root_;
};

// Per-round ratios of the rewrite's time to a reference's, taken in turn so
// that each pair meets the same state of the machine; the median is reported.
struct Ratios {
  std::vector<double> fresh, existing;
  double Median(std::vector<double> v) const {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
  }
};

struct Timing {
  Ratios floor;   // against the write floor, which writes the safe way
  Ratios plain;   // against the floor that writes each file in place
  Ratios least;   // forms: against the floor plus the least check work
  Ratios search;  // forms: against the floor plus the check's search by stat
};

// Each round: the rewrite into emptied directories and the references
// writing afresh; then the rewrite over the files of the run before and the
// references writing over them too.
Timing TimeAgainstFloor(Bench& bench, const fs::path& dir, std::string_view family, int rounds,
                        bool lookups) {
  Timing t;
  // The forms rewrite hooks the forms once; timed runs find them hooked, as
  // an office's runs after its first do.
  if (family.starts_with("forms")) bench.Child(family, dir);
  auto settle = [] { ::sync(); };
  for (int r = 0; r < rounds; ++r) {
    for (bool over : {false, true}) {
      if (!over) Bench::RemoveOutputs(dir);
      const double ours = bench.Child(family, dir).seconds;
      settle();
      (over ? t.floor.existing : t.floor.fresh).push_back(ours / bench.Floor(dir, over));
      settle();
      (over ? t.plain.existing : t.plain.fresh)
          .push_back(ours / bench.Floor(dir, over, nullptr, true));
      settle();
      if (!lookups) continue;
      (over ? t.least.existing : t.least.fresh)
          .push_back(ours / bench.Floor(dir, over, "least.txt"));
      settle();
      (over ? t.search.existing : t.search.fresh)
          .push_back(ours / bench.Floor(dir, over, "search.txt"));
      settle();
    }
  }
  return t;
}

int RunReport(const fs::path& self, bool quick, std::string_view only) {
  const fs::path floor = self.parent_path() / "tq_write_floor";
  const fs::path durableFloor = self.parent_path() / "tq_durable_floor";
  char pattern[] = "/tmp/tq-rewrites-bench-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const fs::path root = pattern;
  Bench bench(self, floor, durableFloor, root);
  const int rounds = quick ? 1 : 5;

  if (only.empty() || only == "durable") {
    std::printf(
        "Courts rewrite, 5,000 records, as the front end runs it (every file durable before\n"
        "the run says it was written) / the C floor that writes the same bytes the same\n"
        "durable way: each file to a temporary, each temporary fsynced, all renamed, one\n"
        "fsync of each folder. Each round the two one after the other, afresh into\n"
        "emptied folders and over the files of the round before; median of %d rounds.\n",
        rounds);
    const fs::path dir = bench.Prepare("courts", 5000, 0);
    Ratios durable;
    for (int r = 0; r < rounds; ++r) {
      for (bool over : {false, true}) {
        if (!over) Bench::RemoveOutputs(dir);
        const double ours = bench.Child("courts", dir).seconds;
        ::sync();
        (over ? durable.existing : durable.fresh).push_back(ours / bench.DurableFloor(dir, over));
        ::sync();
      }
    }
    std::printf("%-16s %9s %14s %17s\n", "database", "records", "fresh files", "existing files");
    std::printf("%-16s %9d %14.2f %17.2f\n\n", "courts", 5000, durable.Median(durable.fresh),
                durable.Median(durable.existing));
    std::fflush(stdout);
    fs::remove_all(dir);
  }

  struct Family {
    const char* name;
    size_t records;
  };
  const Family families[] = {{"courts", 10000},
                             {"captions", 10000},
                             {"forms", 5000},
                             {"forms-unchecked", 5000},
                             {"signatures", 10000}};

  if (only.empty() || only == "time") {
    std::printf(
        "Rewrite time / floor time, median of %d rounds. The floor writes the same bytes to\n"
        "the same files, each under a temporary name renamed over the file (in place: the\n"
        "floor that writes each file where it stands): afresh into emptied directories, or\n"
        "over the files of the run before. It does no lookups: the forms row includes the\n"
        "forms check's directory searches and its reading of the form documents.\n",
        rounds);
    std::printf("%-16s %9s %14s %17s %12s %12s\n", "database", "records", "fresh files",
                "existing files", "in place: fresh", "existing");
    Timing forms;
    size_t formsRecords = 0;
    for (const Family& f : families) {
      const fs::path dir = bench.Prepare(f.name, f.records, 2000);
      const bool checked = std::string_view(f.name) == "forms";
      const Timing t = TimeAgainstFloor(bench, dir, f.name, rounds, checked);
      if (checked) {
        forms = t;
        formsRecords = f.records;
      }
      std::printf("%-16s %9zu %14.2f %17.2f %15.2f %12.2f\n", f.name, f.records,
                  t.floor.Median(t.floor.fresh), t.floor.Median(t.floor.existing),
                  t.plain.Median(t.plain.fresh), t.plain.Median(t.plain.existing));
      std::fflush(stdout);
      fs::remove_all(dir);
    }
    std::printf(
        "\nForms rewrite with its check / the floor plus the check's work on the form\n"
        "documents: each item's form seen where it lies (least) or found by one stat per\n"
        "candidate in the order of the search (search), and the form of each item that asks\n"
        "for a signature opened, its head and last byte read.\n");
    std::printf("%-16s %9s %14s %17s\n", "reference", "records", "fresh files", "existing files");
    std::printf("%-16s %9zu %14.2f %17.2f\n", "least", formsRecords,
                forms.least.Median(forms.least.fresh), forms.least.Median(forms.least.existing));
    std::printf("%-16s %9zu %14.2f %17.2f\n", "search", formsRecords,
                forms.search.Median(forms.search.fresh),
                forms.search.Median(forms.search.existing));
  }

  if (only.empty() || only == "time" || only == "letters") {
    std::printf(
        "\nForms rewrite with its check, 5,000 entries over 9 x 2,000 form files whose host\n"
        "names are in small letters / the same with host names in capitals, each round the\n"
        "two one after the other, median of %d rounds.\n",
        rounds);
    const fs::path capitals = bench.Prepare("forms", 5000, 2000);
    const fs::path small = bench.Prepare("forms-lower", 5000, 2000);
    bench.Child("forms", capitals);
    bench.Child("forms-lower", small);
    std::printf("%-16s %14s %17s\n", "", "fresh files", "existing files");
    Ratios letters;
    for (int r = 0; r < rounds; ++r) {
      for (bool over : {false, true}) {
        if (!over) {
          Bench::RemoveOutputs(capitals);
          Bench::RemoveOutputs(small);
        }
        const double upper = bench.Child("forms", capitals).seconds;
        ::sync();
        const double lower = bench.Child("forms-lower", small).seconds;
        ::sync();
        (over ? letters.existing : letters.fresh).push_back(lower / upper);
      }
    }
    std::printf("%-16s %14.2f %17.2f\n", "small / capitals", letters.Median(letters.fresh),
                letters.Median(letters.existing));
    std::fflush(stdout);
    fs::remove_all(capitals);
    fs::remove_all(small);
  }

  if (only.empty() || only == "memory") {
    std::printf("\nPeak resident size of the rewrite, %zu records / 1,000 records\n",
                quick ? size_t{20000} : size_t{100000});
    std::printf("%-16s %8s\n", "database", "ratio");
    for (const Family& f : families) {
      long rss[2] = {0, 0};
      const size_t sizes[2] = {1000, quick ? 20000u : 100000u};
      for (int s = 0; s < 2; ++s) {
        const fs::path dir = bench.Prepare(f.name, sizes[s], 2000);
        Bench::PreCreate(dir, f.name, sizes[s]);
        rss[s] = bench.Child(f.name, dir).maxrss;
        fs::remove_all(dir);
      }
      std::printf("%-16s %8.3f   (%ld kB -> %ld kB)\n", f.name,
                  static_cast<double>(rss[1]) / static_cast<double>(rss[0]), rss[0], rss[1]);
      std::fflush(stdout);
    }
  }

  if (only.empty() || only == "forms") {
    std::printf(
        "\nForms rewrite, 5,000 entries, over the files of the run before, as the form\n"
        "directories grow: time per item, and its ratio to the floor that finds the same\n"
        "forms with one stat per candidate (what the file system's own lookups cost in\n"
        "directories of that size); both against 200 files per directory, medians.\n");
    std::printf("%-24s %10s %18s\n", "files per directory", "per item", "against the floor");
    double firstTime = 0, firstRatio = 0;
    for (size_t files : {200u, 2000u, 10000u}) {
      const fs::path dir = bench.Prepare("forms", 5000, files);
      bench.Child("forms", dir);
      std::vector<double> times, ratios;
      for (int r = 0; r < rounds; ++r) {
        const double ours = bench.Child("forms", dir).seconds;
        ::sync();
        times.push_back(ours);
        ratios.push_back(ours / bench.Floor(dir, true, "search.txt"));
        ::sync();
      }
      const Ratios median;
      const double time = median.Median(times), ratio = median.Median(ratios);
      if (firstTime == 0) {
        firstTime = time;
        firstRatio = ratio;
      }
      std::printf("%-24zu %10.2f %18.2f\n", files, time / firstTime, ratio / firstRatio);
      std::fflush(stdout);
      fs::remove_all(dir);
    }
  }
  fs::remove_all(root);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 4 && std::string_view(argv[1]) == "child") return RunChild(argv[2], argv[3]);
    if (argc == 6 && std::string_view(argv[1]) == "prepare") {
      Bench bench({}, {}, {}, argv[5]);
      const fs::path dir = bench.Prepare(argv[2], std::stoul(argv[3]), std::stoul(argv[4]));
      std::printf("%s\n", dir.c_str());
      return 0;
    }
    bool quick = false;
    std::string_view only;
    for (int i = 1; i < argc; ++i) {
      const std::string_view a = argv[i];
      if (a == "--quick") quick = true;
      if (a == "time" || a == "memory" || a == "forms" || a == "letters" || a == "durable")
        only = a;
    }
    return RunReport(fs::canonical("/proc/self/exe"), quick, only);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
