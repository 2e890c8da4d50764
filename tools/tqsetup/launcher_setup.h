// The five launcher macros in WordPerfect's macro path, as tqsetup leaves
// them: the very bytes the front end's path screen writes for the same paths
// (both come from wpoutput's one launcher writer), so that inside WordPerfect
// Alt-C, Alt-F and the two signature macros start the menus from the first day.
//
// A launcher already there is replaced only when it is the one written for
// the configuration as it was before this set-up (the paths moved), and kept
// when it is already right; any other file of that name is the office's own
// (WordPerfect's macro folder often holds an Alt-C of its own): it is left,
// and named as an error, since that key will not start our menu.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "office/working_paths.h"
#include "platform/files/file_system.h"

namespace tq::setup {

struct LauncherStep {
  std::string file;  // the DOS name, as the report shows it
  std::string what;
};

struct LauncherReport {
  std::vector<LauncherStep> steps;
  std::vector<std::string> errors;
};

// The launchers' bytes for these paths, by file name, in the order written:
// what the launcher writer writes, caught before it reaches `files`.
std::vector<std::pair<std::string, std::string>> LauncherBytes(FileSystem& files,
                                                               const WorkingPaths& paths);

// `earlier`: the paths the configuration held before this run, when it was
// there.
LauncherReport SetUpLaunchers(FileSystem& files, const WorkingPaths& paths,
                              const std::optional<WorkingPaths>& earlier);

}  // namespace tq::setup
