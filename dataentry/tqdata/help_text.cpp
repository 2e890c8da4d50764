/*
 * Holds the text that main prints for --help or -h, before it looks for drives or a terminal. The
 * keys it lists under "In the fields" depend on main opening the console raw, since otherwise
 * Ctrl-C, Ctrl-S and Ctrl-Z would not arrive as keys.
 */
#include "dataentry/tqdata/help_text.h"

namespace tq::tqdata {

// The extern declaration in the included header gives this constant external linkage; without it a
// namespace-level const would be private to this source. The literals are joined into one, so each
// must bring its own line end.
const std::string_view kUsage =
    "Usage: tqdata\n"
    "\n"
    "The full-screen data-entry program for the five databases of a product\n"
    "directory (ATTORNEY, COURTS, CAPTIONS, FORMS, SIGS .DBF). Run it in that\n"
    "directory, in a terminal of at least 80 x 25; tquill51 starts it and then\n"
    "rewrites the WordPerfect files of every database that changed. It takes no\n"
    "arguments and no configuration.\n"
    "\n"
    "Menus: type the digit or the initial of an item.\n"
    "Records: the keys shown on the prompt rows; Del marks a record for deletion,\n"
    "which is confirmed when you leave the records.\n"
    "\n"
    "In the fields:\n"
    "  Left, Right        one position (Ctrl-S, Ctrl-D)\n"
    "  Home, End          start of the field; after its text, then its end\n"
    "  Ctrl-Left/Right    one word (Ctrl-Z, Ctrl-B)\n"
    "  Up, Down, Enter    the previous or next field; Enter on the last ends\n"
    "  Ins                insert or overwrite (\"Ins\" at the top right)\n"
    "  Del, Backspace     delete at or left of the cursor\n"
    "  Ctrl-Y             delete to the end of the field\n"
    "  Ctrl-T             delete the word to the right\n"
    "  Ctrl-U             undo the changes to this field\n"
    "  Ctrl-W, PgDn, PgUp keep the entries and end the screen (Ctrl-C is PgDn)\n"
    "  Esc                cancel: every field of the screen goes back to what it\n"
    "                     was before, and nothing of the entry is stored\n"
    "Filling the last position of a field moves on to the next one.\n";

}  // namespace tq::tqdata
