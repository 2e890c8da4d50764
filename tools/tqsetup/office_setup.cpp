#include "tools/tqsetup/office_setup.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <system_error>

#include "database/layouts.h"
#include "dataentry/table/dbf_table.h"
#include "dataentry/table/file_env.h"
#include "dataentry/table/key_expression.h"
#include "dataentry/table/ndx_index.h"
#include "frontend/configuration.h"
#include "platform/dos_text.h"
#include "textui/text.h"

namespace tq::setup {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTemporaryName = "TQSETUP.$$$";

uint64_t Checksum(std::string_view bytes) {
  uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a
  for (const char c : bytes) {
    h ^= static_cast<uint8_t>(c);
    h *= 0x100000001b3ull;
  }
  return h;
}

std::optional<std::string> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Written under a temporary name and renamed over the old file, so that
// WordPerfect never reads half a file.
bool WriteReplacing(const fs::path& target, std::string_view bytes) {
  const fs::path temporary = target.parent_path() / kTemporaryName;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) return false;
  }
  std::error_code ec;
  fs::rename(temporary, target, ec);
  if (ec) fs::remove(temporary, ec);
  return !ec;
}

// The entry of `dir` named `name` without regard to case.
std::optional<fs::path> FindNoCase(const fs::path& dir, std::string_view name) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    if (DosUpper(e.path().filename().string()) == DosUpper(name)) return e.path();
  }
  return std::nullopt;
}

using InstalledList = std::map<std::string, uint64_t>;  // capital name -> checksum

InstalledList ReadInstalledList(const fs::path& dir) {
  InstalledList list;
  const std::optional<fs::path> file = FindNoCase(dir, kInstalledList);
  if (!file) return list;
  std::ifstream in(*file);
  std::string name, sum;
  while (in >> name >> sum) list[DosUpper(name)] = std::strtoull(sum.c_str(), nullptr, 16);
  return list;
}

bool WriteInstalledList(const fs::path& dir, const InstalledList& list) {
  std::ostringstream out;
  out << "; the product files tqsetup installed here, and their checksums\n";
  for (const auto& [name, sum] : list) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(sum));
    out << name << ' ' << hex << '\n';
  }
  const fs::path target = FindNoCase(dir, kInstalledList).value_or(dir / kInstalledList);
  return WriteReplacing(target, out.str());
}

void SetUpDatabases(const fs::path& dir, SetupReport& report) {
  table::HostEnv env(dir);
  for (const db::TableLayout* layout : db::kAllTables) {
    const std::string name(layout->fileName);
    if (env.Exists(layout->fileName)) {
      std::string what = "left alone: a database is never replaced";
      if (!layout->indexFileName.empty() && !env.Exists(layout->indexFileName)) {
        what += "; its index " + std::string(layout->indexFileName) +
                " is missing: tqtable reindex builds it";
      }
      report.steps.push_back({name, what});
      continue;
    }
    const table::Structure structure = table::StructureOf(*layout);
    bool made = true;
    for (std::string_view file : {layout->fileName, layout->tempFileName}) {
      table::Result<table::Table> t = table::Table::Create(env, file, structure);
      if (!t) {
        report.errors.push_back(t.error());
        made = false;
      }
    }
    if (made && !layout->indexFileName.empty()) {
      table::Result<table::KeyExpression> key =
          table::ParseKeyExpression(layout->keyExpression, structure);
      table::Result<table::Index> index =
          key ? table::Index::Build(env, layout->indexFileName, *key, {})
              : table::Result<table::Index>::Failure(key.error());
      if (!index) {
        report.errors.push_back(index.error());
        made = false;
      }
    }
    if (made) {
      report.steps.push_back(
          {name, layout->indexFileName.empty()
                     ? "created, empty"
                     : "created, empty, with its index " + std::string(layout->indexFileName)});
    }
  }
}

