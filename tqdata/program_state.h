// The variables that tqdata keeps for its whole run, in one object passed by
// reference: the open database's files and key, the prompt row, the last
// choice and key, the record numbers, the search condition and the screen of
// the record being shown.
#pragma once

#include <cstdint>
#include <string>

#include "entry/entry.h"
#include "table/file_env.h"

namespace tq::tqdata {

struct ProgramState {
  ProgramState(entry::EntryScreen& s, table::Env& e) : screen(s), env(e) {}

  entry::EntryScreen& screen;
  table::Env& env;

  std::string dbFILE;
  std::string dbTEMP;
  std::string dbINDEX;
  std::string dbKEY;
  // Where the tables are looked for, as a message names it:
  // "/office/c/TQUILL (C:\TQUILL\)"; empty where there is no host folder.
  std::string folderInWords;
  const std::string PromptBar = std::string(80, entry::box::kSingleHorizontal);
  int PromptRow = 23;
  int menuchoice = 0;
  int choice = 0;
  uint32_t LastRec = 0;
  uint32_t recnum = 0;
  uint32_t oldrecnum = 0;
  std::string expr;
  int application = 0;
  int pageno = 1;
  int PageMax = 1;

  uint8_t StatusAtr = entry::colour::kWN;
  uint8_t WindowAtr = entry::colour::kWN;
  uint8_t PromptAtr = entry::colour::kWN;
  uint8_t HiliteAtr = entry::colour::kNW;
};

}  // namespace tq::tqdata
