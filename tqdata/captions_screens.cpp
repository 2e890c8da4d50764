// The captions database: a menu description and the 23 lines of a case
// caption on two screens of pleading paper (lines 11 to 22); lines 16 to 20
// stand on both screens and are the same fields there.
#include "tqdata/descriptions.h"

namespace tq::tqdata {

using namespace screens;

namespace {

constexpr size_t kDesc = FieldNumber(db::kCaptions, "BMENU_DESC");
constexpr size_t kLine1 = FieldNumber(db::kCaptions, "BLINE1");

// The caption paper: margin in columns 0 to 5 with line numbers on the even
// rows, the right edge in column 36.
void Paper(RecordScreen& s, int firstRow, int lastRow, int firstLine) {
  for (int row = firstRow; row <= lastRow; ++row) {
    const int line = (row - firstRow) % 2 == 0 ? firstLine + (row - firstRow) / 2 : 0;
    s.draw.push_back(Say(row, 0, MarginText(line, 3, 5) + kDV, kNW));
    s.draw.push_back(Say(row, 36, std::string(1, kSV), kNW));
  }
}

RecordScreen ScreenOne() {
  RecordScreen s;
  s.draw.push_back(Say(1, 9, "* SCREEN ONE OF TWO *"));
  Paper(s, 2, 21, 11);
  const std::vector<DrawItem> rest = {
      Box(2, 42, 6, 77, true),
      Say(2, 51, " Menu Description "),
      Box(7, 45, 21, 76, false),
      Say(7, 54, " INSTRUCTIONS "),
      Say(9, 48, "- Type menu description,"),
      Say(10, 48, "  then {Enter}."),
      Say(12, 48, "- Type the caption, using"),
      Say(13, 48, "  screens 1 and 2."),
      Say(15, 48, "- Type '?' where you want"),
      Say(16, 48, "  a pause for input."),
      Say(18, 48, "- Type underscores to"),
      Say(19, 48, "  complete the box(es)."),
  };
  s.draw.insert(s.draw.end(), rest.begin(), rest.end());
  s.fields.push_back({kDesc, 4, 45, ""});
  for (int i = 0; i < 20; ++i) s.fields.push_back({kLine1 + i, 2 + i, 6, ""});
  return s;
}

RecordScreen ScreenTwo() {
  RecordScreen s;
  s.draw = {Box(2, 13, 4, 28, false), Say(3, 17, "Screen 2")};
  Paper(s, 6, 18, 16);
  const std::vector<DrawItem> rest = {
      Box(6, 42, 10, 77, true),
      Say(6, 51, " Menu Description "),
      Box(13, 45, 18, 75, false),
      Say(15, 49, "Finish the boxes with a"),
      Say(16, 49, "line of underscores."),
  };
  s.draw.insert(s.draw.end(), rest.begin(), rest.end());
  for (int i = 0; i < 3; ++i) s.fields.push_back({kLine1 + 10 + i, 6 + i, 6, ""});
  s.fields.push_back({kDesc, 8, 45, ""});
  for (int i = 0; i < 10; ++i) s.fields.push_back({kLine1 + 13 + i, 9 + i, 6, ""});
  return s;
}

DatabaseDescription Make() {
  static_assert(FieldNumber(db::kCaptions, "BLINE23") == kLine1 + 22);
  DatabaseDescription d;
  d.layout = &db::kCaptions;
  d.procedure = "CAPTIONS";
  d.application = 3;
  d.promptRow = 23;
  d.pageMax = 2;
  d.menu = StandardMenu(" Captions Database ", 8, "0 - Finished w/ Captions");
  RecordScreen one = ScreenOne();
  // The description is asked for again, as on the courts screen, so that a
  // caption never reaches the menus without one.
  one.checks.push_back(
      {kDesc, [](RecordValues& v) { return !IsBlank(v.text[kDesc]); }, kDescriptionRequired, kWN});
  d.screens = {std::move(one), ScreenTwo()};
  d.editPromptFirst = "             {N}ext record  {P}revious record  {Del}       {PgUp}";
  d.editPromptSecond = "EDIT/VIEW : :  {E}dit         {G}o to            {PgDn}      {F}inished";
  d.editKeys = std::string("EGNPF") + char(entry::code::kDel) + char(entry::code::kPgDn) +
               char(entry::code::kPgUp);
  d.addHints = {"Press {Ctrl-W} to Exit first of two screens.",
                "Press {Ctrl-W} to Exit this record"};
  d.editHints = {"Press {Ctrl-W} to Exit first of two screens",
                 "Press {Ctrl-W} to Exit this record"};
  d.keyMissing = DescriptionBlank;
  d.keyMissingMessage = kBlankKey;
  d.duplicateMessage = kDuplicateKey;
  d.confirmation = {
      .heading = "The following type of case is marked for deletion:",
      .headingRow = 19,
      .lines = {{21,
                 "     Menu description: ", [](const RecordValues& v) { return v.text[kDesc]; }}},
      .removal = kRemoveAny,
  };
  return d;
}

}  // namespace

const DatabaseDescription& CaptionsDescription() {
  static const DatabaseDescription description = Make();
  return description;
}

}  // namespace tq::tqdata
