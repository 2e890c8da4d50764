#include "tools/tqsetup/office_setup.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <sstream>
#include <system_error>

#include "database/layouts.h"
#include "database/table_structure.h"
#include "office/configuration.h"
#include "office/configured_path.h"
#include "office/product_directory.h"
#include "platform/cp437.h"
#include "platform/dos_text.h"
#include "platform/drives/drive_inference.h"
#include "platform/files/dos_file.h"
#include "platform/files/host_file_system.h"
#include "platform/files/host_replacement.h"
#include "table/dbf_table.h"
#include "table/file_env.h"
#include "table/key_expression.h"
#include "table/ndx_index.h"
#include "textui/text.h"
#include "tools/tqsetup/launcher_setup.h"

namespace tq::setup {

namespace fs = std::filesystem;

namespace {

constexpr size_t kFormPathCount = 9;
// Tquill.CFG's line in the list of what the set-up wrote.
constexpr const char* kConfigurationKey = "TQUILL.CFG";
// The Tquill.CFG the set-up wrote before, while a new one takes its place:
// a run cut between the list and the rename still knows the one it finds.
constexpr const char* kPreviousConfigurationKey = "TQUILL.CFG-BEFORE";

// The cast keeps a byte above 7Fh from being sign-extended where char is signed: E9h must change
// only the low eight bits of h. The sums are kept on disk in the installed list, so with another
// hash the files recorded earlier would look changed by the office.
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

// The name a person is shown for a file of the product directory.
std::string Shown(FileSystem& files, std::string_view name) {
  return files.HostPathOf(name).value_or(std::string(name));
}

using InstalledList = std::map<std::string, uint64_t>;  // capital name -> checksum

// The list as it stands; empty when there is none. One that cannot be read
// stops the set-up: written anew, it would forget what was installed.
Result<InstalledList> ReadInstalledList(FileSystem& files) {
  InstalledList list;
  const Result<std::optional<std::string>> bytes = ReadDosFileIfThere(files, kInstalledList);
  if (!bytes) return bytes.status();
  if (!bytes->has_value()) return list;
  std::istringstream in(**bytes);
  // A line is "NAME CHECKSUM"; the heading's line begins with ';'.
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line.front() == ';') continue;
    std::istringstream fields(line);
    std::string name, sum;
    if (fields >> name >> sum) list[DosUpper(name)] = std::strtoull(sum.c_str(), nullptr, 16);
  }
  return list;
}

Status WriteInstalledList(FileSystem& files, const InstalledList& list) {
  std::ostringstream out;
  out << "; the product files tqsetup installed here, and their checksums\n";
  for (const auto& [name, sum] : list) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(sum));
    out << name << ' ' << hex << '\n';
  }
  return ReplaceWholeDosFile(files, kInstalledList, out.str());
}

std::string CannotWrite(FileSystem& files, std::string_view name, const Status& failure) {
  return "cannot write " + Shown(files, name) + ": " + failure.Reason();
}

// Whether the file is there and holds anything: an empty one is what a power
// cut can leave of a database being made.
bool HoldsAnything(table::Env& env, std::string_view name) {
  const Result<std::unique_ptr<File>> file = env.Open(name, false);
  return file && (*file)->Size().value_or(0) > 0;
}

