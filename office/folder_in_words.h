// A host folder as a person is told of it: its host path and, where a mapped
// drive holds it, the DOS path WordPerfect knows it by, so that a message
// says where the program looked in both worlds.
#pragma once

#include <optional>
#include <string>

#include "platform/drives/drive_folders.h"

namespace tq {

// The DOS path ("C:\TQUILL\") of the host folder through the drives as they
// are mapped now; nullopt when no mapped drive holds it.
std::optional<std::string> DosPathOfFolder(const DriveFolders& drives, const std::string& folder);

// "/office/c/TQUILL (C:\TQUILL\)", or "/tmp/x (on no DOS drive)".
std::string FolderInWords(const DriveFolders& drives, const std::string& folder);

}  // namespace tq
