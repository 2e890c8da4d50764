#include "tools/wpmasm/wpmasm_help.h"

namespace tq::wpmasm {

const std::string_view kHelpText =
    "Usage: wpmasm [--strict] SOURCE OUTPUT.WPM\n"
    "       wpmasm -d FILE.WPM\n"
    "       wpmasm --help\n"
    "\n"
    "Assembles a WordPerfect 5.1 macro from its source, or shows a macro file as\n"
    "source. The source notation is that of WordPerfect's macro editor: commands\n"
    "in braces ({ASSIGN}, {VAR 5}), keys ({Enter}), {;}comment~, {{} and {~} for\n"
    "a literal brace and tilde; tabs and line ends are layout, which WordPerfect\n"
    "skips when it plays a macro.\n"
    "\n"
    "Arguments:\n"
    "  SOURCE        the macro source (.wpms) to assemble\n"
    "  OUTPUT.WPM    the macro file to write (replaced when it exists)\n"
    "\n"
    "Options:\n"
    "  -d FILE.WPM   disassemble FILE.WPM to standard output, laid out as the\n"
    "                macro editor lays a macro out\n"
    "  --strict      a warning (an argument that WordPerfect would read as\n"
    "                another kind, named by its line) is an error, and no file\n"
    "                is written\n"
    "  -h, --help    print this text and exit\n"
    "\n"
    "Exit status:\n"
    "  0  assembled or disassembled\n"
    "  1  a file that cannot be read or written, a source line that does not\n"
    "     assemble (named as SOURCE:LINE), a warning under --strict, or a file\n"
    "     that is no macro\n"
    "  2  wrong usage\n"
    "\n"
    "Example:\n"
    "  wpmasm macros/TqMenu.wpms TqMenu.WPM && wpmasm -d TqMenu.WPM\n";

}  // namespace tq::wpmasm
