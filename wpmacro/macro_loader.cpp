#include "wpmacro/macro_loader.h"

#include <cerrno>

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
  // A dot in a directory name must not count as an extension: "C:\A.B\X" becomes "C:\A.B\X.WPM".
  const size_t last = name.find_last_of("\\/:");
  const std::string_view base = last == std::string_view::npos ? name : name.substr(last + 1);
  std::string out(name);
  if (base.find('.') == std::string_view::npos) out += ".WPM";
  return out;
}

Result<std::shared_ptr<const Program>> DosMacroLoader::Load(std::string_view name) {
  const std::string file = WithMacroExtension(name);
  std::vector<std::string> candidates = {file};
  if (!HasDirectory(file) && !macroDirectory_.empty()) candidates.push_back(macroDirectory_ + file);
  for (const std::string& candidate : candidates) {
    const std::string key = DosUpper(candidate);
    if (auto it = loaded_.find(key); it != loaded_.end()) return it->second;
    // A macro that is there but cannot be read is not "not found".
    const Result<std::optional<std::string>> read = ReadDosFileIfThere(files_, candidate);
    if (!read) return read.status().Wrapped(candidate + " cannot be read");
    if (!read->has_value()) continue;
    Result<std::vector<uint16_t>> body = MacroBody(**read);
    if (!body) return body.status().Wrapped(candidate);
    Result<Program> built = BuildProgram(std::move(*body));
    if (!built) return built.status().Wrapped(candidate);
    auto program = std::make_shared<const Program>(std::move(*built));
    loaded_.emplace(key, program);
    return program;
  }
  // Where it was looked for, DOS name and host path, so that a macro in the
  // wrong folder can be told from one that was never written.
  std::string message = "cannot find the macro " + file + " (looked for";
  for (size_t i = 0; i < candidates.size(); ++i) {
    const std::optional<std::string> host = files_.HostPathOf(candidates[i]);
    message += std::string(i == 0 ? " " : "; ") + Cp437TextToUtf8(candidates[i]);
    if (host) message += " = " + *host;
  }
  message += ")";
  return Status::Described(std::move(message), ENOENT);
}

}  // namespace tq::wpm