void SetUpProductFiles(const SetupRequest& request, SetupReport& report) {
  std::vector<fs::path> sources;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(request.productFiles, ec)) {
    if (e.is_regular_file()) sources.push_back(e.path());
  }
  if (ec || sources.empty()) {
    report.errors.push_back("no templates or product macros in " + request.productFiles.string());
    return;
  }
  std::sort(sources.begin(), sources.end());
  InstalledList list = ReadInstalledList(request.directory);
  for (const fs::path& source : sources) {
    const std::string name = source.filename().string();
    const std::optional<std::string> installed = ReadFile(source);
    if (!installed) {
      report.errors.push_back("cannot read " + source.string());
      continue;
    }
    const std::optional<fs::path> existing = FindNoCase(request.directory, name);
    const fs::path target = existing.value_or(request.directory / name);
    const std::string key = DosUpper(name);
    const uint64_t sum = Checksum(*installed);
    const std::optional<std::string> current = existing ? ReadFile(*existing) : std::nullopt;
    std::string what;
    bool write = false;
    if (!current) {
      write = true;
      what = "installed";
    } else if (*current == *installed) {
      list[key] = sum;
      report.steps.push_back({name, "up to date"});
      continue;
    } else {
      const auto it = list.find(key);
      const bool ours = it != list.end() && it->second == Checksum(*current);
      if (request.upgrade && ours) {
        write = true;
        what = "replaced by the installed one";
      } else if (ours) {
        what = "left alone: the installed one is newer; --upgrade replaces it";
      } else {
        what = "left alone: changed by the office";
      }
    }
    if (write) {
      if (!WriteReplacing(target, *installed)) {
        report.errors.push_back("cannot write " + target.string());
        continue;
      }
      list[key] = sum;
    }
    report.steps.push_back({name, what});
  }
  if (!WriteInstalledList(request.directory, list)) {
    report.errors.push_back("cannot write " + (request.directory / kInstalledList).string());
  }
}

bool SetPath(PathText& field, const std::string& value, SetupReport& report) {
  if (value.size() > field.size()) {
    report.errors.push_back(value + " is longer than the 45 characters of a configured path");
    return false;
  }
  SetText(field, value);
  return true;
}

void SetUpConfiguration(const SetupRequest& request, const DosPath& product, SetupReport& report) {
  const std::string name(kConfigurationFileName);
  if (FindNoCase(request.directory, name)) {
    report.steps.push_back({name, "left alone: the office's own paths"});
    return;
  }
  ConfigurationRecord record;
  SetDefaultPaths(record);
  bool good = SetPath(record.ProductPath(), product.path, report) &&
              SetPath(record.WpMacroPath(),
                      request.wpMacroPath.empty() ? product.path : request.wpMacroPath, report);
  for (size_t k = 0; good && k < request.formPaths.size() && k < 9; ++k) {
    good = SetPath(record.UserFormPath(static_cast<int>(k) + 1), request.formPaths[k], report);
  }
  if (!good) return;
  const auto bytes = EncodeConfiguration(record);
  if (!WriteReplacing(
          request.directory / name,
          std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
    report.errors.push_back("cannot write " + (request.directory / name).string());
    return;
  }
  report.steps.push_back({name, "created: the product path is " + product.path});
}

}  // namespace

DosPath DosPathOf(const DriveFolders& drives, const fs::path& directory) {
  std::error_code ec;
  const fs::path dir = fs::weakly_canonical(directory, ec);
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string* folder = drives.Folder(letter);
    if (folder == nullptr) continue;
    const fs::path root = fs::weakly_canonical(*folder, ec);
    const fs::path relative = dir.lexically_relative(root);
    if (relative.empty() || *relative.begin() == "..") continue;
    std::string path = std::string(1, letter) + ":\\";
    for (const fs::path& part : relative) {
      if (part == ".") continue;
      path += DosUpper(part.string()) + "\\";
    }
    if (path.find('~') != std::string::npos) {
      return {"", path +
                      " holds '~', which WordPerfect takes for the end of a name: use a "
                      "directory without it"};
    }
    if (path.size() > kPathFieldSize) {
      return {"", path + " is longer than the 45 characters of a configured path"};
    }
    return {path, ""};
  }
  return {"", directory.string() +
                  " is on no DOS drive: set TQ_DRIVE_C (or another letter) to a folder that "
                  "holds it"};
}

SetupReport SetUpOffice(const SetupRequest& request) {
  SetupReport report;
  std::error_code ec;
  // A directory that Tquill.CFG cannot name is refused before anything is made.
  DosPath product;
  if (!fs::is_directory(request.directory, ec) ||
      !FindNoCase(request.directory, kConfigurationFileName)) {
    product = DosPathOf(request.drives, request.directory);
    if (!product.error.empty()) {
      report.errors.push_back(product.error);
      return report;
    }
  }
  fs::create_directories(request.directory, ec);
  if (!fs::is_directory(request.directory, ec)) {
    report.errors.push_back(request.directory.string() + " is not a directory that can be made");
    return report;
  }
  SetUpDatabases(request.directory, report);
  SetUpProductFiles(request, report);
  SetUpConfiguration(request, product, report);
  return report;
}

}  // namespace tq::setup
