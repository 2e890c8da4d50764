/*
 * Converts characters between CP437 and WordPerfect's set and index, with Unicode as the meeting
 * point. One constant table serves both directions: from a byte, its code point is found by binary
 * search; from a set and index, the rows are scanned and the code point found is then turned into
 * a CP437 byte. Printable ASCII bypasses the table as set 0. A character without a counterpart
 * comes back as nullopt, which callers must handle.
 */
#include "wpoutput/wp_charset.h"

#include <algorithm>
#include <array>

#include "platform/cp437.h"

namespace tq {

namespace {

// WordPerfect 5.1 characters (set, index) that CP437 also has, sorted by code
// point. Sets: 1 multinational, 3 box drawing, 4 typographic, 5 iconic, 6
// mathematical, 7 mathematical extension, 8 Greek. Every entry is checked by a
// test against what libwpd's wpd2text prints for the extended-character code.
// CP437 characters missing here (the note pair 0Eh, the triangles 10h, 11h,
// 1Eh, 1Fh, the right angle 1Ch and the no-break space FFh) have no
// WordPerfect character that prints as the same code point.
constexpr std::array<WpCharacterEntry, 153> kTable = {{
    {0x00A1, 4, 7},  {0x00A2, 4, 19}, {0x00A3, 4, 11}, {0x00A5, 4, 12}, {0x00A7, 4, 6},
    {0x00AA, 4, 15}, {0x00AB, 4, 9},  {0x00AC, 6, 20}, {0x00B0, 1, 14}, {0x00B1, 6, 1},
    {0x00B2, 4, 20}, {0x00B5, 6, 37}, {0x00B6, 4, 5},  {0x00B7, 1, 1},  {0x00BA, 4, 16},
    {0x00BB, 4, 10}, {0x00BC, 4, 18}, {0x00BD, 4, 17}, {0x00BF, 4, 8},  {0x00C4, 1, 30},
    {0x00C5, 1, 34}, {0x00C6, 1, 36}, {0x00C7, 1, 38}, {0x00C9, 1, 40}, {0x00D1, 1, 56},
    {0x00D6, 1, 62}, {0x00DC, 1, 70}, {0x00DF, 1, 23}, {0x00E0, 1, 33}, {0x00E1, 1, 27},
    {0x00E2, 1, 29}, {0x00E4, 1, 31}, {0x00E5, 1, 35}, {0x00E6, 1, 37}, {0x00E7, 1, 39},
    {0x00E8, 1, 47}, {0x00E9, 1, 41}, {0x00EA, 1, 43}, {0x00EB, 1, 45}, {0x00EC, 1, 55},
    {0x00ED, 1, 49}, {0x00EE, 1, 51}, {0x00EF, 1, 53}, {0x00F1, 1, 57}, {0x00F2, 1, 65},
    {0x00F3, 1, 59}, {0x00F4, 1, 61}, {0x00F6, 1, 63}, {0x00F7, 6, 8},  {0x00F9, 1, 73},
    {0x00FA, 1, 67}, {0x00FB, 1, 69}, {0x00FC, 1, 71}, {0x00FF, 1, 75}, {0x0192, 4, 14},
    {0x0393, 8, 6},  {0x0398, 8, 16}, {0x03A3, 8, 36}, {0x03A6, 8, 44}, {0x03A9, 8, 50},
    {0x03B1, 8, 1},  {0x03B4, 8, 9},  {0x03B5, 8, 11}, {0x03C0, 8, 33}, {0x03C3, 8, 37},
    {0x03C4, 8, 41}, {0x03C6, 8, 67}, {0x2022, 4, 3},  {0x203C, 5, 13}, {0x207F, 4, 21},
    {0x20A7, 4, 13}, {0x2190, 6, 22}, {0x2191, 6, 23}, {0x2192, 6, 21}, {0x2193, 6, 24},
    {0x2194, 6, 25}, {0x2195, 6, 26}, {0x21A8, 5, 15}, {0x2219, 6, 34}, {0x221A, 5, 14},
    {0x221E, 6, 19}, {0x2229, 6, 16}, {0x2248, 6, 13}, {0x2261, 6, 14}, {0x2264, 6, 2},
    {0x2265, 6, 3},  {0x2302, 5, 12}, {0x2310, 5, 16}, {0x2320, 7, 0},  {0x2321, 7, 1},
    {0x2500, 3, 8},  {0x2502, 3, 9},  {0x250C, 3, 10}, {0x2510, 3, 11}, {0x2514, 3, 13},
    {0x2518, 3, 12}, {0x251C, 3, 14}, {0x2524, 3, 16}, {0x252C, 3, 15}, {0x2534, 3, 17},
    {0x253C, 3, 18}, {0x2550, 3, 19}, {0x2551, 3, 20}, {0x2552, 3, 30}, {0x2553, 3, 34},
    {0x2554, 3, 21}, {0x2555, 3, 31}, {0x2556, 3, 35}, {0x2557, 3, 22}, {0x2558, 3, 33},
    {0x2559, 3, 37}, {0x255A, 3, 24}, {0x255B, 3, 32}, {0x255C, 3, 36}, {0x255D, 3, 23},
    {0x255E, 3, 38}, {0x255F, 3, 42}, {0x2560, 3, 25}, {0x2561, 3, 40}, {0x2562, 3, 44},
    {0x2563, 3, 27}, {0x2564, 3, 43}, {0x2565, 3, 39}, {0x2566, 3, 26}, {0x2567, 3, 45},
    {0x2568, 3, 41}, {0x2569, 3, 28}, {0x256A, 3, 47}, {0x256B, 3, 46}, {0x256C, 3, 29},
    {0x2580, 3, 5},  {0x2584, 3, 7},  {0x2588, 3, 3},  {0x258C, 3, 4},  {0x2590, 3, 6},
    {0x2591, 3, 0},  {0x2592, 3, 1},  {0x2593, 3, 2},  {0x25A0, 4, 2},  {0x25AC, 5, 11},
    {0x25CB, 4, 1},  {0x25D8, 5, 18}, {0x25D9, 5, 19}, {0x263A, 5, 7},  {0x263B, 5, 8},
    {0x263C, 5, 6},  {0x2640, 5, 5},  {0x2642, 5, 4},  {0x2660, 5, 3},  {0x2663, 5, 2},
    {0x2665, 5, 0},  {0x2666, 5, 1},  {0x266A, 5, 9},
}};

// A row added out of order stops the build here, since the binary search could then miss
// characters the table holds. Equal neighbours pass, so keep one row per code point: the search
// returns the first.
static_assert(std::is_sorted(kTable.begin(), kTable.end(),
                             [](const auto& a, const auto& b) {
                               return a.codePoint < b.codePoint;
                             }),
              "the table is searched by code point");

}  // namespace

std::optional<WpCharacter> WpCharacterOf(uint8_t cp437) {
  // 7Fh and the codes 01h to 1Fh go on to the table, because CP437 draws them as glyphs such as
  // the house, the card suits and the arrows.
  if (cp437 >= 0x20 && cp437 < 0x7F) return WpCharacter{0, cp437};
  if (cp437 == 0) return std::nullopt;
  const char32_t codePoint = Cp437ToUnicode(cp437);
  const auto it = std::lower_bound(kTable.begin(), kTable.end(), codePoint,
                                   [](const auto& e, char32_t cp) { return e.codePoint < cp; });
  // The search stops at the first row not below the code point, which can be a higher one or the
  // end, so both are tested. 82h is 00E9h and gives set 1, index 41; FFh is 00A0h, lands on the
  // row of 00A1h and gives nullopt.
  if (it == kTable.end() || it->codePoint != codePoint) return std::nullopt;
  return WpCharacter{it->set, it->index};
}

std::optional<char32_t> UnicodeOf(WpCharacter character) {
  if (character.set == 0) {
    if (character.index >= 0x20 && character.index < 0x7F) return character.index;
    return std::nullopt;
  }
  // The rows are ordered by code point and not by set and index, so the lookup in this direction
  // has to be linear.
  for (const WpCharacterEntry& e : kTable) {
    if (e.set == character.set && e.index == character.index) return e.codePoint;
  }
  return std::nullopt;
}

// Undoes WpCharacterOf in two steps, either of which can end in nullopt: set 1, index 41 becomes
// 00E9h and then 82h.
std::optional<uint8_t> Cp437Of(WpCharacter character) {
  const std::optional<char32_t> codePoint = UnicodeOf(character);
  if (!codePoint) return std::nullopt;
  return UnicodeToCp437(*codePoint);
}

std::span<const WpCharacterEntry> WpCharacterTable() {
  // The span points into the constant table, so it stays valid for the whole run.
  return kTable;
}

}  // namespace tq
