// A scratch office in which the front end's own rewrites write real menus and
// the assembled product macros stand beside them, for running TqMenu in the
// macro interpreter. Drive C: is a temporary folder; the product directory
// C:\TQUILL\ is the current directory, as in an office; WordPerfect's macro
// directory is C:\WP51\ and the forms lie in C:\FORMS\.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/memory_console.h"
#include "platform/files/host_file_system.h"
#include "tests/support/dbf_builder.h"
#include "tests/support/temp_folder.h"
#include "textui/screen.h"
#include "wpmacro/interpreter.h"
#include "wpoutput/launchers.h"
#include "wpoutput/rewrites.h"

namespace tq::testing {

namespace fs = std::filesystem;

inline void SetPathText(PathText& path, std::string_view value) {
  path.fill('\0');
  std::copy(value.begin(), value.end(), path.begin());
}

class MenuOfficeTest : public ::testing::Test {
 public:
  void SetUp() override { MakeOffice("TQUILL"); }
  void TearDown() override {
    session_.reset();
    files_.reset();
    fs::current_path(oldCwd_);
    folder_.reset();
  }

  // The product directory C:\<folder>\ with the product macros, as the
  // current directory, with a file system and a session of its own.
  void MakeOffice(const std::string& folder) {
    if (root_.empty()) {
      folder_ = std::make_unique<test::TempFolder>("tq-wpmacro");
      root_ = folder_->path();
      oldCwd_ = fs::current_path();
    }
    product_ = root_ / "c" / folder;
    fs::create_directories(product_);
    fs::create_directories(root_ / "c" / "WP51");
    fs::create_directories(root_ / "c" / "FORMS");
    for (const auto& e : fs::directory_iterator(TQ_MACRO_DIR)) {
      fs::copy_file(e.path(), product_ / e.path().filename(), fs::copy_options::overwrite_existing);
    }
    fs::current_path(product_);
    session_.reset();
    DriveFolders drives;
    drives.Set('C', (root_ / "c").string());
    files_ = std::make_unique<HostFileSystem>(std::move(drives));
    session_ = std::make_unique<Session>(console_, false, *files_);
    SetPathText(paths_.wpMacroPath, "C:\\WP51\\");
    SetPathText(paths_.productPath, "C:\\" + folder + "\\");
    SetPathText(paths_.currentFormPath, "C:\\FORMS\\");
  }

  void WriteDatabase(std::string_view name, const db::TableLayout& layout,
                     const std::vector<DbfRecord>& records) {
    std::ofstream out(product_ / std::string(name), std::ios::binary);
    const std::string bytes = DbfFile(layout, records);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  RewriteContext Context() { return {*session_, paths_, nullptr}; }
  HostFileSystem& files() { return *files_; }

  struct Run {
    wpm::RunResult result;
    wpm::Words typed;
    std::vector<ScreenMemory> screens;  // at each key read
    ScreenMemory last;
  };

  // Runs the macro (a DOS name) with the keys, the variables set first as an
  // earlier macro left them; the keys must all be used.
  Run RunMacro(std::string_view macro, wpm::Words keys,
               const std::vector<std::pair<std::string, std::string>>& variables = {}) {
    wpm::DosMacroLoader loader(*files_, "C:\\WP51\\");
    wpm::ScriptedKeys script(std::move(keys));
    wpm::Interpreter interpreter(loader, script);
    for (const auto& [name, value] : variables) interpreter.SetVariable(name, value);
    Run run;
    run.result = interpreter.Run(macro);
    run.typed = interpreter.Typed();
    run.screens = script.Screens();
    run.last = interpreter.Screen();
    EXPECT_EQ(script.Left(), 0u) << "keys left over";
    return run;
  }

  static std::string RowText(const ScreenMemory& screen, int row) {
    std::string s;
    for (int c = 0; c < kScreenColumns; ++c) s += static_cast<char>(screen.At(c, row).character);
    return s;
  }
  static bool Shows(const ScreenMemory& screen, std::string_view text) {
    for (int r = 0; r < kScreenRows; ++r) {
      if (RowText(screen, r).find(text) != std::string::npos) return true;
    }
    return false;
  }
  static bool EverShows(const Run& run, std::string_view text) {
    for (const ScreenMemory& s : run.screens) {
      if (Shows(s, text)) return true;
    }
    return false;
  }

  // The keystrokes of a merge of `file` and nothing else.
  static wpm::Words MergeKeys(std::string_view file) {
    wpm::Words w = {0x804C, 'm'};
    for (char c : file) w.push_back(static_cast<uint8_t>(c));
    w.push_back(macro::key::kEnter);
    w.push_back(macro::key::kEnter);
    return w;
  }

  std::unique_ptr<test::TempFolder> folder_;
  fs::path root_, oldCwd_, product_;
  WorkingPaths paths_;
  MemoryConsole console_;
  std::unique_ptr<HostFileSystem> files_;
  std::unique_ptr<Session> session_;
};

// Keys: each text typed and ended with {Enter}.
inline wpm::Words Lines(std::initializer_list<std::string_view> lines) {
  wpm::Words keys;
  for (std::string_view line : lines) {
    const wpm::Words k = wpm::ScriptedKeys::Typed(line);
    keys.insert(keys.end(), k.begin(), k.end());
  }
  return keys;
}

}  // namespace tq::testing
