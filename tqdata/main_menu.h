// The entry of tqdata: its main menu, from which the user enters one database
// at a time, until Quit.
#pragma once

#include "tqdata/program_state.h"

namespace tq::tqdata {

void DrawMainMenu(ProgramState& state);
// Runs the main menu until the user quits (0 or Q).
void RunMainMenu(ProgramState& state);

}  // namespace tq::tqdata
