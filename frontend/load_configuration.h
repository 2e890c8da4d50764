// The front end's load and save sequence of the configuration, with the
// path screen.
#pragma once

#include <functional>

#include "office/configuration.h"
#include "textui/screen.h"

namespace tq {

// Edits the record on the full-screen path form until the user leaves it.
void RunPathScreen(Session& session, ConfigurationRecord& record);

using LauncherWriter = std::function<void(const WorkingPaths&)>;

enum class ConfigurationOutcome {
  kLoaded,
  // The path screen had to be shown but there is no terminal; nothing was
  // written.
  kNeedsTerminal,
  // The paths of the path screen are in memory for this run, but Tquill.CFG
  // could not be saved; the error box has said which file and why.
  kNotSaved,
};

// "Tquill.CFG could not be saved in /office/c/TQUILL: permission denied; the
// paths hold for this run only."
std::string NotSavedMessage(FileSystem& files, const Status& failure);

// Loads the configuration; with `configure`, or when the file cannot be
// opened, the user goes through the path screen first, the file is saved and
// the launcher macros are written.
ConfigurationOutcome LoadConfiguration(Session& session, ConfigurationRecord& record,
                                       WorkingPaths& paths, bool configure,
                                       const LauncherWriter& writeLauncherMacros);

}  // namespace tq
