/*
 * Keeps the help as one table, handed out in pieces for the screen or joined into a single string.
 */
#include "frontend/tquill51_help.h"

namespace tq {

namespace {

// A piece with 2 line ends leaves an empty line after it. The FORMS piece has 0, so the blanks
// that open the next piece run on from its 78 characters as part of the same line. The last piece
// also has 0, so the text ends without a line end.
constexpr HelpPiece kHelp[] = {
    {"Enter: 'TQUILL51 CONFIGURE'  to set the paths used by Torvanquillet.", 1},
    {"Enter: 'TQUILL51 NOCOLOR'    if the normal colors don't look right.", 1},
    {"Enter: 'TQUILL51 COURTS'     to rewrite your courts menu for WP.", 1},
    {"Enter: 'TQUILL51 CAPTIONS'   to rewrite your captions menu for WP.", 1},
    {"Enter: 'TQUILL51 SIGNATURES' to rewrite your signatures menus for WP.", 1},
    {"Enter: 'TQUILL51 FORMS'      to rewrite your forms menu & forms report for WP.", 0},
    {"                                and optionally check your forms", 2},
    {"Multiple options are ok as long as a space separates each one.", 2},
    {"Drive C: is the folder that TQ_DRIVE_C names (TQ_DRIVE_D for D:, and so on),", 1},
    {"or a line 'C: /office/c' in ~/.config/tquill51/drives or /etc/tquill51/drives.", 1},
    {"Without any, C: is found from the current directory when that is the product", 1},
    {"directory: C:\\TQUILL\\ run in /office/c/TQUILL makes C: the folder /office/c.", 2},
    {"Exit status: 0 when every rewrite was done; 1 when a database is missing, a", 1},
    {"file could not be written, a drive has no folder or there is no configuration.", 0},
};

}  // namespace

// The span points into kHelp, which lives as long as the program, so a caller may keep it.
std::span<const HelpPiece> HelpPieces() {
  return kHelp;
}

std::string HelpText() {
  std::string text;
  for (const HelpPiece& piece : kHelp) {
    text += piece.text;
    for (int i = 0; i < piece.lineEnds; ++i) text += "\r\n";
  }
  return text;
}

}  // namespace tq
