// The DOS emulator's own drive map: the `mount` commands in the [autoexec]
// section of a DOSBox configuration, read as DOSBox runs them, and the
// `mount` lines that give DOSBox the drives of our map.
//
// DOSBox splits a command at blanks; a word that starts with a quote runs to
// the next quote. Options (-t TYPE, -label NAME, -u, ...) may stand anywhere;
// the first other word is the drive ("c" or "c:"), the second its folder,
// and further words are ignored, as DOSBox ignores them. A drive mounted
// already keeps its first folder unless `mount -u` unmounted it in between.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/drives/drive_map_file.h"

namespace tq::setup {

struct DosboxContext {
  std::string fileName;      // for the notes
  std::string configFolder;  // where -pr folders are relative to
  std::string home;          // what a leading ~ stands for; empty: unknown
};

struct DosboxMounts {
  std::vector<DriveMapEntry> drives;  // in drive order
  // One line per mount that gives no drive of the map, and why: an image, a
  // CD-ROM, a relative folder, a drive mounted twice ("FILE:LINE: ...").
  std::vector<std::string> notes;
};

DosboxMounts ReadDosboxMounts(std::string_view config, const DosboxContext& context);

struct DosboxMountLines {
  std::string text;                   // "mount c /home/office/dos/c\n" per drive
  std::vector<std::string> problems;  // drives that DOSBox cannot be told
};

// The mount lines for a map, one per drive in drive order, a folder quoted
// when it holds a blank.
DosboxMountLines MountLinesFor(const std::vector<DriveMapEntry>& drives);

}  // namespace tq::setup
