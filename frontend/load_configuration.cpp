/*
 * Reads the saved paths into the record, sends the user through the path screen when asked to or
 * when the read fails, and derives the working paths from the result. A failed save does not stop
 * the sequence: the edited record still feeds the working paths and the launcher macros.
 */
#include "frontend/load_configuration.h"

#include <optional>

namespace tq {

std::string NotSavedMessage(FileSystem& files, const Status& failure) {
  std::string where;
  if (const std::optional<std::string> host = files.HostPathOf(kConfigurationFileName)) {
    where = *host;
    where.resize(where.rfind('/') == std::string::npos ? 0 : where.rfind('/'));
    // A file directly under the root, "/Tquill.CFG", is cut to nothing at its only slash, so the
    // root is put back.
    if (where.empty()) where = "/";
  }
  return std::string(kConfigurationFileName) + " could not be saved" +
         (where.empty() ? "" : " in " + where) + ": " + failure.Reason() +
         "; the paths hold for this run only.";
}

ConfigurationOutcome LoadConfiguration(Session& session, ConfigurationRecord& record,
                                       WorkingPaths& paths, bool configure,
                                       const LauncherWriter& writeLauncherMacros) {
  ConfigurationOutcome outcome = ConfigurationOutcome::kLoaded;
  if (!ReadConfigurationFile(session.files(), record)) configure = true;
  if (configure) {
    // Leaves before the working paths are set, so the caller must not go on with them.
    if (!session.console().HasTerminal()) return ConfigurationOutcome::kNeedsTerminal;
    RunPathScreen(session, record);
    if (const Status saved = SaveConfigurationFile(session.files(), record); !saved) {
      session.SetErrorText(NotSavedMessage(session.files(), saved));
      session.ShowErrorBox();
      outcome = ConfigurationOutcome::kNotSaved;
    }
  }
  // Must follow the path screen, which may have changed the record.
  SetWorkingPaths(record, paths);
  if (configure && writeLauncherMacros) writeLauncherMacros(paths);
  return outcome;
}

}  // namespace tq
