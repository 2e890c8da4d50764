#include "wpoutput/launchers.h"

#include "wpoutput/safe_text.h"
#include "wpoutput/wpwriter.h"

namespace tq {

namespace {

void WriteTqPath(OutputFile& file, const PathText& productPath) {
  WriteMacroWord(file, word::kAssign);
  WriteMacroText(file, "TqPath~");
  WriteMacroData(file, productPath);
  WriteMacroText(file, "~");
  WriteMacroWord(file, word::kReturn);
}

// The merge file is named through the variable, so the path is whatever
// TqPath.WPM has just assigned.
void WriteAltC(OutputFile& file) {
  WriteMacroWord(file, word::kCommandFC0C);
  WriteMacroWord(file, word::kNest);
  WriteMacroText(file, "TqPath~");
  WriteMacroWord(file, word::kLineBreak);
  WriteMacroWord(file, word::kKey804C);
  WriteMacroText(file, "m");
  WriteMacroWord(file, word::kVariable);
  WriteMacroText(file, "TqPath~-Start.pf");
  WriteMacroWord(file, word::kKeyEnter);
  WriteMacroWord(file, word::kKeyEnter);
  WriteMacroWord(file, word::kReturn);
}

void WriteChainTo(OutputFile& file, const PathText& productPath, std::string_view target) {
  WriteMacroWord(file, word::kNest);
  WriteMacroText(file, "TqPath~");
  WriteMacroWord(file, word::kLineBreak);
  WriteMacroWord(file, word::kChain);
  WriteMacroData(file, productPath);
  WriteMacroText(file, target);
}

}  // namespace

void WriteLauncherMacros(FileSystem& files, const WorkingPaths& paths) {
  const PathText& product = paths.productPath;
  for (std::string_view name : kLauncherMacroNames) {
    OutputFile file = CreateOutputFile(files, JoinName(paths.wpMacroPath, name));
    WriteMacroPrefix(file);
    if (name == "TqPath.WPM") {
      WriteTqPath(file, product);
    } else if (name == "AltC.WPM") {
      WriteAltC(file);
    } else if (name == "AltF.WPM") {
      WriteChainTo(file, product, "GetForm~");
      WriteMacroWord(file, word::kReturn);
    } else if (name == "PSig.WPM") {
      WriteChainTo(file, product, "B4PSig~");
      WriteMacroWord(file, word::kReturn);
    } else {
      // LSig.WPM has always ended without Return; the macros that read it
      // expect exactly these bytes.
      WriteChainTo(file, product, "B4LSig~");
    }
    WriteMacroWord(file, word::kMacroEnd);
    // A macro path where nothing can be written is passed over in silence, as
    // the launchers always were; the old macro then stays whole.
    static_cast<void>(CloseOutputFile(file));
  }
}

}  // namespace tq
