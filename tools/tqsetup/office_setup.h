// Making a product directory ready for an office: the five empty databases
// with their indexes, the templates and the product macros from the
// installed ones, a Tquill.CFG that points at the directory, and the five
// launcher macros in WordPerfect's macro path that start the menus.
//
// Nothing the office holds is lost: a database is never replaced; a product
// file that is there is left alone, unless the upgrade is asked for and the
// file is still the one an earlier set-up installed (a list of what the
// set-up wrote, name and checksum, is kept in TQSETUP.LST); Tquill.CFG is
// written when there is none, and rewritten with new paths only while it is
// the one the set-up wrote (new --forms or --wp-macros for a Tquill.CFG the
// office has changed are refused). Each step says what it did or left.
//
// Everything it writes is durable before it says so: the folders it makes
// synced into their parents; each file replaced through a temporary of its
// own, synced, renamed and its folder synced; the new databases' names
// synced with their folder, each table after its index, so that a table a
// power cut left has its index too. A database file that holds nothing at
// all (what a power cut can leave of one being made) is made again, since
// nothing in it can be lost; so a set-up cut anywhere is finished by the
// next one.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/drives/drive_folders.h"
#include "platform/files/file_system.h"
#include "platform/files/host_calls.h"

namespace tq::setup {

inline constexpr const char* kInstalledList = "TQSETUP.LST";

struct SetupRequest {
  std::filesystem::path directory;     // the product directory on the host
  std::filesystem::path productFiles;  // the installed templates and macros
  bool upgrade = false;
  // DOS paths for Tquill.CFG, in CP437; empty: what the set-up's own
  // Tquill.CFG holds, else the product directory's own DOS path for the
  // macro path and C:\FORMS\ for the first form path.
  std::string wpMacroPath;
  std::vector<std::string> formPaths;
  // Form folders that do not exist are made, rather than refused.
  bool makeFormsFolders = false;
  // The drive map through which the product directory gets its DOS path.
  DriveFolders drives;
  // The host calls through which the product directory's files and the
  // launchers are written and the new folders' names synced (a test's own,
  // to fail or time one); null: the host's.
  HostCalls* calls = nullptr;
  // Where the files are written instead of the host: a file system whose
  // current directory is the product directory, there already, and that
  // holds the WordPerfect macro folder under its DOS path (a test's own, to
  // cut the power at any operation). The paths are checked on the host
  // still. Null: the host, through the drive map.
  FileSystem* files = nullptr;
};

struct SetupStep {
  std::string file;
  std::string what;  // "created", "installed", "replaced", "up to date", "left alone: ..."
};

struct SetupReport {
  std::vector<SetupStep> steps;
  std::vector<std::string> errors;  // empty when the directory is ready
  // The drive map the set-up went by: the request's, with a drive inferred.
  DriveFolders drives;
};

SetupReport SetUpOffice(const SetupRequest& request);

// The DOS path ("C:\TQUILL\") of a host directory through the drive map, or
// the reason there is none. When no drive holds the directory, the default
// product path's drive is inferred there and set in `drives`, as tquill51
// will infer it when run in the directory.
struct DosPath {
  std::string path;
  std::string error;
};
DosPath DosPathOf(DriveFolders& drives, const std::filesystem::path& directory);

}  // namespace tq::setup
