#include "wpmacro/macro_loader.h"

#include "platform/cp437.h"
#include "platform/dos_text.h"
#include "platform/files/dos_file.h"
#include "wpmacro/macro_file.h"

namespace tq::wpm {

namespace {

bool HasDirectory(std::string_view name) {
  return name.find_first_of("\\/:") != std::string_view::npos;
}

}  // namespace

std::string WithMacroExtension(std::string_view name) {
  const size_t last = name.find_last_of("\\/:");
  const std::string_view base = last == std::string_view::npos ? name : name.substr(last + 1);
  std::string out(name);
  if (base.find('.') == std::string_view::npos) out += ".WPM";
  return out;
}

LoadedMacro DosMacroLoader::Load(std::string_view name) {
  LoadedMacro out;
  const std::string file = WithMacroExtension(name);
  std::vector<std::string> candidates = {file};
  if (!HasDirectory(file) && !macroDirectory_.empty()) candidates.push_back(macroDirectory_ + file);
  for (const std::string& candidate : candidates) {
    out.name = candidate;
    const std::string key = DosUpper(candidate);
    if (auto it = loaded_.find(key); it != loaded_.end()) {
      out.program = it->second;
      return out;
    }
    const std::optional<std::string> bytes = ReadWholeDosFile(files_, candidate);
    if (!bytes) continue;
    auto body = MacroBody(*bytes);
    if (const std::string* error = std::get_if<std::string>(&body)) {
      out.error = candidate + ": " + *error;
      return out;
    }
    ProgramOrError built = BuildProgram(std::move(std::get<std::vector<uint16_t>>(body)));
    if (!built.program) {
      out.error = candidate + ": " + built.error;
      return out;
    }
    auto program = std::make_shared<const Program>(std::move(*built.program));
    loaded_.emplace(key, program);
    out.program = std::move(program);
    return out;
  }
  // Where it was looked for, DOS name and host path, so that a macro in the
  // wrong folder can be told from one that was never written.
  out.error = "cannot find the macro " + file + " (looked for";
  for (size_t i = 0; i < candidates.size(); ++i) {
    const std::optional<std::string> host = files_.HostPathOf(candidates[i]);
    out.error += std::string(i == 0 ? " " : "; ") + Cp437TextToUtf8(candidates[i]);
    if (host) out.error += " = " + *host;
  }
  out.error += ")";
  return out;
}

}  // namespace tq::wpm
