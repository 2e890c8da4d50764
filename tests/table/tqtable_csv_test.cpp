// The CSV reader on rows that straddle its blocks: every field as CsvLine
// wrote it comes back, and a fault names its row.
#include <gtest/gtest.h>

#include <sstream>

#include "tqtable/cp437.h"
#include "tqtable/csv.h"

namespace tq::tqtable {
namespace {

std::vector<CsvRow> ReadAll(const std::string& text, std::string* error = nullptr) {
  std::istringstream in(text);
  CsvReader reader(in);
  std::vector<CsvRow> rows;
  CsvRow row;
  Result<bool> next = false;
  while ((next = reader.Next(row)) && *next) rows.push_back(row);
  if (error) *error = next.error();
  return rows;
}

TEST(CsvReader, RowsAcrossItsBlocksComeBackAsTheyWereWritten) {
  // Enough rows for several blocks; quoted commas, quotation marks, line
  // breaks and outer blanks land on every side of a block's end.
  std::vector<CsvRow> rows;
  std::string text = "\xEF\xBB\xBF";
  for (int i = 0; i < 6000; ++i) {
    CsvRow row = {"Court " + std::to_string(i), std::string(i % 37, 'x') + ", \"quoted\"",
                  i % 5 == 0 ? " line one\nline two " : "", "last"};
    rows.push_back(row);
    text += CsvLine(row);
  }
  std::string error;
  EXPECT_TRUE(ReadAll(text, &error) == rows);
  EXPECT_EQ(error, "");
  // Lines that end in CR LF, and a last line without its end.
  EXPECT_EQ(ReadAll("a,b\r\nc,\r\nd"), (std::vector<CsvRow>{{"a", "b"}, {"c", ""}, {"d"}}));
}

TEST(CsvReader, TextThatCannotBeReadNamesItsRow) {
  struct Case {
    std::string text;
    size_t rowsBefore;
    std::string error;
  } cases[] = {
      {"a\nb\n\"open", 2, "row 2 has a quotation mark that is not closed"},
      {"a\n\"x\"y,z\n", 1, "row 1 has text after a closing quotation mark"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(ReadAll(c.text, &error).size(), c.rowsBefore) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

// Runs of ASCII around the characters that are looked up: each byte lands
// where it belongs, and a malformed sequence anywhere refuses the text.
TEST(Utf8ToCp437, AsciiRunsAndLookedUpCharactersKeepTheirPlaces) {
  const struct {
    std::string utf8;
    std::optional<std::string> cp437;
  } cases[] = {
      {"Superior Court 17", "Superior Court 17"},
      {"", ""},
      {"M\xC3\xBCller", "M\x81ller"},
      {"\xC3\x9C", "\x9A"},
      {"caf\xC3\xA9", "caf\x82"},
      {"\xC3\xA9t\xC3\xA9 \xC2\xA7 3", "\x82t\x82 \x15 3"},
      {"tab\there", "tab\there"},
      {"bad \xFF byte", std::nullopt},
      {"cut \xC3", std::nullopt},
      {"\xE2\x82\xAC no euro in CP437", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToCp437(c.utf8), c.cp437) << c.utf8;
}

}  // namespace
}  // namespace tq::tqtable
