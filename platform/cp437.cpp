/*
 * Converts between CP437 bytes, Unicode code points and UTF-8 from a single table. The
 * byte-to-Unicode direction indexes the table directly; the other direction does a binary search
 * in a sorted copy that is built at compile time, so the two cannot disagree. The UTF-8 reader and
 * writer are independent of the table, and Cp437TextToUtf8 joins the table and the writer for
 * whole strings. Nothing here keeps mutable state.
 */
#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tq {

namespace {

// CP437 byte -> Unicode. The upper half agrees with glibc's "CP437" converter
// (a test checks that); the 33 control positions carry the glyphs of the PC's
// character ROM, which no converter gives.
constexpr std::array<char32_t, 256> kCp437 = {
    // 00h-0Fh
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  //
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  //
    // 10h-1Fh
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  //
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  //
    // 20h-7Fh: ASCII, and the house at 7Fh
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  //
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  //
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  //
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  //
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  //
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  //
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  //
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  //
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  //
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  //
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  //
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  //
    // 80h-9Fh: accented letters and currency
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  //
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  //
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  //
    // A0h-AFh
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  //
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  //
    // B0h-DFh: shades, box drawing, blocks
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  //
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  //
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  //
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
    // E0h-FFh: Greek letters and mathematics
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  //
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  //
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  //
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  //
};

// The reverse, built from the table: (code point, byte) sorted by code point.
constexpr auto kReverse = [] {
  std::array<std::pair<char32_t, uint8_t>, 256> r{};
  for (size_t i = 0; i < r.size(); ++i) r[i] = {kCp437[i], static_cast<uint8_t>(i)};
  // Pairs compare by code point first, which is the order the binary search in UnicodeToCp437
  // relies on.
  std::sort(r.begin(), r.end());
  return r;
}();

// After sorting, equal code points would be neighbours. With a duplicate, the search would find
// only the lower byte and the other could not survive a round trip.
static_assert(std::adjacent_find(kReverse.begin(), kReverse.end(),
                                 [](const auto& a, const auto& b) { return a.first == b.first; }) ==
                  kReverse.end(),
              "every CP437 byte has its own code point");

}  // namespace

char32_t Cp437ToUnicode(uint8_t byte) {
  return kCp437[byte];
}

// U+00E9 gives 82h. U+20AC is not in the table: the search stops at the next larger entry, U+2190,
// and the comparison below turns that into nullopt.
std::optional<uint8_t> UnicodeToCp437(char32_t codePoint) {
  auto it = std::lower_bound(kReverse.begin(), kReverse.end(), codePoint,
                             [](const auto& entry, char32_t cp) { return entry.first < cp; });
  if (it == kReverse.end() || it->first != codePoint) return std::nullopt;
  return it->second;
}

// The caller must ensure that `at` is less than text.size(), since the lead byte is read
// unchecked. On failure `at` stays where it was, so a caller that wants to go on has to step over
// the bad byte itself.
std::optional<char32_t> NextUtf8CodePoint(std::string_view text, size_t& at) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(at);
  size_t length = 0;
  char32_t cp = 0;
  if (lead < 0x80) {
    ++at;
    // The lead byte gives the length and the top bits. C0h and C1h could only begin overlong forms
    // and F5h upwards only values past U+10FFFF, so they fall to the last branch along with stray
    // continuation bytes.
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
  } else {
    return std::nullopt;
  }
  // A sequence cut off by the end of the text is refused before its missing bytes are read.
  if (at + length > text.size()) return std::nullopt;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
    // Each continuation byte adds six bits: E2h 98h BAh goes from 2h to 98h to 263Ah.
    cp = (cp << 6) | (byte(at + i) & 0x3F);
  }
  // The smallest value that needs this length. E0h 80h 80h decodes to 0, below 800h, and is
  // refused as overlong; EDh A0h 80h gives D800h, a surrogate, and F4h 90h 80h 80h gives 110000h,
  // past the end of Unicode.
  const char32_t least = length == 3 ? 0x800 : length == 4 ? 0x10000 : 0x80;
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  at += length;
  return cp;
}

// The lead byte carries the length mark and the top bits, each later byte six more: U+2588 becomes
// E2h 96h 88h.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    if (cp >= 0xD800 && cp <= 0xDFFF) return;
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp <= 0x10FFFF) {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Escape (1Bh) is not among these, so Cp437TextToUtf8 shows it as a left arrow and text cannot
// start a terminal sequence with it.
bool IsTeletypeControl(uint8_t byte) {
  return byte == 0x07 || byte == 0x08 || byte == 0x09 || byte == 0x0A || byte == 0x0D;
}

std::string Cp437TextToUtf8(std::string_view bytes) {
  std::string out;
  // Only a lower bound: each byte gives at least one, and a box-drawing character gives three.
  out.reserve(bytes.size());
  for (unsigned char c : bytes) {
    if (IsTeletypeControl(c)) {
      out.push_back(static_cast<char>(c));
    } else if (c == 0x00) {
      // The table maps 00h to U+0000, which would otherwise put a NUL byte into the output.
      out.push_back(' ');
    } else {
      AppendUtf8(out, Cp437ToUnicode(c));
    }
  }
  return out;
}

}  // namespace tq
