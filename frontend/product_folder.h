// Whether the front end runs where it should: in the product directory, which
// holds the files it opens by bare name. Started anywhere else it would look
// for the databases there, write a configuration there and report the
// databases missing from the product path; it says so instead, and points to
// the product directory that the drive map knows.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/drives/drive_folders.h"
#include "platform/files/file_system.h"

namespace tq {

// The current folder holds Tquill.CFG, a database, the data-entry program or
// a template: what an office's product directory holds from its set-up on.
bool IsProductDirectory(FileSystem& files, std::span<const std::string_view> databases);

// The host folder of the product directory at the default product path, on
// its mapped drive, when it holds a Tquill.CFG; nullopt otherwise.
std::optional<std::string> KnownProductDirectory(FileSystem& files);

// "/tmp/x (on no DOS drive) is no product directory: it holds no Tquill.CFG
// and none of the databases. The product directory C:\TQUILL\ is
// /office/c/TQUILL: run tquill51 there."
std::string NoProductDirectoryMessage(FileSystem& files, const std::string& folderInWords);

}  // namespace tq
