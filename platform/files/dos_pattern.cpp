/*
 * Turns names and patterns into eleven fixed columns, so that matching is a plain column-by-column
 * comparison. The rest cuts the directory off a pattern and packs host times into 16-bit words.
 */
#include "platform/files/dos_pattern.h"

#include <time.h>

#include "platform/dos_text.h"

namespace tq {

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

}  // namespace

// "courts.dbf" becomes "COURTS", two spaces, "DBF"; the pattern "A*.D" becomes "A", seven '?', "D"
// and two spaces. A second dot fails for patterns too.
bool PaddedForm(std::string_view name, bool isPattern, PaddedName& out) {
  out.fill(' ');
  // Taken before the split at the dot, which would leave these an empty base and have them
  // refused.
  if (name == "." || name == "..") {
    out[0] = '.';
    if (name.size() == 2) out[1] = '.';
    return true;
  }
  const size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (ext.find('.') != std::string_view::npos) return false;
  auto fill = [isPattern](std::string_view field, char* dst, size_t width) {
    for (size_t i = 0; i < field.size(); ++i) {
      char c = field[i];
      if (isPattern && c == '*') {
        for (size_t k = i; k < width; ++k) dst[k] = '?';
        return true;
      }
      if (i >= width) return isPattern;  // DOS cuts an over-long pattern field
      dst[i] = DosUpper(c);
    }
    return true;
  };
  if (!isPattern && (base.empty() || base.size() > 8 || ext.size() > 3)) return false;
  if (!isPattern) {
    for (unsigned char c : name) {
      if (c < 0x21 || c >= 0x7F) return false;
      if (std::string_view("\"*+,/:;<=>?[\\]|").find(static_cast<char>(c)) !=
          std::string_view::npos)
        return false;
    }
  }
  return fill(base, out.data(), 8) && fill(ext, out.data() + 8, 3);
}

bool PaddedMatch(const PaddedName& name, const PaddedName& pattern) {
  for (size_t i = 0; i < name.size(); ++i)
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  return true;
}

// A name that has no 8.3 form matches nothing, not even "*.*".
bool MatchesDosPattern(std::string_view name, std::string_view pattern) {
  PaddedName have{}, want{};
  return PaddedForm(name, false, have) && PaddedForm(pattern, true, want) &&
         PaddedMatch(have, want);
}

SplitPattern Split(std::string_view pattern) {
  size_t cut = 0;
  // The last separator wins: "C:\DATA\*.DBF" is cut at 8, "C:*.DBF" at 2.
  for (size_t i = 0; i < pattern.size(); ++i)
    if (IsSeparator(pattern[i]) || (i == 1 && pattern[i] == ':')) cut = i + 1;
  return {pattern.substr(0, cut), pattern.substr(cut)};
}

bool HasWildcard(std::string_view s) {
  return s.find_first_of("*?") != std::string_view::npos;
}

uint16_t DosTimeWord(int64_t unixSeconds) {
  time_t t = static_cast<time_t>(unixSeconds);
  struct tm tm {};
  if (::localtime_r(&t, &tm) == nullptr) return 0;
  // 13:45:31 gives 13 << 11 | 45 << 5 | 15 = 28079.
  return static_cast<uint16_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
}

uint16_t DosDateWord(int64_t unixSeconds) {
  time_t t = static_cast<time_t>(unixSeconds);
  struct tm tm {};
  if (::localtime_r(&t, &tm) == nullptr) return 0;
  int year = tm.tm_year + 1900 - 1980;
  // The year has seven bits, so years outside 1980 to 2107 are clamped to the nearer end.
  if (year < 0) year = 0;
  if (year > 127) year = 127;
  return static_cast<uint16_t>(year << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
}

}  // namespace tq
