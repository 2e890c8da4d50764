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
#include "platform/status.h"
#include "wpmacro/program.h"

namespace tq::wpm {

class MacroLoader {
 public:
  virtual ~MacroLoader() = default;
  // The macro ready to run, or why there is none: not found (kNotFound), or
  // no macro that can run (the DOS name tried, then what is wrong with it).
  virtual Result<std::shared_ptr<const Program>> Load(std::string_view name) = 0;
};

class DosMacroLoader : public MacroLoader {
 public:
  // `macroDirectory`: a DOS path ending in '\', or empty for none.
  DosMacroLoader(FileSystem& files, std::string macroDirectory)
      : files_(files), macroDirectory_(std::move(macroDirectory)) {}
  Result<std::shared_ptr<const Program>> Load(std::string_view name) override;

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
