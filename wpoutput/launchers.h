// The five fixed launcher macros in WordPerfect's macro directory. They depend
// only on the configured paths: "TqPath.WPM" sets the variable TqPath to the
// product path, and the other four run it and then start the pleading merge or
// pass control to a macro in the product path.
#pragma once

#include <array>
#include <string_view>

#include "office/working_paths.h"
#include "platform/files/file_system.h"

namespace tq {

// In the order they are written.
inline constexpr std::array<std::string_view, 5> kLauncherMacroNames = {
    "TqPath.WPM", "AltC.WPM", "AltF.WPM", "PSig.WPM", "LSig.WPM"};

// Writes the five macros into the WordPerfect macro path. A path where nothing
// can be created leaves nothing behind and reports nothing.
void WriteLauncherMacros(FileSystem& files, const WorkingPaths& paths);

}  // namespace tq