// Each table is made, durably, after its index and its file of typed
// records, so that a table that survived a power cut has them too.
void SetUpDatabases(FileSystem& files, SetupReport& report) {
  table::Env env(files);
  for (const db::TableLayout* layout : db::kAllTables) {
    const std::string name(layout->fileName);
    if (env.Exists(layout->fileName) && HoldsAnything(env, layout->fileName)) {
      std::string what = "left alone: a database is never replaced";
      if (!layout->indexFileName.empty() && !env.Exists(layout->indexFileName)) {
        what += "; its index " + std::string(layout->indexFileName) +
                " is missing: tqtable reindex builds it";
      }
      report.steps.push_back({name, what});
      continue;
    }
    const table::Structure structure = db::StructureOf(*layout);
    bool made = true;
    if (!layout->indexFileName.empty()) {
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
    for (std::string_view file : {layout->tempFileName, layout->fileName}) {
      if (!made) break;
      table::Result<table::Table> t = table::Table::CreateInOneStep(env, file, structure);
      if (!t) {
        report.errors.push_back(t.error());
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

void SetUpProductFiles(const SetupRequest& request, FileSystem& files, InstalledList& list,
                       SetupReport& report) {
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
  for (const fs::path& source : sources) {
    const std::string name = source.filename().string();
    const std::optional<std::string> installed = ReadFile(source);
    if (!installed) {
      report.errors.push_back("cannot read " + source.string());
      continue;
    }
    const std::string key = DosUpper(name);
    const uint64_t sum = Checksum(*installed);
    const Result<std::optional<std::string>> there = ReadDosFileIfThere(files, name);
    if (!there) {
      report.errors.push_back("cannot read " + Shown(files, name) + ": " + there.status().Reason() +
                              "; it was left as it was");
      continue;
    }
    const std::optional<std::string>& current = *there;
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
      if (Status written = ReplaceWholeDosFile(files, name, *installed); !written) {
        report.errors.push_back(CannotWrite(files, name, written));
        continue;
      }
      list[key] = sum;
    }
    report.steps.push_back({name, what});
  }
}

bool SetPath(PathText& field, const std::string& value, SetupReport& report) {
  if (value.size() > field.size()) {
    report.errors.push_back(Cp437TextToUtf8(value) +
                            " is longer than the 45 characters of a configured path");
    return false;
  }
  SetText(field, value);
  return true;
}

// Tquill.CFG as the set-up found it. It is the set-up's own while its bytes
// are those an earlier set-up wrote (their checksum is kept in TQSETUP.LST
// beside the product files': one record of what tqsetup wrote, in the
// directory it wrote it to, read by no other program); once the office
// changes it, on tquill51's path screen or by hand, its paths are the
// office's.
struct ExistingConfiguration {
  bool there = false;
  bool ours = false;
  uint64_t sum = 0;  // of its bytes
  ConfigurationRecord record;
};

ExistingConfiguration ReadExistingConfiguration(FileSystem& files, const InstalledList& list,
                                                SetupReport& report) {
  ExistingConfiguration existing;
  const Result<std::optional<std::string>> read = ReadDosFileIfThere(files, kConfigurationFileName);
  if (read && !read->has_value()) return existing;
  existing.there = true;
  SetDefaultPaths(existing.record);
  if (!read) {
    report.errors.push_back("cannot read " + Shown(files, kConfigurationFileName) + ": " +
                            read.status().Reason());
    return existing;
  }
  const std::optional<std::string>& bytes = *read;
  DecodeConfiguration(std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()),
                      existing.record);
  existing.sum = Checksum(*bytes);
  for (const char* key : {kConfigurationKey, kPreviousConfigurationKey}) {
    const auto it = list.find(key);
    existing.ours = existing.ours || (it != list.end() && it->second == existing.sum);
  }
  return existing;
}

// The new record: the request's paths over what the set-up wrote before, or
// over the defaults. A macro path that followed the product path (the
// default) follows it still.
bool BuildConfiguration(const SetupRequest& request, const DosPath& product,
                        const ExistingConfiguration& existing, ConfigurationRecord& record,
                        SetupReport& report) {
  if (existing.there) {
    record = existing.record;
  } else {
    SetDefaultPaths(record);
  }
  const std::string oldProduct(TextView(record.ProductPath()));
  const bool macrosFollowProduct =
      !existing.there || TextView(record.WpMacroPath()) == std::string_view(oldProduct);
  if (!SetPath(record.ProductPath(), product.path, report)) return false;
  if (!request.wpMacroPath.empty()) {
    if (!SetPath(record.WpMacroPath(), request.wpMacroPath, report)) return false;
  } else if (macrosFollowProduct && !SetPath(record.WpMacroPath(), product.path, report)) {
    return false;
  }
  if (request.formPaths.empty()) return true;
  for (size_t k = 0; k < kFormPathCount; ++k) {
    const std::string value = k < request.formPaths.size() ? request.formPaths[k] : "";
    if (!SetPath(record.UserFormPath(static_cast<int>(k) + 1), value, report)) return false;
  }
  return true;
}

// Writes Tquill.CFG when there is none or it is the set-up's own, and gives
// back the record the office is configured by now.
ConfigurationRecord SetUpConfiguration(const SetupRequest& request, FileSystem& files,
                                       const DosPath& product,
                                       const ExistingConfiguration& existing, InstalledList& list,
                                       SetupReport& report) {
  const std::string name(kConfigurationFileName);
  if (existing.there && !existing.ours) {
    report.steps.push_back({name, "left alone: the office's own paths"});
    return existing.record;
  }
  ConfigurationRecord record;
  if (!BuildConfiguration(request, product, existing, record, report)) return existing.record;
  const auto bytes = EncodeConfiguration(record);
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  list[kConfigurationKey] = Checksum(text);
  const std::string productShown = Cp437TextToUtf8(product.path);
  if (existing.there && EncodeConfiguration(existing.record) == bytes) {
    report.steps.push_back({name, "up to date: the product path is " + productShown});
    return record;
  }
  // The list vouches for the new file before it takes the name, and for the
  // old one until the list is written again after it.
  if (existing.ours) list[kPreviousConfigurationKey] = existing.sum;
  if (Status written = WriteInstalledList(files, list); !written) {
    report.errors.push_back(CannotWrite(files, kInstalledList, written));
    list.erase(kPreviousConfigurationKey);
    return existing.there ? existing.record : record;
  }
  if (Status written = ReplaceWholeDosFile(files, name, text); !written) {
    report.errors.push_back(CannotWrite(files, name, written));
    list.erase(kConfigurationKey);
    if (const auto before = list.find(kPreviousConfigurationKey); before != list.end())
      list[kConfigurationKey] = before->second;
    list.erase(kPreviousConfigurationKey);
    return existing.there ? existing.record : record;
  }
  list.erase(kPreviousConfigurationKey);
  report.steps.push_back({name, existing.there ? "rewritten: the product path is " + productShown +
                                                     ", the WordPerfect macro path " +
                                                     Cp437TextToUtf8(TextView(record.WpMacroPath()))
                                               : "created: the product path is " + productShown});
  return record;
}

// The DOS path through the drives as they are mapped now.
DosPath MappedDosPath(const DriveFolders& drives, const fs::path& dir) {
  std::error_code ec;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string* folder = drives.Folder(letter);
    if (folder == nullptr) continue;
    // lexically_relative compares names and follows no links, so both sides must be canonical;
    // DosPathOf has seen to `dir`.
    const fs::path root = fs::weakly_canonical(*folder, ec);
    const fs::path relative = dir.lexically_relative(root);
    if (relative.empty() || *relative.begin() == "..") continue;
    std::string path = std::string(1, letter) + ":\\";
    for (const fs::path& part : relative) {
      if (part == "." || part.empty()) continue;
      path += DosUpper(part.string()) + "\\";
    }
    return {path, ""};
  }
  return {"", dir.string() +
                  " is on no DOS drive: set TQ_DRIVE_C (or another letter) to a folder that "
                  "holds it"};
}

// A configured path: the DOS rules, room in its 45 characters, and the '\'
// at its end that file names are joined to.
std::string ConfiguredPathProblem(std::string& path) {
  if (!path.empty() && path.back() != '\\') path += '\\';
  // The path is CP437, and so is all the refusal holds past ASCII.
  if (std::string problem = office::ConfiguredPathProblem(path); !problem.empty())
    return Cp437TextToUtf8(problem);
  if (path.size() > kPathFieldSize)
    return Cp437TextToUtf8(path) + " is longer than the 45 characters of a configured path";
  return {};
}

}  // namespace

DosPath DosPathOf(DriveFolders& drives, const fs::path& directory) {
  std::error_code ec;
  const fs::path dir = fs::weakly_canonical(fs::absolute(directory, ec), ec);
  DosPath found = MappedDosPath(drives, dir);
  if (!found.error.empty()) {
    MapDrives({.productPath = office::kDefaultProductPath,
               .productDirectory = dir.string(),
               .paths = {},
               .program = {},
               .passOnToChildren = false},
              drives);
    found = MappedDosPath(drives, dir);
  }
  if (!found.error.empty()) return found;
  std::string path = found.path;
  if (std::string problem = ConfiguredPathProblem(path); !problem.empty()) return {"", problem};
  return found;
}

namespace {

// Every path Tquill.CFG will hold that the request gives, checked before
// anything is made: the DOS rules, a folder for each drive, each form folder
// there (or made, when asked for) and the macro folder. The form folders to
// make are returned in `toMake`. Without --forms a new configuration gets the
// default form path, which may be missing yet.
void CheckConfiguredPaths(SetupRequest& request, const DosPath& product, bool newConfiguration,
                          DriveFolders& drives, std::vector<fs::path>& toMake,
                          SetupReport& report) {
  if (!request.wpMacroPath.empty()) {
    if (std::string problem = ConfiguredPathProblem(request.wpMacroPath); !problem.empty())
      report.errors.push_back("--wp-macros " + problem);
  }
  const bool defaultForms = request.formPaths.empty() && newConfiguration;
  if (defaultForms) {
    ConfigurationRecord defaults;
    SetDefaultPaths(defaults);
    request.formPaths.emplace_back(TextView(defaults.UserFormPath(1)));
  }
  if (request.formPaths.size() > kFormPathCount) {
    report.errors.push_back(std::to_string(request.formPaths.size()) +
                            " form paths: Tquill.CFG holds nine");
  }
  for (std::string& path : request.formPaths) {
    if (std::string problem = ConfiguredPathProblem(path); !problem.empty())
      report.errors.push_back("--forms " + problem);
  }
  if (!report.errors.empty()) return;
  std::vector<std::string> paths = {product.path};
  if (!request.wpMacroPath.empty()) paths.push_back(request.wpMacroPath);
  paths.insert(paths.end(), request.formPaths.begin(), request.formPaths.end());
  std::error_code ec;
  const std::string problem =
      MapDrives({.productPath = product.path,
                 .productDirectory = fs::weakly_canonical(request.directory, ec).string(),
                 .paths = paths,
                 .program = {},
                 .passOnToChildren = false},
                drives);
  if (!problem.empty()) {
    report.errors.push_back(problem);
    return;
  }
  HostFileSystem files(drives);
  if (!request.wpMacroPath.empty()) {
    const std::string& path = request.wpMacroPath;
    const Result<ResolvedName> folder = files.Resolve(path.substr(0, path.size() - 1));
    if (!folder) {
      report.errors.push_back(folder.error());
    } else if (!folder->exists || !fs::is_directory(folder->host, ec)) {
      report.errors.push_back("--wp-macros " + Cp437TextToUtf8(path) + " (" +
                              folder->host.string() +
                              ") is no folder: give the folder that WordPerfect's Setup names "
                              "for its macros (Shift-F1, Location of Files, Keyboard/Macro Files)");
    }
  }
  for (const std::string& path : request.formPaths) {
    const Result<ResolvedName> folder = files.Resolve(path.substr(0, path.size() - 1));
    if (!folder) {
      report.errors.push_back(folder.error());
      continue;
    }
    if (folder->exists && fs::is_directory(folder->host, ec)) continue;
    const std::string shown = Cp437TextToUtf8(path);
    if (folder->exists) {
      report.errors.push_back(shown + " (" + folder->host.string() +
                              ") is a file, not a folder of form documents");
    } else if (request.makeFormsFolders) {
      toMake.push_back(folder->host);
    } else if (defaultForms) {
      report.steps.push_back({shown, "the default form path; its folder " + folder->host.string() +
                                         " is not there yet: make it, or give --forms"});
    } else {
      report.errors.push_back(shown + " (" + folder->host.string() +
                              ") does not exist: make it (mkdir -p '" + folder->host.string() +
                              "') or run tqsetup again with --make-forms-folders");
    }
  }
  if (defaultForms) request.formPaths.clear();
}

// The launchers for the paths the office is configured by now; those written
// for `earlier` (the set-up's own configuration before this run) give way.
void SetUpLaunchersOf(ConfigurationRecord record, const std::optional<ConfigurationRecord>& earlier,
                      const SetupRequest& request, DriveFolders& drives, SetupReport& report) {
  std::string macros(TextView(record.WpMacroPath()));
  std::string product(TextView(record.ProductPath()));
  for (std::string* path : {&macros, &product}) {
    if (std::string problem = ConfiguredPathProblem(*path); !problem.empty()) {
      report.errors.push_back("Tquill.CFG: " + problem +
                              "; the launchers are not written (tquill51 CONFIGURE sets the paths "
                              "and writes them)");
      return;
    }
  }
  std::error_code ec;
  const std::string canonical = fs::weakly_canonical(request.directory, ec).string();
  const std::vector<std::string> paths = {product, macros};
  if (const std::string problem = MapDrives({.productPath = product,
                                             .productDirectory = canonical,
                                             .paths = paths,
                                             .program = {},
                                             .passOnToChildren = false},
                                            drives);
      !problem.empty()) {
    report.errors.push_back(problem + "; the launchers are not written");
    return;
  }
  std::optional<HostFileSystem> host;
  if (request.files == nullptr)
    host.emplace(drives, canonical, request.calls != nullptr ? *request.calls : HostSystemCalls());
  FileSystem& files = request.files != nullptr ? *request.files : *host;
  WorkingPaths now;
  SetWorkingPaths(record, now);
  std::optional<WorkingPaths> before;
  if (earlier) {
    ConfigurationRecord old = *earlier;
    SetWorkingPaths(old, before.emplace());
  }
  const LauncherReport launchers = SetUpLaunchers(files, now, before);
  for (const LauncherStep& step : launchers.steps) report.steps.push_back({step.file, step.what});
  report.errors.insert(report.errors.end(), launchers.errors.begin(), launchers.errors.end());
}

}  // namespace

SetupReport SetUpOffice(const SetupRequest& given) {
  SetupReport report;
  SetupRequest request = given;
  std::error_code ec;
  const std::string directory =
      fs::weakly_canonical(fs::absolute(request.directory, ec), ec).string();
  HostCalls& calls = request.calls != nullptr ? *request.calls : HostSystemCalls();
  // The product directory's files under bare names; made again on the host
  // once the directory is sure to be there.
  // New files are spelt as the installed ones are, and Tquill.CFG as the
  // office knows it.
  std::optional<HostFileSystem> host;
  const auto onHost = [&] {
    host.emplace(DriveFolders{}, directory, calls);
    host->KeepNewSpellings();
    return &*host;
  };
  FileSystem* files = request.files != nullptr ? request.files : onHost();
  Result<InstalledList> listed = ReadInstalledList(*files);
  if (!listed) {
    report.errors.push_back("cannot read " + Shown(*files, kInstalledList) + ": " +
                            listed.status().Reason());
    return report;
  }
  InstalledList list = std::move(*listed);
  const ExistingConfiguration existing = ReadExistingConfiguration(*files, list, report);
  if (!report.errors.empty()) return report;
  // The Tquill.CFG that a cut run was replacing has been judged by now; the
  // list written at the end no longer vouches for it.
  list.erase(kPreviousConfigurationKey);
  // The office's own paths are not the set-up's to change.
  if (existing.there && !existing.ours &&
      (!request.wpMacroPath.empty() || !request.formPaths.empty())) {
    report.errors.push_back(
        std::string(kConfigurationFileName) +
        " holds the office's own paths (changed since tqsetup wrote it, or not written by "
        "tqsetup), so --forms and --wp-macros are not applied: set the paths on tquill51's path "
        "screen (tquill51 CONFIGURE in the product directory), or remove " +
        std::string(kConfigurationFileName) + " and run tqsetup again");
    return report;
  }
  // Whatever Tquill.CFG will name is refused, when WordPerfect cannot use it,
  // before anything is made.
  DosPath product;
  std::vector<fs::path> formsFolders;
  if (!existing.there || existing.ours) {
    product = DosPathOf(request.drives, request.directory);
    if (!product.error.empty()) {
      report.errors.push_back(product.error);
      return report;
    }
    CheckConfiguredPaths(request, product, !existing.there, request.drives, formsFolders, report);
    if (!report.errors.empty()) return report;
  }
  if (request.files == nullptr) {
    if (const std::string failure = MakeHostFolders(directory, calls); !failure.empty()) {
      report.errors.push_back(request.directory.string() +
                              " is not a directory that can be made: " + failure);
      return report;
    }
    files = onHost();
  }
  for (const fs::path& folder : formsFolders) {
    if (const std::string failure = MakeHostFolders(folder.string(), calls); !failure.empty()) {
      report.errors.push_back("cannot make " + folder.string() + ": " + failure);
      return report;
    }
    report.steps.push_back({folder.string(), "made, for form documents"});
  }
  SetUpDatabases(*files, report);
  SetUpProductFiles(request, *files, list, report);
  const ConfigurationRecord record =
      SetUpConfiguration(request, *files, product, existing, list, report);
  if (Status written = WriteInstalledList(*files, list); !written)
    report.errors.push_back(CannotWrite(*files, kInstalledList, written));
  SetUpLaunchersOf(record, existing.ours ? std::optional(existing.record) : std::nullopt, request,
                   request.drives, report);
  report.drives = request.drives;
  return report;
}

}  // namespace tq::setup
