/*
 * Holds the command's help as one constant, which main.cpp prints unchanged when --help or -h is
 * the only argument.
 */
#include "tools/wpmasm/wpmasm_help.h"

namespace tq::wpmasm {

// The header's extern declaration gives this const external linkage; without the include it would
// be local to this file and main.cpp would not link. The adjacent literals join into one string,
// so each line needs its own \n. The options and exit statuses restate what main.cpp does, so a
// change there has to be made here too: a warning under --strict returns 1, for example, and a
// wrong count of arguments 2.
const std::string_view kHelpText =
    "Usage: wpmasm [--strict] SOURCE OUTPUT.WPM\n"
    "       wpmasm -d FILE.WPM\n"
    "       wpmasm --help\n"
    "\n"
    "Assembles a WordPerfect 5.1 macro from its source, or shows a macro file as\n"
    "source. The source notation is that of WordPerfect's macro editor: commands\n"
    "in braces ({ASSIGN}, {VAR 5}), keys ({Enter}), {;}comment~, {{} and {~} for\n"
    "a literal brace and tilde; tabs and line ends are layout, which WordPerfect\n"
    "skips when it plays a macro. The assembler warns, naming the line, where\n"
    "WordPerfect would read an argument as another kind than the source gives.\n"
    "The disassembly lays a macro out as the macro editor does: one command a\n"
    "line, blocks indented by tabs.\n"
    "\n"
    "Arguments:\n"
    "  SOURCE        the macro source (.wpms) to assemble\n"
    "  OUTPUT.WPM    the macro file to write (replaced when it exists)\n"
    "\n"
    "Options:\n"
    "  --strict      make the warnings errors: no file is written then\n"
    "  -d FILE.WPM   disassemble FILE.WPM to standard output\n"
    "  -h, --help    print this text and exit\n"
    "  --version     print the version and exit\n"
    "\n"
    "Exit status:\n"
    "  0  assembled or disassembled\n"
    "  1  a file that cannot be read or written, a source line that does not\n"
    "     assemble (named as SOURCE:LINE), a warning with --strict, or a file\n"
    "     that is no macro\n"
    "  2  wrong usage\n"
    "\n"
    "Example:\n"
    "  wpmasm macros/TqMenu.wpms TqMenu.WPM && wpmasm -d TqMenu.WPM\n";

}  // namespace tq::wpmasm
