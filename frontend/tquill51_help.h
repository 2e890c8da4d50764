// What `tquill51 HELP` prints: the one text of the front end's help, from
// which its manual page is made, as pieces each followed by its number of
// line ends, so that the screen and HelpText cannot drift apart.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tq {

struct HelpPiece {
  std::string_view text;
  int lineEnds;
};

std::span<const HelpPiece> HelpPieces();

// The help text with LF line ends, as it goes to a file or a pipe (a
// terminal gets CR LF).
std::string HelpText();

}  // namespace tq
