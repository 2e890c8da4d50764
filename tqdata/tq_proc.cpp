/*
 * Gives the database screens their shared dialogue: prompts, messages, and moves to another
 * record. A prompt draws its text, waits in GetKey, which drops keys outside the given set, and
 * echoes the answer. The move functions act on the open table directly and report by their result
 * whether a record was reached, leaving it to the caller to show it. The number range of the go-to
 * prompt comes from state.LastRec, which must match the open table.
 */
#include "tqdata/tq_proc.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/console/screen_rows.h"
#include "platform/dos_text.h"

#include <cstdio>

namespace tq::tqdata {

using entry::colour::kWN;

int GetKey(ProgramState& state, std::string_view keychars) {
  for (;;) {
    int key = state.screen.ReadCode();
    if (key > 0 && key < 128) key = DosUpper(static_cast<char>(key));
    // The range is tested before the cast, since a code of 256 or more would lose its high bits
    // and could match a letter. `keychars` must hold its letters as capitals, because the key has
    // been raised already.
    if (key > 0 && key < 256 && keychars.find(static_cast<char>(key)) != std::string_view::npos) {
      state.choice = key;
      return key;
    }
  }
}

void EchoKey(ProgramState& state, int row, int column, int key) {
  // Accepted keys such as Return or Del have no printable form and leave the screen as it is.
  if (key >= 0x20 && key < 0x7F) state.screen.Say(row, column, std::string(1, char(key)), kWN);
}

std::string SixDigits(uint32_t number) {
  char buffer[16];
  // The remainder keeps the text at six columns: 1234567 shows as "234567".
  std::snprintf(buffer, sizeof buffer, "%06u", static_cast<unsigned>(number % 1000000));
  return buffer;
}

void ShowMark(ProgramState& state, std::string_view mark) {
  state.screen.Say(0, 50, mark, state.StatusAtr);
}

void StatLine(ProgramState& state, uint32_t recnum, bool deleted) {
  state.screen.Say(0, 0, "Record:", state.StatusAtr);
  state.screen.Say(0, 8, SixDigits(recnum), state.StatusAtr);
  // The nine blanks have the length of "*DELETED*" and wipe it when the next record is not
  // deleted.
  ShowMark(state, deleted ? "*DELETED*" : "         ");
}

MessagePlace SayMessage(ProgramState& state, int row, std::string_view message, int rowsAfter) {
  const std::vector<std::string> rows = MessageRows(message);
  const int count = static_cast<int>(rows.size());
  MessagePlace used;
  // With 25 screen rows, a three-row message asked for at row 23 with one row after it starts at
  // 21, since 25 - 3 - 1 is less than 23. The 0 keeps a very long message from starting above the
  // screen; its last rows are then dropped.
  used.first = std::max(0, std::min(row, kScreenRows - count - rowsAfter));
  used.end = std::min(kScreenRows, used.first + count);
  for (int r = used.first; r < used.end; ++r) {
    state.screen.ClearToEnd(r);
    state.screen.Say(r, 0, rows[static_cast<size_t>(r - used.first)], kWN);
  }
  return used;
}

void SayLine(ProgramState& state, int row, std::string_view strg) {
  SayMessage(state, row, strg);
}

void SayEOF(ProgramState& state, table::Database& db, int row, PastEnd which, uint32_t oldrecnum) {
  SayLine(state, row,
          which == PastEnd::kEnd ? "END-OF-FILE encountered" : "BEGINNING-OF-FILE encountered");
  // An `oldrecnum` of 0 means there is no record to go back to.
  if (db.RecNo() != oldrecnum && oldrecnum != 0) db.Goto(oldrecnum);
}

// `pageno` is written only after the test, so a refused turn leaves it as it was.
bool Page(int& pageno, int pagedir, int PageMax) {
  const int wanted = pageno + pagedir;
  if (wanted < 1 || wanted > PageMax) return false;
  pageno = wanted;
  return true;
}

bool DoGOTO(ProgramState& state, table::Database& db, int row) {
  state.screen.ClearRows(row, row + 1);
  state.screen.Say(row, 0, "GOTO:  {T}op  {B}ottom  {R}ecord#  {Return} ", kWN);
  // Return is in the set so that the user can leave without a move; it falls to the default below.
  const int key = GetKey(state, "TBR\r");
  EchoKey(state, row, 44, key);
  switch (key) {
    case 'T':
      return db.Top();
    case 'B':
      return db.Bottom();
    case 'R':
      return GotoRec(state, db, row);
    default:
      return false;
  }
}

bool GotoRec(ProgramState& state, table::Database& db, int row) {
  state.screen.ClearRows(row, row + 1);
  state.screen.Say(row, 0, "Enter RECORD number", kWN);
  state.screen.Say(row + 1, 17, "{ 1 to ", kWN);
  state.screen.Say(row + 1, 24, SixDigits(state.LastRec) + " } + {Return}", kWN);
  double number = 0;
  std::vector<entry::Get> gets{
      {.row = row, .column = 20, .picture = "@Z 9999999", .number = &number}};
  if (state.screen.Read(gets).escaped()) return false;
  // Tested as a double, before the conversion, so the cast cannot overflow. An empty entry leaves
  // 0 and is refused, and a table with LastRec 0 refuses every number.
  if (number < 1 || number > state.LastRec) return false;
  return db.Goto(static_cast<uint32_t>(number));
}

// The answers N and Return both keep the find. After a Y with no further match the table goes back
// to `oldrecnum`, not to the last find.
bool DoLOCATE(ProgramState& state, table::Database& db, int row,
              const std::function<bool(std::string_view)>& accepts, uint32_t oldrecnum,
              const std::function<void()>& show) {
  SayLine(state, row, "Locating...");
  state.screen.ClearToEnd(row + 1);
  state.screen.console().Present();  // a long search shows it before the first find
  bool fromTop = true;
  for (;;) {
    if (!db.Locate(accepts, fromTop)) {
      SayEOF(state, db, row, PastEnd::kEnd, oldrecnum);
      state.screen.ClearToEnd(row + 1);
      return false;
    }
    // From here on the search continues after the current find; starting from the top again would
    // show the same record each time.
    fromTop = false;
    show();  // DoCONT: the find, then the question below it
    state.screen.ClearRows(row, row + 1);
    state.screen.Say(row + 1, 0, "Continue? (y/n)", kWN);
    const int key = GetKey(state, "YN\r");
    EchoKey(state, row + 1, 15, key);
    if (key != 'Y') return true;
    SayLine(state, row, "Locating...");
  }
}

}  // namespace tq::tqdata
