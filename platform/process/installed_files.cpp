#include "platform/process/installed_files.h"

#include "platform/process/child_process.h"

// TQ_DATA_FROM_BIN is the data folder relative to the program folder, as the
// install rules place them (share/tquill51 from bin: "../share/tquill51").
#ifndef TQ_DATA_FROM_BIN
#error "TQ_DATA_FROM_BIN must name the data folder relative to the program folder"
#endif

namespace tq {

std::optional<std::filesystem::path> InstalledDataFolder() {
  const std::optional<std::filesystem::path> self = ExecutableDirectory();
  if (!self) return std::nullopt;
  return (*self / TQ_DATA_FROM_BIN).lexically_normal();
}

}  // namespace tq
