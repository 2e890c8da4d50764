// Where a program's drive map comes from, in order, each overriding the
// drives that the ones before it named:
//   1. the machine's map file (a path the program passes in);
//   2. $XDG_CONFIG_HOME/<name>/drives (~/.config/<name>/drives), the user's;
//   3. the variables TQ_DRIVE_A ... TQ_DRIVE_Z.
// A file that is not there counts as empty; one that cannot be read, or
// holds a malformed line, is an error and the map is not used. Inferring a
// drive from the current directory comes after all of these.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drives/drive_folders.h"

namespace tq {

// The two map files of a program: the machine's, and the name of the folder
// under the user's configuration folder that holds the user's.
struct DriveMapFiles {
  std::string systemFile;  // "/etc/NAME/drives"
  std::string userFolder;  // "NAME"
};

// The user's map file from XDG_CONFIG_HOME and HOME (either may be null); an
// unset, empty or relative XDG_CONFIG_HOME means ~/.config. Empty when
// neither gives an absolute folder.
std::string UserDriveMapPath(const char* xdgConfigHome, const char* home,
                             std::string_view userFolder);

struct DriveMapFileText {
  bool exists = false;
  std::string text;
  std::string error;  // why a file that is there could not be read
};

struct DriveSources {
  std::vector<std::string> files;  // read in this order
  std::function<DriveMapFileText(const std::string& path)> readFile;
  // The value of an environment variable, or nullopt when it is unset.
  std::function<std::optional<std::string>(const std::string& name)> variable;
};

struct LoadedDrives {
  // Each mapped drive with its origin (DriveFolders::Origin): the map file's
  // path, or its variable.
  DriveFolders drives;
  std::string error;  // a file that could not be read or is malformed
};

LoadedDrives LoadDriveFolders(const DriveSources& sources);

// The sources of this process: the two files on the host and its environment.
DriveSources HostDriveSources(const DriveMapFiles& files);

// The drive map of this process, from HostDriveSources.
LoadedDrives HostDriveMap(const DriveMapFiles& files);

}  // namespace tq
