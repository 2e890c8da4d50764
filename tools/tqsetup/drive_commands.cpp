/*
 * Carries drive mappings between DOSBox mount lines, the drives in use and the user's drive map
 * file. Importing reads a DOSBox configuration and keeps the mounts whose folders exist; saving
 * takes the drives in use. Both then go through Write, which may put a question on the terminal
 * before the file changes. Printing goes the other way, from the drives in use to mount lines, and
 * writes no file.
 */
#include "tools/tqsetup/drive_commands.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "office/drive_map.h"
#include "tools/tqsetup/dosbox_mounts.h"
#include "tools/tqsetup/drive_map_update.h"

namespace tq::setup {

namespace fs = std::filesystem;

namespace {

std::string UserMapPath() {
  return office::UserDriveMapPath();
}

// A question on the terminal, answered y or n; none without a terminal.
std::optional<bool> AskOnTerminal(const std::string& question) {
  if (isatty(STDIN_FILENO) == 0) return std::nullopt;
  std::cout << question << " [y/N] " << std::flush;
  std::string answer;
  // End of input counts as a no; only a missing terminal gives no answer at all.
  if (!std::getline(std::cin, answer)) return false;
  return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

// Writes the user's map; `asked` says whether the map is what the command
// line asked for, so that leaving it alone for want of a terminal fails.
bool Write(const std::vector<DriveMapEntry>& drives, const DriveCommandOptions& options, bool asked,
           std::ostream& out, std::ostream& err) {
  const std::string path = UserMapPath();
  if (path.empty()) {
    err << "tqsetup: neither XDG_CONFIG_HOME nor HOME names a folder for the drive map\n";
    return false;
  }
  const DriveMapWritten written = WriteDriveMap(
      {.path = path, .drives = drives, .replace = options.replace, .ask = AskOnTerminal});
  if (!written.error.empty()) {
    err << "tqsetup: " << written.error << "\n";
    return false;
  }
  out << path << ": " << written.what << "\n";
  // The same unasked question is a failure for MapDrivesFromDosbox, which passes `asked` as true,
  // and a success for SaveDrivesInUse, which passes false.
  return !(asked && written.unasked);
}

// Walks the letters A to Z, so the entries come out in drive order. Without `withSystemFile`,
// drives that come from the machine's own map are left out: with C from that map and D from
// elsewhere, only D is returned.
std::vector<DriveMapEntry> Entries(const DriveFolders& drives, bool withSystemFile) {
  std::vector<DriveMapEntry> entries;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string* folder = drives.Folder(letter);
    if (folder == nullptr ||
        (!withSystemFile && drives.Origin(letter) == office::kSystemDriveMap)) {
      continue;
    }
    entries.push_back({letter, *folder});
  }
  return entries;
}

}  // namespace

bool MapDrivesFromDosbox(const std::string& configFile, const DriveCommandOptions& options,
                         std::ostream& out, std::ostream& err) {
  std::ifstream in(configFile, std::ios::binary);
  if (!in) {
    err << "tqsetup: cannot read " << configFile << "\n";
    return false;
  }
  const std::string config{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::error_code ec;
  // Made absolute first because a bare file name has an empty parent path; this way the
  // configuration folder becomes the current directory.
  const fs::path absolute = fs::absolute(configFile, ec);
  const char* home = std::getenv("HOME");
  const DosboxMounts mounts =
      ReadDosboxMounts(config, {.fileName = configFile,
                                .configFolder = absolute.parent_path().string(),
                                .home = home != nullptr ? home : ""});
  for (const std::string& note : mounts.notes) out << note << "\n";
  // DOSBox refuses to mount what is not a folder; so does the map.
  std::vector<DriveMapEntry> drives;
  for (const DriveMapEntry& drive : mounts.drives) {
    // With the error code passed in, a folder that cannot be examined counts as no folder and is
    // skipped instead of throwing.
    if (fs::is_directory(drive.folder, ec)) {
      drives.push_back(drive);
    } else {
      out << configFile << ": " << drive.letter << ": " << drive.folder
          << " is no folder on this machine: skipped\n";
    }
  }
  // Tested after the filter and before Write, so a configuration without a usable mount leaves the
  // user's map as it was.
  if (drives.empty()) {
    err << "tqsetup: " << configFile << " mounts no folder as a drive\n";
    return false;
  }
  return Write(drives, options, true, out, err);
}

bool PrintDosboxMounts(const DriveFolders& drives, std::ostream& out, std::ostream& err) {
  const std::vector<DriveMapEntry> entries = Entries(drives, true);
  if (entries.empty()) {
    err << "tqsetup: no drive is mapped (a drive map file or TQ_DRIVE_C names its folder)\n";
    return false;
  }
  const DosboxMountLines lines = MountLinesFor(entries);
  out << lines.text;
  for (const std::string& problem : lines.problems) err << "tqsetup: " << problem << "\n";
  // Lines that could be made are printed even when other drives have problems, but one problem is
  // enough to make the result false.
  return lines.problems.empty();
}

bool SaveDrivesInUse(const DriveFolders& drives, const DriveCommandOptions& options,
                     std::ostream& out, std::ostream& err) {
  const std::vector<DriveMapEntry> entries = Entries(drives, false);
  if (entries.empty()) return true;  // the machine's map holds them all
  return Write(entries, options, false, out, err);
}

}  // namespace tq::setup
