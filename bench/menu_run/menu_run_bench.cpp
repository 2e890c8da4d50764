// Running a long menu in the macro interpreter against the front end's own
// rewrite of that menu: a courts menu of N items is rewritten, then GetCRT,
// TqMenu, the page finder and the last page's choice macro run to a choice on
// the last page, typed while page 1 is shown. Both are timed in this process,
// median of five rounds each; the figure is the ratio run / rewrite.
//
//   tq_menu_run_bench [ITEMS]      default 100000
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "database/layouts.h"
#include "platform/console/memory_console.h"
#include "platform/files/host_file_system.h"
#include "tests/support/dbf_builder.h"
#include "textui/screen.h"
#include "wpmacro/interpreter.h"
#include "wpoutput/rewrites.h"

namespace fs = std::filesystem;

namespace {

void SetPath(tq::PathText& path, std::string_view value) {
  path.fill('\0');
  std::copy(value.begin(), value.end(), path.begin());
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

template <typename F>
double Seconds(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const size_t items = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
  char pattern[] = "/tmp/tq-menu-run-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const fs::path root = pattern;
  const fs::path product = root / "c" / "TQUILL";
  fs::create_directories(product);
  ::setenv("TQ_DRIVE_C", (root / "c").c_str(), 1);
  for (const auto& e : fs::directory_iterator(TQ_MACRO_DIR)) {
    fs::copy_file(e.path(), product / e.path().filename());
  }
  fs::current_path(product);

  std::vector<tq::testing::DbfRecord> courts;
  courts.reserve(items);
  for (size_t i = 1; i <= items; ++i) {
    courts.push_back(tq::testing::DbfRecord(tq::db::kCourts)
                         .Set(0, "Court " + std::to_string(i))
                         .Set(1, "SUPERIOR COURT"));
  }
  {
    std::ofstream out("COURTS.DBF", std::ios::binary);
    const std::string bytes = tq::testing::DbfFile(tq::db::kCourts, courts);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  tq::WorkingPaths paths;
  SetPath(paths.wpMacroPath, "C:\\TQUILL\\");
  SetPath(paths.productPath, "C:\\TQUILL\\");
  SetPath(paths.currentFormPath, "C:\\TQUILL\\");
  tq::MemoryConsole console;
  tq::HostFileSystem files(tq::DriveFolders::FromEnvironment());
  tq::Session session(console, false, files);
  const std::string choice = std::to_string(items);
  const std::string expected = "C:\\TQUILL\\-CRT" + choice + ".PF";

  std::vector<double> rewrite, run;
  for (int round = 0; round < 5; ++round) {
    rewrite.push_back(Seconds([&] {
      tq::RewriteContext context{session, paths, nullptr};
      tq::RewriteCourts(context);
    }));
    std::optional<std::string> merged;
    run.push_back(Seconds([&] {
      // tqmenu is a process of its own, with its own file system.
      tq::HostFileSystem menuFiles(tq::DriveFolders::FromEnvironment());
      tq::wpm::DosMacroLoader loader(menuFiles, "C:\\TQUILL\\");
      tq::wpm::ScriptedKeys keys(tq::wpm::ScriptedKeys::Typed(choice));
      tq::wpm::Interpreter interpreter(loader, keys);
      const tq::wpm::RunResult result = interpreter.Run("C:\\TQUILL\\GetCRT");
      if (!result.error.empty()) std::fprintf(stderr, "%s\n", result.error.c_str());
      merged = tq::wpm::MergedFile(interpreter.Typed());
    }));
    if (merged != expected) {
      std::fprintf(stderr, "the run merged %s, not %s\n", merged ? merged->c_str() : "nothing",
                   expected.c_str());
      return 1;
    }
  }
  std::error_code ec;
  fs::current_path("/", ec);
  fs::remove_all(root, ec);
  std::printf("courts menu of %zu items, choice %s on the last page typed on page 1\n", items,
              choice.c_str());
  std::printf(
      "interpreter run / front end's rewrite of the menu: %.5f (median of 5 rounds; at most 2 "
      "wanted)\n",
      Median(run) / Median(rewrite));
  return 0;
}
