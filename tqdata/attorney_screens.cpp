// The attorney database: one record, the heading of a pleading's first page,
// typed on a picture of pleading paper.
#include "tqdata/descriptions.h"

namespace tq::tqdata {

using namespace screens;

namespace {

RecordScreen AttorneyScreen() {
  RecordScreen s;
  s.draw = {
      Box(1, 0, 5, 76, true),
      Say(2, 6, "Type your first page down to 'Attorney(s) for ?'.  A '?' causes "),
      Say(3, 6, "WordPerfect to pause for input.  The last character must be a '?'."),
      Say(4, 6, "This is where you will type the names of your clients."),
  };
  const std::string edge = std::string(1, kSV) + "  ";
  // Eight spaces, the rule and 65 spaces bring the edge to column 74, where the rows below draw it
  // by itself.
  for (int row = 7; row <= 8; ++row)
    s.draw.push_back(Say(row, 0, Run(' ', 8) + kDV + Run(' ', 65) + edge, kNW));
  for (int row = 9; row <= 21; ++row) {
    // Odd rows carry the paper's line numbers: row 9 gives 1, row 11 gives 2, row 21 gives 7. Even
    // rows pass 0.
    const int line = row % 2 == 1 ? (row - 7) / 2 : 0;
    s.draw.push_back(Say(row, 0, MarginText(line, 5, 8) + kDV, kNW));
    s.draw.push_back(Say(row, 74, edge, kNW));
  }
  // Field i stands on row 9 + i, so fields 0 to 12 fill rows 9 to 21.
  for (int i = 0; i < 13; ++i) s.fields.push_back({static_cast<size_t>(i), 9 + i, 9, ""});
  return s;
}

DatabaseDescription Make() {
  // AttorneyScreen uses bare field numbers 0 to 12; a layout that moves either end stops the build
  // here.
  static_assert(FieldNumber(db::kAttorney, "ALINE1") == 0 &&
                FieldNumber(db::kAttorney, "ALINE13") == 12);
  DatabaseDescription d;
  d.layout = &db::kAttorney;
  d.procedure = "ATTORNEY";
  d.application = 1;
  d.promptRow = 23;
  d.pageMax = 1;
  d.screens = {AttorneyScreen()};
  d.editPromptFirst = "             {F}inished";
  d.editPromptSecond = "EDIT/VIEW : :  {E}dit ";
  d.editKeys = std::string("EF") + char(entry::code::kDel);
  d.addHints = d.editHints = {"Press {Ctrl-W} to Exit"};
  // No field is required as a key, so even a blank record passes.
  d.keyMissing = [](const RecordValues&) { return false; };
  return d;
}

}  // namespace

const DatabaseDescription& AttorneyDescription() {
  // Built once, on the first call; the reference stays good for later callers.
  static const DatabaseDescription description = Make();
  return description;
}

}  // namespace tq::tqdata
