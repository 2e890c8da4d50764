// The procedures that every database screen of tqdata shares: waiting for one
// of a set of keys, the status line, one-line messages, the end-of-file
// messages, turning the screens of a two-screen record, going to a record,
// and locating records by a condition.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "table/database.h"
#include "tqdata/program_state.h"

namespace tq::tqdata {

// Waits for a key among `keychars` (letters in either case, returned as
// capitals; other codes as they are) and ignores every other key. The key is
// also left in state.choice.
int GetKey(ProgramState& state, std::string_view keychars);
// Shows an accepted key between a prompt's colons.
void EchoKey(ProgramState& state, int row, int column, int key);

// Row 0: "Record:", the number in six digits at column 8, the mark at 50.
void StatLine(ProgramState& state, uint32_t recnum, bool deleted);
void ShowMark(ProgramState& state, std::string_view mark);  // "*DELETED*", "*BLANK*  "
std::string SixDigits(uint32_t number);

// The rows a message was laid on: from `first` up to, not including, `end`.
struct MessagePlace {
  int first = 0;
  int end = 0;
};
// `message` from row `row` on in "W/N", replacing what those rows held: a
// message longer than a row is broken at a blank onto the next, so nothing of
// it is cut, and it starts higher when it would run past the last row with
// `rowsAfter` rows still to come below it.
MessagePlace SayMessage(ProgramState& state, int row, std::string_view message, int rowsAfter = 0);
// `strg` on row `row` (and below, when it is longer than the row) in "W/N".
void SayLine(ProgramState& state, int row, std::string_view strg);

enum class PastEnd { kEnd, kBeginning };
// The message after a move past either end; record `oldrecnum` current again.
void SayEOF(ProgramState& state, table::Database& db, int row, PastEnd which, uint32_t oldrecnum);

// The next or previous screen of a two-screen record; stops at the ends.
// True when the screen changed.
bool Page(int& pageno, int pagedir, int PageMax);

// The go-to prompt on `row`: Top, Bottom, Record# or Return. True when the
// current record may have changed.
bool DoGOTO(ProgramState& state, table::Database& db, int row);
// Asks for a record number (1 to LastRec) and moves there; a number outside
// that leaves the record.
bool GotoRec(ProgramState& state, table::Database& db, int row);

// Searches from the first record for one that `accepts`; shows "Locating...",
// then each find through `show` with "Continue? (y/n)" below it. Ends on the
// find the user keeps (true), or with END-OF-FILE on `oldrecnum` (false).
bool DoLOCATE(ProgramState& state, table::Database& db, int row,
              const std::function<bool(std::string_view)>& accepts, uint32_t oldrecnum,
              const std::function<void()>& show);

}  // namespace tq::tqdata
