// The courts database: a menu description and the five lines of a court's
// title, typed where they stand on pleading paper (lines 8 to 10).
#include "tqdata/descriptions.h"

namespace tq::tqdata {

using namespace screens;

namespace {

constexpr size_t kDesc = FieldNumber(db::kCourts, "CMENU_DESC");
constexpr size_t kLine1 = FieldNumber(db::kCourts, "C_LINE1");

RecordScreen CourtScreen() {
  RecordScreen s;
  s.draw = {
      Box(2, 25, 6, 58, true),
      Say(2, 33, " Menu description "),
      Say(5, 33, "Type the court name"),
  };
  for (int row = 8; row <= 12; ++row) {
    const int line = row % 2 == 0 ? 8 + (row - 8) / 2 : 0;
    s.draw.push_back(Say(row, 3, MarginText(line, 3, 6) + kDV, kNW));
    s.draw.push_back(Say(row, 75, std::string(1, kSV), kNW));
  }
  const std::vector<DrawItem> instructions = {
      Box(14, 15, 21, 67, true, kNW),
      Say(14, 34, " INSTRUCTIONS ", kNW),
      Say(15, 19, "-  Type your menu description", kNW),
      Say(16, 19, "-  Type the court title starting on line 8.    ", kNW),
      Say(17, 19, "-  Start from the left of each line.           ", kNW),
      Say(18, 19, "-  Do not attempt to center the text.          ", kNW),
      Say(19, 19, "-  Space the lines as they should be on paper. ", kNW),
      Say(20, 19, "-  A '?' creates a pause for user input.", kNW),
  };
  s.draw.insert(s.draw.end(), instructions.begin(), instructions.end());
  s.fields.push_back({kDesc, 4, 27, ""});
  for (int i = 0; i < 5; ++i) s.fields.push_back({kLine1 + i, 8 + i, 10, "@!"});
  s.checks.push_back(
      {kDesc, [](RecordValues& v) { return !IsBlank(v.text[kDesc]); }, kDescriptionRequired, kWN});
  return s;
}

DatabaseDescription Make() {
  DatabaseDescription d;
  d.layout = &db::kCourts;
  d.procedure = "COURTS";
  d.application = 2;
  d.promptRow = 23;
  d.pageMax = 1;
  d.menu = StandardMenu(" Courts Database ", 9, "0 - Finished w/ Courts");
  d.screens = {CourtScreen()};
  d.editPromptFirst = "             {N}ext record   {P}revious record  {F}inished";
  d.editPromptSecond = "EDIT/VIEW : :  {E}dit          {G}o to            {Del} ";
  d.editKeys = std::string("EGNPF") + char(entry::code::kDel);
  d.addHints = d.editHints = {"Press {Ctrl-W} to Exit"};
  d.keyMissing = DescriptionBlank;
  d.keyMissingMessage = kBlankKey;
  d.duplicateMessage = kDuplicateKey;
  d.confirmation = {
      .heading = "The following court record is marked for deletion:",
      .headingRow = 19,
      .lines = {{21, "MENU DESCRIPTION: ", [](const RecordValues& v) { return v.text[kDesc]; }}},
      .removal = "Removing *DELETED* records... Resorting file...",
  };
  return d;
}

}  // namespace

const DatabaseDescription& CourtsDescription() {
  static const DatabaseDescription description = Make();
  return description;
}

}  // namespace tq::tqdata
