// The screens of tqdata against golden 80 x 25 grids, and the colours of the
// cells whose colour pair is fixed.
#include <gtest/gtest.h>

#include "tqdata_harness.h"

namespace tq::tqdata::testing {
namespace {

constexpr uint8_t kWN = 0x07;
constexpr uint8_t kNW = 0x70;

RecordValues Court(const std::string& description, const std::string& line1 = "SUPERIOR COURT") {
  return Values(db::kCourts, {description, line1});
}

struct GoldenCase {
  std::string name;
  std::string keys;  // the whole session, ending at the main menu's 0
  size_t read;       // the key read at which the screen is compared
  bool withRecords;
};

class GoldenScreens : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenScreens, MatchTheGrid) {
  const GoldenCase& c = GetParam();
  Office office;
  office.CreateAllTables();
  if (c.withRecords) {
    office.CreateTable(db::kCourts, {Court("Superior Court, Los Angeles"), Court("Municipal")});
    RecordValues caption = Values(db::kCaptions, {"Plaintiff v. Defendant"});
    caption.text[1] = "JOHN DOE,";
    caption.text[1].resize(30, ' ');
    caption.text[11] = "Line 16 of the caption";
    caption.text[11].resize(30, ' ');
    office.CreateTable(db::kCaptions, {caption});
    office.CreateTable(db::kAttorney,
                       {Values(db::kAttorney, {"JANE SMITH, ESQ.", "100 MAIN STREET"})});
  }
  office.Run(c.keys);
  ExpectGolden(office.AtRead(c.read), c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Tqdata, GoldenScreens,
    ::testing::Values(GoldenCase{"main_menu", "0", 0, false},
                      GoldenCase{"courts_menu", "200", 1, false},
                      GoldenCase{"captions_menu", "300", 1, false},
                      GoldenCase{"attorney_edit", "1F0", 1, true},
                      GoldenCase{"court_edit", "22F00", 2, true},
                      GoldenCase{"court_add", "21{CtrlW}{Esc}F00", 2, false},
                      GoldenCase{"court_add_prompt", "21{CtrlW}{Esc}F00", 4, false},
                      GoldenCase{"court_description_required", "21{CtrlW}{Esc}F00", 3, false},
                      GoldenCase{"caption_screen1", "32F00", 2, true},
                      GoldenCase{"caption_screen2", "32{PgDn}F00", 3, true},
                      GoldenCase{"court_confirmation", "22{Del}FN00", 4, true},
                      GoldenCase{"court_goto", "22GTF00", 3, true}),
    [](const auto& info) { return info.param.name; });

TEST(ScreenColours, FramesAndLabelsInWhiteOnBlackFieldsAndPaperInBlackOnWhite) {
  Office office;
  office.CreateAllTables();
  office.CreateTable(db::kCourts, {Court("Superior")});
  office.CreateTable(db::kAttorney, {Values(db::kAttorney, {"JANE SMITH"})});
  office.Run("22F01F0");
  const ScreenMemory& menu = office.AtRead(0);
  EXPECT_EQ(AttributeAt(menu, 3, 20), kWN);  // main menu frame
  EXPECT_EQ(AttributeAt(menu, 7, 30), kWN);  // an item
  const ScreenMemory& court = office.AtRead(2);
  EXPECT_EQ(AttributeAt(court, 2, 25), kWN);  // description frame
  EXPECT_EQ(AttributeAt(court, 4, 27), kNW);  // the description field
  EXPECT_EQ(AttributeAt(court, 4, 56), kNW);  // ... to its last position
  EXPECT_EQ(AttributeAt(court, 4, 57), kWN);
  EXPECT_EQ(AttributeAt(court, 8, 3), kNW);    // the paper margin
  EXPECT_EQ(AttributeAt(court, 8, 10), kNW);   // a court line
  EXPECT_EQ(AttributeAt(court, 14, 15), kNW);  // the instructions, from the paper on
  EXPECT_EQ(AttributeAt(court, 22, 0), kWN);   // the prompt bar
  EXPECT_EQ(AttributeAt(court, 23, 2), kWN);   // the prompt
  const ScreenMemory& attorney = office.AtRead(5);
  for (int row = 7; row <= 21; ++row) {
    for (int column = 0; column <= 76; ++column)
      ASSERT_EQ(AttributeAt(attorney, row, column), kNW) << row << "," << column;
  }
  EXPECT_EQ(AttributeAt(attorney, 1, 0), kWN);
}

TEST(StatusLine, RecordNumberInSixDigitsAndTheMark) {
  Office office;
  office.CreateAllTables();
  std::vector<RecordValues> courts;
  for (int i = 1; i <= 7; ++i) courts.push_back(Court("Court " + std::to_string(i)));
  office.CreateTable(db::kCourts, courts);
  // Bottom is record 7; Del marks it; the confirmation keeps it.
  office.Run("22GB{Del}FN00");
  EXPECT_EQ(Row(office.AtRead(4), 0).substr(0, 14), "Record: 000007");
  EXPECT_EQ(Row(office.AtRead(4), 0).substr(50, 9), "         ");
  EXPECT_EQ(Row(office.AtRead(5), 0).substr(50, 9), "*DELETED*");
}

}  // namespace
}  // namespace tq::tqdata::testing
