/*
 * Keeps the help as one table and offers it in two forms: HelpPieces hands out the pieces for a
 * caller that writes its own line ends, and HelpText joins them into one string.
 */
#include "frontend/tquill51_help.h"

namespace tq {

namespace {

// A count of 1 ends the line and 2 also leaves a blank line after it. WriteHelp sends the pieces
// to the screen without breaking them into rows, so each must fit the screen's width by itself and
// hold no line end of its own.
constexpr HelpPiece kHelp[] = {
    {"Usage: tquill51 [WORD ...]   (words in any case and order, a blank between)", 1},
    {"Without a word it runs tqdata, then rewrites the WordPerfect files of each", 1},
    {"database that tqdata changed. Run it in the product directory.", 2},
    {"Enter: 'TQUILL51 CONFIGURE'  to set the paths used by Torvanquillet.", 1},
    {"Enter: 'TQUILL51 NOCOLOR'    if the normal colors don't look right.", 1},
    {"Enter: 'TQUILL51 COURTS'     to rewrite your courts menu for WP.", 1},
    {"Enter: 'TQUILL51 CAPTIONS'   to rewrite your captions menu for WP.", 1},
    {"Enter: 'TQUILL51 SIGNATURES' to rewrite your signatures menus for WP.", 1},
    {"Enter: 'TQUILL51 FORMS'      to rewrite your forms menu & forms report for WP.", 1},
    {"                                and optionally check your forms", 1},
    {"Enter: 'TQUILL51 ATTORNEY'   to rewrite your pleading start for WP.", 1},
    {"Enter: 'TQUILL51 HELP'       for this text (-h, --help, /? too); --version.", 1},
    {"Multiple options are ok as long as a space separates each one.", 1},
    {"Example: 'tquill51 courts forms' rewrites those menus without running tqdata.", 2},
    {"Drive C: is the folder that TQ_DRIVE_C names (TQ_DRIVE_D for D:, and so on),", 1},
    {"or a line 'C: /office/c' in ~/.config/tquill51/drives or /etc/tquill51/drives.", 1},
    {"Without any, C: is found from the current directory when that is the product", 1},
    {"directory: C:\\TQUILL\\ run in /office/c/TQUILL makes C: the folder /office/c.", 1},
    {"Exit status: 0 when every rewrite was done; 2 when a word is no option; 1 when", 1},
    {"a database or form is missing, a file, hook or Tquill.CFG could not be written,", 1},
    {"a drive has no folder or there is no configuration.", 1},
};

}  // namespace

// The span views a constant array that lives as long as the program, so a caller may keep it.
std::span<const HelpPiece> HelpPieces() {
  return kHelp;
}

std::string HelpText() {
  std::string text;
  for (const HelpPiece& piece : kHelp) {
    text += piece.text;
    // A count of 0 would run the next piece on in the same line.
    for (int i = 0; i < piece.lineEnds; ++i) text += "\n";
  }
  return text;
}

}  // namespace tq
