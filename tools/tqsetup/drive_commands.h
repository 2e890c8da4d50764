// tqsetup's work on the drive map: taking it from DOSBox's mounts
// (--dosbox FILE), giving it to DOSBox as mount lines (--print-dosbox), and
// keeping the drives a set-up used in the user's map file. Each prints what
// it did on `out` and what went wrong on `err`, and returns false on failure.
#pragma once

#include <ostream>
#include <string>

#include "platform/drives/drive_map_sources.h"

namespace tq::setup {

struct DriveCommandOptions {
  bool replace = false;  // --replace-drives: change a differing map file without asking
};

bool MapDrivesFromDosbox(const std::string& configFile, const DriveCommandOptions& options,
                         std::ostream& out, std::ostream& err);

bool PrintDosboxMounts(const DriveFolders& drives, std::ostream& out, std::ostream& err);

// Writes the drives that did not come from the machine's map file.
bool SaveDrivesInUse(const DriveFolders& drives, const DriveCommandOptions& options,
                     std::ostream& out, std::ostream& err);

}  // namespace tq::setup
