// One run of the front end: stamps of the five databases, the help text or
// the options, the configuration, the data-entry program as a child, and the
// rewrite of every database whose file changed or whose option was given.
// Everything it works on comes in as objects, so the whole run can be driven
// on a memory console with stand-in rewrites and child.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "frontend/load_configuration.h"
#include "frontend/options.h"
#include "frontend/tquill51_help.h"
#include "office/working_paths.h"
#include "platform/drives/drive_folders.h"
#include "platform/files/lock_wait.h"
#include "platform/files/tallied_file_system.h"
#include "textui/screen.h"
#include "wpoutput/rewrites.h"

namespace tq {

// One database of the fixed order and what rewrites it.
struct DatabaseRewrite {
  std::string_view fileName;         // as searched for its stamp
  bool OptionFlags::*forcingOption;  // the option that forces the rewrite
  // All passes of this database (forms: menu then report; signatures: P then
  // L); stops at once when its database cannot be opened.
  std::function<RewriteResult(RewriteContext&)> rewrite;
  // What its rewrite writes, for the run's account: "the courts menu".
  std::string_view files = "its files";
  bool plural = true;
  std::string_view optionWord = {};  // that option on the command line
};

// Starts the data-entry program and returns the DOS run result: a start
// failure's error code, or the child's return word.
using ChildRunner = std::function<uint16_t(Console&)>;

struct RunEnvironment {
  Session& session;
  ConfigurationRecord& configuration;
  WorkingPaths& paths;
  OptionFlags options;
  std::span<const DatabaseRewrite> rewrites;  // attorney, courts, captions, forms, signatures
  ChildRunner runChild;
  LauncherWriter writeLauncherMacros;
  FormsCheck* formsCheck = nullptr;
  std::ostream* errors = nullptr;  // where a run without a terminal explains itself
  // The drive map of the session's file system, where a drive inferred from
  // the current directory is set; null for a file system without one, whose
  // drives need no mapping.
  DriveFolders* drives = nullptr;
  // The host path of the current directory, where the databases are looked
  // for; empty for a file system without one.
  std::string currentFolder;
  // The session's file system as it counts the files each rewrite replaced;
  // null where nobody counts, and the account says nothing of files.
  TalliedFileSystem* tally = nullptr;
  // Why the drive map could not be read (a malformed map file, naming file
  // and line); it stops the run as a drive without a folder does.
  std::string driveMapError;
  // How long the rewrite of a database waits for another program that is
  // changing it (tqdata of another person on the network, tqtable).
  LockPatience lockPatience{std::chrono::seconds(30), std::chrono::milliseconds(100), {}};
};

// The message for a non-zero run result; at most three digits of it are shown.
std::string RunErrorMessage(uint16_t runResult);

// What the user is told when a rewrite stopped because a file could not be
// written: "Could not write C:\TQUILL\-CRT1.PF: no space left on device".
std::string WriteFailureMessage(const Status& failure);

// Runs the front end and returns its exit code, on a terminal and without one:
// 1 when it could not do what the command line asked (no configuration, a
// drive without a folder, the data-entry program failing, a database
// missing or changed by another program for longer than it waits, a file
// that could not be written), else 0. After the rewrites it tells the account
// of each database rewritten (run_account.h); without a terminal each failure
// also goes to `errors`, as it happens.
//
// Each database is read, and its after stamp taken, under the shared lock
// that its writers take, so that no change falls between the stamp and the
// read, nor into the read. No lock is held while the data-entry program
// runs.
int RunFrontEnd(RunEnvironment& environment);

}  // namespace tq
