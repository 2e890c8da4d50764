// Colour strings ("W+/B") to PC attribute bytes.
#include <cctype>

#include "entry/entry.h"

namespace tq::entry {

namespace {

// One side of a pair: its colour, or nullopt for a letter that names none.
// "I" (inverse), "X" (blank) and "U" (underline, on a monochrome display) set
// the whole pair wherever they stand.
struct Side {
  int colour = 0;
  bool bright = false;
  bool blink = false;
  int pair = -1;  // a whole pair set by I, X or U
};

std::optional<Side> ParseSide(std::string_view text) {
  Side side;
  for (char raw : text) {
    switch (std::toupper(static_cast<unsigned char>(raw))) {
      case 'B':
        side.colour |= 1;
        break;
      case 'G':
        side.colour |= 2;
        break;
      case 'R':
        side.colour |= 4;
        break;
      case 'W':
        side.colour |= 7;
        break;
      case 'N':
      case ' ':
        break;
      case '+':
        side.bright = true;
        break;
      case '*':
        side.blink = true;
        break;
      case 'I':
        side.pair = 0x70;
        break;
      case 'X':
        side.pair = 0x00;
        break;
      case 'U':
        side.pair = 0x01;
        break;
      default:
        return std::nullopt;
    }
  }
  return side;
}

}  // namespace

std::optional<uint8_t> ParseColour(std::string_view pair) {
  if (pair.empty()) return std::nullopt;
  const size_t slash = pair.find('/');
  const std::string_view fore = pair.substr(0, slash);
  const std::string_view back =
      slash == std::string_view::npos ? std::string_view() : pair.substr(slash + 1);
  if (back.find('/') != std::string_view::npos) return std::nullopt;
  const std::optional<Side> f = ParseSide(fore), b = ParseSide(back);
  if (!f || !b) return std::nullopt;
  int attribute = f->colour | b->colour << 4;
  if (f->pair >= 0) attribute = f->pair;
  if (b->pair >= 0) attribute = b->pair;
  // "+" and "*" count wherever they are written: "W/N+" is bright white.
  if (f->bright || b->bright) attribute |= 0x08;
  if (f->blink || b->blink) attribute |= 0x80;
  return static_cast<uint8_t>(attribute);
}

}  // namespace tq::entry
