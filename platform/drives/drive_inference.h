// Which host folder each DOS drive stands for, decided in one place for every
// program that resolves DOS names (tquill51, tqmenu, tqsetup, tqtable, tqdata):
//
//  1. the drive map read at start (HostDriveMap: /etc/tquill51/drives, the
//     user's map file, then the variable TQ_DRIVE_<letter>); a drive whose
//     folder is not there stops the program before it writes anything,
//     naming where the folder came from and the folder;
//  2. the product path's drive, when nothing maps it, is inferred from the
//     product directory (InferDriveFolder), and for a program that starts
//     another its variable is set, so that the child sees the same drive;
//  3. any other drive that the program needs and nothing maps stops it, with
//     the variable to set.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/drives/drive_folders.h"

namespace tq {

// The host folder of the drive of `productPath` ("C:\TQUILL\") when
// `productDirectory` (a host path) is that directory as a DOS program sees it
// there: its last components are the path's folders, compared without regard
// to case (C:\TQUILL\ in /home/office/dos/c/TQUILL gives /home/office/dos/c).
// nullopt when they are not, or the path names no drive or holds "." or "..".
std::optional<std::string> InferDriveFolder(std::string_view productPath,
                                            std::string_view productDirectory);

struct DriveNeeds {
  std::string_view productPath;        // the product path, "" when there is none
  std::string_view productDirectory;   // its host directory; the current one when empty
  std::span<const std::string> paths;  // every DOS path the program will use
  std::string_view program;            // named in the hint to run in the product directory
  bool passOnToChildren = false;       // an inferred drive's variable is set too
};

// Maps the product path's drive by inference when nothing maps it, then
// checks the drive of each needed path. Empty when every one has a folder;
// else what is wrong, naming the variable to set (and the folder it names).
std::string MapDrives(const DriveNeeds& needs, DriveFolders& drives);

// The drive letter of a DOS path ("C:\..."), upper-cased, or nullopt.
std::optional<char> DriveLetterOf(std::string_view dosPath);

}  // namespace tq
