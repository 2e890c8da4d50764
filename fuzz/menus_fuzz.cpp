// Arbitrary bytes as the courts, captions, forms or signatures database (the
// first byte chooses), through the whole menu rewrite in a scratch directory.
// Every macro written must be well formed: the macro prefix, whole words, one
// MacroEnd and that at the end after Return; every menu page paints twenty
// positions, and the page-finder holds one clause per page after the first.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "database/layouts.h"
#include "fuzz/sound_table.h"
#include "platform/console/memory_console.h"
#include "platform/files/host_file_system.h"
#include "textui/screen.h"
#include "wpoutput/menus.h"
#include "wpoutput/rewrites.h"
#include "wpoutput/wpwriter.h"

namespace {

namespace fs = std::filesystem;
using namespace tq;

// Names the file at fault on stderr, then aborts so that the fuzzer keeps the input.
void Check(bool ok, const char* what, const fs::path& file) {
  if (!ok) {
    std::fprintf(stderr, "menus_fuzz: %s: %s\n", what, file.c_str());
    std::abort();
  }
}

// Checks the framing of one macro file and returns its words after the prefix. Some callers want
// only the checks and drop the words.
std::vector<uint16_t> MacroBody(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Has to come first: it makes the prefix comparison stay inside the data and guarantees the two
  // words that the ending check reads.
  Check(bytes.size() >= kMacroPrefixSize + 4, "macro too short", file);
  Check(std::memcmp(bytes.data(), kMacroPrefix, kMacroPrefixSize) == 0, "macro prefix", file);
  Check((bytes.size() - kMacroPrefixSize) % 2 == 0, "half a word", file);
  std::vector<uint16_t> words;
  // Words are stored low byte first: bytes 0x10, 0x80 make 0x8010. The casts to uint8_t keep a
  // byte of 0x80 or more from being extended with its sign.
  for (size_t i = kMacroPrefixSize; i + 1 < bytes.size(); i += 2)
    words.push_back(static_cast<uint16_t>(static_cast<uint8_t>(bytes[i]) |
                                          static_cast<uint8_t>(bytes[i + 1]) << 8));
  Check(words.back() == word::kMacroEnd && words[words.size() - 2] == word::kReturn,
        "macro does not end with Return, MacroEnd", file);
  // The last word is already known to be MacroEnd, so a count of one means there is none before
  // it.
  Check(std::count(words.begin(), words.end(), word::kMacroEnd) == 1, "MacroEnd inside", file);
  return words;
}

// The cast matters: toupper is undefined for negative values other than EOF, which a plain char
// may hold.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// One directory tree for the whole process: "office" is the working directory and "c" plays drive
// C. The order in the constructor counts, since the folders must exist before the process moves
// there, and the drive variable must be set before FromEnvironment runs.
struct Scratch {
  fs::path root;
  std::unique_ptr<HostFileSystem> files;
  Scratch() {
    char pattern[] = "/tmp/menus-fuzz-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    // mkdtemp has replaced the X's in place, so pattern now holds the real name.
    root = pattern;
    fs::create_directories(root / "office");
    fs::create_directories(root / "c" / "TQUILL");
    fs::current_path(root / "office");
    ::setenv("TQ_DRIVE_C", (root / "c").c_str(), 1);
    files = std::make_unique<HostFileSystem>(DriveFolders::FromEnvironment());
  }
  void Clear() {
    for (const fs::path& dir : {root / "office", root / "c" / "TQUILL"}) {
      // The names are gathered first because removing files during a directory walk leaves it
      // unspecified what the iterator still sees.
      std::vector<fs::path> doomed;
      for (const auto& e : fs::directory_iterator(dir)) doomed.push_back(e.path());
      for (const fs::path& p : doomed) fs::remove(p);
    }
    // The files were removed behind the back of this object, so listings from the last input must
    // not be used again.
    files->ForgetListings();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Scratch scratch;
  if (size == 0) return 0;
  scratch.Clear();

  struct Family {
    const char* database;
    const char* prefix;
  };
  const Family families[] = {{"COURTS.DBF", "-CRT"},
                             {"CAPTIONS.DBF", "-BOX"},
                             {"FORMS.DBF", "-FRM"},
                             {"SIGS.DBF", "PSIG"}};
  const Family& family = families[data[0] % 4];
  // Bit 2 of the first byte makes the rest the records of a sound table, which
  // the rewrite reads; without it the bytes are the whole file, which the
  // rewrite mostly refuses, in words and without writing a file.
  const bool sound = (data[0] & 4) != 0;
  {
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string bytes =
        sound ? fuzzing::SoundTable(*db::FindLayout(family.database), rest) : std::string(rest);
    std::ofstream out(scratch.root / "office" / family.database, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  WorkingPaths paths;
  const std::string_view product = "C:\\TQUILL\\";
  std::copy(product.begin(), product.end(), paths.productPath.begin());
  paths.currentFormPath = paths.productPath;
  MemoryConsole console;
  Session session(console, false, *scratch.files);
  RewriteContext context{session, paths, nullptr};
  RewriteResult result = RewriteResult::kDone;
  switch (data[0] % 4) {
    case 0:
      result = RewriteCourts(context);
      break;
    case 1:
      result = RewriteCaptions(context);
      break;
    case 2:
      result = RewriteForms(context);
      break;
    default:
      result = RewriteSignatures(context, 'P');
      if (result == RewriteResult::kDone) result = RewriteSignatures(context, 'L');
  }
  if (result == RewriteResult::kDatabaseRefused && !sound && !context.refusal.empty()) {
    Check(fs::is_empty(scratch.root / "c" / "TQUILL"), "a refused table's menu written",
          scratch.root);
    return 0;
  }
  if (result != RewriteResult::kDone) std::abort();

  // The pages of the first family (and, for signatures, of the letter one).
  for (const std::string& prefix : {std::string(family.prefix), std::string("LSIG")}) {
    if (prefix == "LSIG" && std::string(family.prefix) != "PSIG") continue;
    size_t pages = 0;
    for (const auto& e : fs::directory_iterator(scratch.root / "c" / "TQUILL")) {
      const std::string name = Upper(e.path().filename().string());
      const std::vector<uint16_t> words = MacroBody(e.path());
      if (name.rfind(prefix, 0) == 0) {
        ++pages;
        // Rows are words too (row 16 is 0x8010), so count the code before each number.
        Check(std::count(words.begin(), words.end(), word::kDisplayCode16) == 20,
              "page without twenty positions", e.path());
      } else if (name.rfind("C" + prefix, 0) == 0) {
        Check(std::count(words.begin(), words.end(), word::kIf) <= 20, "too many choices",
              e.path());
      }
    }
    const fs::path finder = scratch.root / "office" / ("GT" + prefix + "PG.WPM");
    Check(fs::exists(finder) == (pages > 0), "page-finder without pages", finder);
    if (pages > 0) {
      const std::vector<uint16_t> words = MacroBody(finder);
      Check(static_cast<size_t>(std::count(words.begin(), words.end(), word::kIf)) == pages - 1,
            "page-finder clauses", finder);
    }
  }
  for (const auto& e : fs::directory_iterator(scratch.root / "office")) {
    const std::string name = Upper(e.path().filename().string());
    if (name.size() > 4 && name.substr(name.size() - 4) == ".WPM") MacroBody(e.path());
  }
  return 0;
}
