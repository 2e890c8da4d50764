// Where the interpreter finds the macros that {NEST} and {CHAIN} name: DOS
// names read through the file system it is given. A name without an
// extension gets ".WPM". A name without a drive or directory is looked for in
// the current directory, then in WordPerfect's macro directory: the working
// notes' reading of WordPerfect 5.1, not checked in WordPerfect itself.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files/file_system.h"
#include "wpmacro/program.h"

namespace tq::wpm {

struct LoadedMacro {
  std::shared_ptr<const Program> program;  // null when not found or unusable
  std::string name;                        // the DOS name tried last
  std::string error;                       // why it is null
};

class MacroLoader {
 public:
  virtual ~MacroLoader() = default;
  virtual LoadedMacro Load(std::string_view name) = 0;
};

class DosMacroLoader : public MacroLoader {
 public:
  // `macroDirectory`: a DOS path ending in '\', or empty for none.
  DosMacroLoader(FileSystem& files, std::string macroDirectory)
      : files_(files), macroDirectory_(std::move(macroDirectory)) {}
  LoadedMacro Load(std::string_view name) override;

 private:
  FileSystem& files_;
  std::string macroDirectory_;
  // Each macro is read once per run: a menu's macros do not change while it
  // is shown, and the page finder of a long menu is large.
  std::map<std::string, std::shared_ptr<const Program>> loaded_;
};

// "-CRT1" -> "-CRT1.WPM"; "X.MAC" stays.
std::string WithMacroExtension(std::string_view name);

}  // namespace tq::wpm
