/*
 * Runs the top level of the program as a loop: draw the menu, wait for a key, turn it into a digit
 * from 0 to 5, and work on the database of that number until the user leaves it. The menu is drawn
 * afresh at every pass because the database screens use the same screen. The key table, the menu
 * lines and the switch must agree on the numbering.
 */
#include "tqdata/main_menu.h"

#include "tqdata/descriptions.h"
#include "tqdata/tq_proc.h"
#include "tqdata/work_on_database.h"

namespace tq::tqdata {

namespace {

constexpr std::string_view kMainMenuKeys = "012345QNCTFS";

const DatabaseDescription* DescriptionOf(int digit) {
  switch (digit) {
    case 1:
      return &AttorneyDescription();
    case 2:
      return &CourtsDescription();
    case 3:
      return &CaptionsDescription();
    case 4:
      return &FormsDescription();
    case 5:
      return &SignaturesDescription();
    default:
      return nullptr;
  }
}

}  // namespace

void DrawMainMenu(ProgramState& state) {
  entry::EntryScreen& s = state.screen;
  s.ClearScreen();
  s.Frame(3, 20, 17, 56, true, entry::colour::kWN);
  s.Say(3, 33, " Enter Data ", entry::colour::kWN);
  s.Say(17, 30, Run(' ', 19), entry::colour::kWN);
  s.Say(17, 32, "YOUR CHOICE : :", entry::colour::kWN);
  s.Say(5, 30, "0 - Quit to main menu", entry::colour::kWN);
  s.Say(7, 30, "1 - Name/Address ", entry::colour::kWN);
  s.Say(9, 30, "2 - Courts", entry::colour::kWN);
  s.Say(11, 30, "3 - Titles/Captions", entry::colour::kWN);
  s.Say(13, 30, "4 - Forms", entry::colour::kWN);
  s.Say(15, 30, "5 - Signatures", entry::colour::kWN);
  s.PlaceCursor(17, 45);
}

void RunMainMenu(ProgramState& state) {
  // The fixed settings of the start.
  state.PromptRow = 23;
  for (;;) {
    DrawMainMenu(state);
    const int key = GetKey(state, kMainMenuKeys);
    // GetKey returns a key of the table, so find succeeds. The letters stand six places after
    // their digits: C is at 8, and 8 % 6 gives 2, Courts.
    const int digit = static_cast<int>(kMainMenuKeys.find(static_cast<char>(key)) % 6);
    state.menuchoice = digit;
    EchoKey(state, 17, 45, '0' + digit);
    if (digit == 0) return;
    // Not null here: 0 has returned above, and 1 to 5 each have a description.
    const DatabaseDescription* description = DescriptionOf(digit);
    DatabaseWork work(state, *description);
    work.Run();
  }
}

}  // namespace tq::tqdata
