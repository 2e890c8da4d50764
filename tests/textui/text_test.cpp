// Text routines over fixed-capacity arrays: the whole array is compared, so a
// routine that leaves stray bytes or writes past the text is caught.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textui/text.h"

namespace tq {
namespace {

// A fixed array holding `bytes` exactly (NULs included), of size `capacity`,
// followed by a guard byte that no routine may touch.
struct Buffer {
  // One byte more than the capacity is stored, and only the first part is cleared, so the last
  // byte stays '#'. The text must be no longer than the capacity, or the copy would overwrite that
  // guard.
  Buffer(std::string_view bytes, size_t capacity) : storage(capacity + 1, '#') {
    std::fill(storage.begin(), storage.begin() + static_cast<std::ptrdiff_t>(capacity), '\0');
    std::copy(bytes.begin(), bytes.end(), storage.begin());
  }
  // Leaves out the guard, so the routine under test is told the capacity and nothing more.
  std::span<char> Span() { return {storage.data(), storage.size() - 1}; }
  // Built from pointer and length, so NULs inside and behind the text are compared as well.
  std::string Bytes() const { return {storage.data(), storage.size() - 1}; }
  char Guard() const { return storage.back(); }
  std::vector<char> storage;
};

// A literal with its embedded NULs.
template <size_t N>
std::string Z(const char (&s)[N]) {
  // N counts the literal's closing NUL, which is dropped, while those written out are kept:
  // Z("AB\0  ") has five characters. A plain conversion to std::string would stop after "AB".
  return std::string(s, N - 1);
}

// Shared by the TrimRight and TrimLeft tables. A capacity larger than the text leaves NULs behind
// it.
struct TrimCase {
  const char* name;
  std::string before;
  size_t capacity;
  std::string after;  // the whole array
};

class TrimRightTest : public testing::TestWithParam<TrimCase> {};

TEST_P(TrimRightTest, ReplacesTrailingBlanksWithNul) {
  const TrimCase& c = GetParam();
  Buffer b(c.before, c.capacity);
  TrimRight(b.Span());
  EXPECT_EQ(b.Bytes(), c.after);
  EXPECT_EQ(b.Guard(), '#');
}

// The text ends at the first NUL, so blanks beyond it are not trailing blanks and stay. A text of
// nothing but blanks becomes empty.
INSTANTIATE_TEST_SUITE_P(Table, TrimRightTest,
                         testing::Values(TrimCase{"blankPaddedField", "ABC   ", 6, Z("ABC\0\0\0")},
                                         TrimCase{"inner_blanks_stay", "A B  ", 6, Z("A B\0\0\0")},
                                         TrimCase{"all_blank", "    ", 4, Z("\0\0\0\0")},
                                         TrimCase{"nothing_to_trim", "ABCD", 4, Z("ABCD")},
                                         TrimCase{"empty", "", 3, Z("\0\0\0")},
                                         TrimCase{"blanks_after_nul_untouched", Z("AB\0  "), 5,
                                                  Z("AB\0  ")}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TrimRightCharTest, TrimsTheGivenCharacterOnly) {
  // The blank before the two 0x1A bytes must stay, since only the given character is trimmed.
  Buffer b("AB \x1A\x1A", 5);
  TrimRightChar(b.Span(), '\x1A');
  EXPECT_EQ(b.Bytes(), Z("AB \0\0"));
  Buffer all("\x1A\x1A", 2);
  TrimRightChar(all.Span(), '\x1A');
  EXPECT_EQ(all.Bytes(), Z("\0\0"));
}

class TrimLeftTest : public testing::TestWithParam<TrimCase> {};

TEST_P(TrimLeftTest, MovesTextToTheFront) {
  const TrimCase& c = GetParam();
  Buffer b(c.before, c.capacity);
  TrimLeft(b.Span());
  EXPECT_EQ(b.Bytes(), c.after);
  EXPECT_EQ(b.Guard(), '#');
}

// Trailing blanks move along with the text, and the places set free at the end become NUL. Unlike
// TrimRight, a text of blanks only keeps one of them.
INSTANTIATE_TEST_SUITE_P(Table, TrimLeftTest,
                         testing::Values(TrimCase{"leading_blanks", "  AB", 4, Z("AB\0\0")},
                                         TrimCase{"leading_and_trailing", " A  ", 6,
                                                  Z("A  \0\0\0")},
                                         TrimCase{"all_blank_keeps_one", "   ", 3, Z(" \0\0")},
                                         TrimCase{"single_blank", " ", 1, Z(" ")},
                                         TrimCase{"no_blanks", "AB", 4, Z("AB\0\0")},
                                         TrimCase{"empty", "", 2, Z("\0\0")}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PadCase {
  const char* name;
  std::string before;
  size_t capacity;
  char ch;
  // The length to reach, not the number of characters to add: "AB" with 4 gains two.
  size_t n;
  std::string after;
};

class PadRightTest : public testing::TestWithParam<PadCase> {};

TEST_P(PadRightTest, AppendsUpToLength) {
  const PadCase& c = GetParam();
  Buffer b(c.before, c.capacity);
  PadRight(b.Span(), c.ch, c.n);
  EXPECT_EQ(b.Bytes(), c.after);
  EXPECT_EQ(b.Guard(), '#');
}

// A text longer than the wanted length is not cut. When the length exceeds the array, as with 10
// in an array of 3, padding stops at the last byte and no NUL follows.
INSTANTIATE_TEST_SUITE_P(Table, PadRightTest,
                         testing::Values(PadCase{"pads", "AB", 6, '.', 4, Z("AB..\0\0")},
                                         PadCase{"already_long_enough", "ABCD", 6, '.', 3,
                                                 Z("ABCD\0\0")},
                                         PadCase{"exactly_n", "ABC", 4, '.', 3, Z("ABC\0")},
                                         PadCase{"fills_whole_array", "A", 4, ' ', 4, Z("A   ")},
                                         PadCase{"bounded_by_capacity", "A", 3, '*', 10, Z("A**")},
                                         PadCase{"from_empty", "", 4, '-', 2, Z("--\0\0")}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UpperCaseTest, OnlyLettersAToZChange) {
  // '{' comes just after 'z', '`' just before 'a' and '@' just before 'A', so a range that is off
  // by one would change one of them. Bytes above 0x7F, such as 0x82, stay too.
  Buffer b("c:\\wp51\\z{`@\x82", 16);
  UpperCase(b.Span());
  EXPECT_EQ(b.Bytes(), Z("C:\\WP51\\Z{`@\x82\0\0\0"));
  // No NUL ends this text, so the routine has to stop at the capacity.
  Buffer full("abc", 3);
  UpperCase(full.Span());
  EXPECT_EQ(full.Bytes(), "ABC");
  EXPECT_EQ(full.Guard(), '#');
}

TEST(TextLengthTest, EndsAtNulOrCapacity) {
  const char withNul[] = {'A', 'B', '\0', 'C'};
  const char full[] = {'A', 'B', 'C'};
  EXPECT_EQ(TextLength(withNul), 2u);
  // Without a NUL the whole array counts as text, and TextView must use the same rule.
  EXPECT_EQ(TextLength(full), 3u);
  EXPECT_EQ(TextView(full), "ABC");
}

TEST(SetTextTest, CutsAtCapacityAndTerminatesWhenShorter) {
  Buffer b("XXXXXX", 6);
  SetText(b.Span(), "AB");
  // Only the text and its NUL are compared; what is left of the old X's behind them is not part of
  // what this test fixes.
  EXPECT_EQ(b.Bytes().substr(0, 3), Z("AB\0"));
  SetText(b.Span(), "ABCDEFGH");
  // Eight characters are cut to six, and a text that fills the array gets no NUL.
  EXPECT_EQ(b.Bytes(), "ABCDEF");
  EXPECT_EQ(b.Guard(), '#');
}

}  // namespace
}  // namespace tq
