// The drive map file: one line per DOS drive, the letter and its colon, then
// the host folder that the drive stands for.
//
//   # the office's drives
//   C: /home/office/dos/c
//   D: "/srv/office forms"      # quoted: the folder holds blanks
//
// Blank lines and comments (a `#` at the start of a line or after a blank)
// are skipped. A folder is an absolute host path; one that starts or ends
// with a blank, starts with a quote or holds a `#` after a blank is written
// in double quotes. A drive named twice in one file is an error, as is any
// line that is not of this form; the error names the file and the line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tq {

struct DriveMapEntry {
  char letter = 0;  // 'A' ... 'Z'
  std::string folder;
  bool operator==(const DriveMapEntry&) const = default;
};

struct ParsedDriveMap {
  std::vector<DriveMapEntry> drives;  // in the order of the file
  std::string error;                  // "FILE:LINE: what is wrong"; empty when sound
};

// The drives of a map file's text; `fileName` is for the error only.
ParsedDriveMap ParseDriveMap(std::string_view text, std::string_view fileName);

// The text of a map file that holds `drives` and reads back as them, or
// nullopt when an entry cannot be written (not a drive letter, a relative
// folder, a line end, or a quote in a folder that needs quotes).
std::optional<std::string> FormatDriveMap(const std::vector<DriveMapEntry>& drives);

}  // namespace tq
