#include "office/configured_path.h"

#include "platform/drives/dos_path_rules.h"

namespace tq::office {

namespace {

// '~' is a DOS character, but WordPerfect's macros end a name at it.
constexpr RefusedCharacter kRefused[] = {
    {'~', "which WordPerfect takes for the end of a name: use a name without it"}};

}  // namespace

std::string ConfiguredPathProblem(std::string_view path) {
  return DosPathProblem(path, kRefused);
}

}  // namespace tq::office
