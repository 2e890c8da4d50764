// The WordPerfect 5.1 document byte sequences that the generated primary files,
// the forms report and the form-document hook are built from, as named
// constants. Document codes come in three groups:
//   - single-byte codes 80h..BFh;
//   - fixed-length codes C0h..CFh, whose size depends on the code and whose
//     first and last byte are the code itself;
//   - variable-length codes D0h..FFh: code, subcode, 16-bit length, data, the
//     same length again, subcode, code; the length counts the bytes after the
//     first length field (data + 4).
// Each constant is checked against the framing of its group when it is
// compiled, so a mistyped byte cannot reach a file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tq::code {

template <size_t N>
using Bytes = std::array<uint8_t, N>;

// Sizes of the fixed-length codes C0h to CFh in the WordPerfect 5.1 format.
inline constexpr std::array<size_t, 16> kFixedLengthSize = {4, 9, 11, 3, 3, 5,  6,  7,
                                                            4, 5, 6,  6, 8, 10, 10, 12};

template <size_t N>
constexpr bool IsFixedLengthCode(const Bytes<N>& b) {
  return b[0] >= 0xC0 && b[0] <= 0xCF && N == kFixedLengthSize[b[0] - 0xC0] && b[N - 1] == b[0];
}

template <size_t N>
constexpr bool IsVariableLengthCode(const Bytes<N>& b) {
  if (N < 8 || b[0] < 0xD0) return false;
  const size_t length = b[2] | (b[3] << 8);
  return length == N - 4 && b[N - 4] == b[2] && b[N - 3] == b[3] && b[N - 2] == b[1] &&
         b[N - 1] == b[0];
}

template <size_t N>
constexpr Bytes<N - 1> Text(const char (&text)[N]) {
  Bytes<N - 1> out{};
  for (size_t i = 0; i + 1 < N; ++i) out[i] = static_cast<uint8_t>(text[i]);
  return out;
}

template <size_t A, size_t B>
constexpr Bytes<A + B> Concat(const Bytes<A>& a, const Bytes<B>& b) {
  Bytes<A + B> out{};
  for (size_t i = 0; i < A; ++i) out[i] = a[i];
  for (size_t i = 0; i < B; ++i) out[A + i] = b[i];
  return out;
}

template <size_t N>
constexpr std::string_view View(const Bytes<N>& b) {
  return {reinterpret_cast<const char*>(b.data()), N};
}

// Plain bytes of the document text.
inline constexpr uint8_t kHardReturn = 0x0A;
// A pause for the user's input without a message (start file only).
inline constexpr uint8_t kPauseMarker = 0x03;
// Ends centred text.
inline constexpr uint8_t kCentreEnd = 0x83;
// The first text byte of a court file, and its last text line.
inline constexpr uint8_t kOpenMark = '>';
inline constexpr uint8_t kCloseMark = '<';
// Where the client names begin; the client macro finds them by it.
inline constexpr Bytes<2> kClientMarker = {0xA7, 0xA8};

// Left/right margin code D0h/01h: old margins 1200 and 1200, new left margin
// 1680 (1.4 in), new right margin 3600 (3 in) or 720 (0.6 in); units 1/1200 in.
inline constexpr Bytes<16> kNarrowMargins = {0xD0, 0x01, 0x0C, 0x00, 0xB0, 0x04, 0xB0, 0x04,
                                             0x90, 0x06, 0x10, 0x0E, 0x0C, 0x00, 0x01, 0xD0};
inline constexpr Bytes<16> kWideMargins = {0xD0, 0x01, 0x0C, 0x00, 0xB0, 0x04, 0xB0, 0x04,
                                           0x90, 0x06, 0xD0, 0x02, 0x0C, 0x00, 0x01, 0xD0};

// Centre code C1h: its word 13ECh (5100) is the middle of the page.
inline constexpr Bytes<9> kCentreOn = {0xC1, 0xE0, 0x1C, 0x11, 0xEC, 0x13, 0x24, 0x00, 0xC1};

// Merge codes DEh with an empty body; what follows them is plain text ended by '~'.
inline constexpr Bytes<8> kMergeAssign = {0xDE, 0x20, 0x04, 0x00, 0x04, 0x00, 0x20, 0xDE};
inline constexpr Bytes<8> kMergeChain = {0xDE, 0x28, 0x04, 0x00, 0x04, 0x00, 0x28, 0xDE};
inline constexpr Bytes<8> kMergeCode5C = {0xDE, 0x5C, 0x04, 0x00, 0x04, 0x00, 0x5C, 0xDE};
inline constexpr Bytes<8> kMergeInput = {0xDE, 0x60, 0x04, 0x00, 0x04, 0x00, 0x60, 0xDE};

// A pause with a message, up to the '~'. A9h is WordPerfect's hyphen character.
inline constexpr auto kInputPrompt =
    Concat(Concat(Concat(kMergeInput, Text("Type input & <F9> ...<Shft")), Bytes<1>{0xA9}),
           Text("F9>S aborts~"));
inline constexpr auto kClientPrompt = Concat(kMergeInput, Text("Type client(s) names, then F9,~"));

// The forms report's paragraph codes: a tab (C1h) and an indent (C2h).
inline constexpr Bytes<9> kReportTab = {0xC1, 0x00, 0x40, 0x05, 0x40, 0x05, 0x0B, 0x00, 0xC1};
inline constexpr Bytes<11> kReportIndent = {0xC2, 0x00, 0xB8, 0x0B, 0xA0, 0x0E,
                                            0xA0, 0x0E, 0x1F, 0x00, 0xC2};

// The comment code D9h/02h that opens the hook added to form documents.
inline constexpr auto kHookComment =
    Concat(Concat(Bytes<7>{0xD9, 0x02, 0x28, 0x00, 0x0B, 0x00, 0x01},
                  Text("code below added by Torvanquillet")),
           Bytes<4>{0x28, 0x00, 0x02, 0xD9});

// The hook appended to a form document that needs a signature block: the
// comment, then a merge chain to the macro that merge code 5Ch names from the
// variable TqPath: B4PSig for a pleading, B4LSig for a letter.
inline constexpr auto kPleadingHook =
    Concat(Concat(Concat(kHookComment, kMergeChain), kMergeCode5C), Text("TqPath~B4PSig~"));
inline constexpr auto kLetterHook =
    Concat(Concat(Concat(kHookComment, kMergeChain), kMergeCode5C), Text("TqPath~B4LSig~"));

static_assert(IsVariableLengthCode(kNarrowMargins) && IsVariableLengthCode(kWideMargins));
static_assert(IsVariableLengthCode(kMergeAssign) && IsVariableLengthCode(kMergeChain));
static_assert(IsVariableLengthCode(kMergeCode5C) && IsVariableLengthCode(kMergeInput));
static_assert(IsVariableLengthCode(kHookComment) && kHookComment.size() == 44);
static_assert(kPleadingHook.size() == 74 && kLetterHook.size() == 74);
static_assert(IsFixedLengthCode(kCentreOn));
static_assert(IsFixedLengthCode(kReportTab) && IsFixedLengthCode(kReportIndent));
static_assert(kInputPrompt.size() == 47 && kClientPrompt.size() == 39);
static_assert(kCentreEnd >= 0x80 && kCentreEnd <= 0xBF);

}  // namespace tq::code
