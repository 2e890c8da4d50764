#include "frontend/load_configuration.h"

namespace tq {

ConfigurationOutcome LoadConfiguration(Session& session, ConfigurationRecord& record,
                                       WorkingPaths& paths, bool configure,
                                       const LauncherWriter& writeLauncherMacros) {
  if (!ReadConfigurationFile(session.files(), record)) configure = true;
  if (configure) {
    if (!session.console().HasTerminal()) return ConfigurationOutcome::kNeedsTerminal;
    RunPathScreen(session, record);
    SaveConfigurationFile(session.files(), record);
  }
  SetWorkingPaths(record, paths);
  if (configure && writeLauncherMacros) writeLauncherMacros(paths);
  return ConfigurationOutcome::kLoaded;
}

}  // namespace tq
