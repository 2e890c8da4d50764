/*
 * Turns the command tail into flags by searching it for each option word.
 */
#include "frontend/options.h"

#include <string>

namespace tq {

bool HasOption(std::string_view commandTail, std::string_view word) {
  std::string needle(word);
  needle += ' ';
  return commandTail.find(needle) != std::string_view::npos;
}

OptionFlags ReadOptionFlags(std::string_view commandTail) {
  OptionFlags flags;
  flags.help = HasOption(commandTail, "HELP");
  // The other flags keep their defaults here, so runDataEntry stays true beside help.
  if (flags.help) return flags;  // nothing else matters when the help text is asked for
  flags.configure = HasOption(commandTail, "CONFIGURE");
  flags.attorney = HasOption(commandTail, "ATTORNEY");
  flags.courts = HasOption(commandTail, "COURTS");
  flags.captions = HasOption(commandTail, "CAPTIONS");
  flags.forms = HasOption(commandTail, "FORMS");
  flags.signatures = HasOption(commandTail, "SIGNATURES");
  // CONFIGURE is left out on purpose: alone it keeps data entry on, while adding FORMS turns it
  // off.
  flags.runDataEntry =
      !(flags.attorney || flags.courts || flags.captions || flags.forms || flags.signatures);
  return flags;
}

}  // namespace tq
