#include "tools/tqsetup/launcher_setup.h"

#include <string_view>

#include "platform/cp437.h"
#include "platform/files/dos_file.h"
#include "platform/files/memory_file_system.h"
#include "textui/text.h"
#include "wpoutput/launchers.h"
#include "wpoutput/wpwriter.h"

namespace tq::setup {

namespace {

// What each launcher does for the office, as the report says it.
std::string_view Purpose(std::string_view name) {
  if (name == "TqPath.WPM") return "tells the other four where the product directory is";
  if (name == "AltC.WPM") return "Alt-C starts a pleading";
  if (name == "AltF.WPM") return "Alt-F starts the forms menu";
  if (name == "PSig.WPM") return "Alt-F10 PSig starts the pleading signature menu";
  return "Alt-F10 LSig starts the letter signature menu";
}

std::optional<std::string> ReadWhole(FileSystem& files, const std::string& dosName) {
  DosFile file = OpenDosFile(files, dosName, OpenMode::kRead);
  if (!file.IsOpen()) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  for (size_t n; (n = file.Read(buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
  return bytes;
}

Status WriteWhole(FileSystem& files, const std::string& dosName, const std::string& bytes) {
  Result<std::unique_ptr<PendingFile>> pending = files.Replace(dosName);
  if (!pending) return pending.status();
  if (Status written = (*pending)->Write(bytes.data(), bytes.size()); !written) return written;
  return (*pending)->Commit();
}

}  // namespace

std::vector<std::pair<std::string, std::string>> LauncherBytes(const WorkingPaths& paths) {
  // Written where the macro path says, in memory, and read back by name.
  MemoryFileSystem memory;
  const std::string folder(TextView(paths.wpMacroPath));
  if (!folder.empty()) memory.AddDirectory(folder.substr(0, folder.size() - 1));
  WriteLauncherMacros(memory, paths);
  std::vector<std::pair<std::string, std::string>> out;
  for (std::string_view name : kLauncherMacroNames) {
    out.emplace_back(std::string(name),
                     memory.FileBytes(JoinName(paths.wpMacroPath, name)).value_or(""));
  }
  return out;
}

LauncherReport SetUpLaunchers(FileSystem& files, const WorkingPaths& paths,
                              const std::optional<WorkingPaths>& earlier) {
  LauncherReport report;
  std::vector<std::pair<std::string, std::string>> before;
  if (earlier) before = LauncherBytes(*earlier);
  const std::vector<std::pair<std::string, std::string>> wanted = LauncherBytes(paths);
  for (size_t i = 0; i < wanted.size(); ++i) {
    const auto& [name, bytes] = wanted[i];
    const std::string dosName = JoinName(paths.wpMacroPath, name);
    const std::string shown = Cp437TextToUtf8(dosName);
    const std::optional<std::string> current = ReadWhole(files, dosName);
    if (current && *current == bytes) {
      report.steps.push_back({shown, "up to date: " + std::string(Purpose(name))});
      continue;
    }
    const bool earlierOne = current && !before.empty() && *current == before[i].second;
    if (current && !earlierOne) {
      const std::string host = files.HostPathOf(dosName).value_or(shown);
      report.errors.push_back(
          shown + " (" + host +
          ") is not a launcher tquill51 or tqsetup wrote for these paths: left alone, so " +
          std::string(Purpose(name)) +
          " only once it is moved away (or give WordPerfect another macro folder with "
          "--wp-macros)");
      continue;
    }
    if (Status written = WriteWhole(files, dosName, bytes); !written) {
      report.errors.push_back("cannot write " + shown + ": " + written.Message());
      continue;
    }
    report.steps.push_back(
        {shown, std::string(current ? "rewritten for the new paths: " : "written: ") +
                    std::string(Purpose(name))});
  }
  return report;
}

}  // namespace tq::setup
