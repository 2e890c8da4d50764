// A whole tqdata session in memory: tables in a MemoryEnv, keys from a
// script on the in-memory console, and the screen as it stood at every key
// read, for comparison with the golden 80 x 25 grids in screens/.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "database/layouts.h"
#include "database/table_structure.h"
#include "entry/entry.h"
#include "platform/console/memory_console.h"
#include "platform/cp437.h"
#include "table/database.h"
#include "table/dbf_format.h"
#include "table/file_env.h"
#include "tests/support/golden_screen.h"
#include "tests/support/table_envs.h"
#include "tqdata/main_menu.h"
#include "tqdata/program_state.h"
#include "tqdata/record_values.h"

namespace tq::tqdata::testing {

// Keys written as text: plain characters, and names in braces for the others
// ("{Enter}", "{PgDn}", "{CtrlW}", "{Del}", "{Esc}", "{Up}", "{Down}",
// "{Home}", "{End}", "{Left}", "{Right}", "{Ins}", "{BS}", "{^C}" for a raw
// control byte, "{^Y}" ...).
inline std::vector<KeyRecord> Script(std::string_view text) {
  std::vector<KeyRecord> keys;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '{' || i + 1 == text.size()) {
      keys.push_back(MemoryConsole::Key(static_cast<uint8_t>(text[i])));
      continue;
    }
    const size_t end = text.find('}', i);
    const std::string name(text.substr(i + 1, end - i - 1));
    i = end;
    uint16_t code = 0;
    if (name.size() == 2 && name[0] == '^')
      code = static_cast<uint16_t>(name[1] & 0x1F);
    else if (name == "Enter")
      code = key::kEnter;
    else if (name == "Esc")
      code = key::kEsc;
    else if (name == "BS")
      code = key::kBackspace;
    else if (name == "PgDn")
      code = key::kPgDn;
    else if (name == "PgUp")
      code = key::kPgUp;
    else if (name == "Del")
      code = key::kDel;
    else if (name == "Up")
      code = key::kUp;
    else if (name == "Down")
      code = key::kDown;
    else if (name == "Left")
      code = key::kLeft;
    else if (name == "Right")
      code = key::kRight;
    else if (name == "Home")
      code = key::kHome;
    else if (name == "End")
      code = key::kEnd;
    else if (name == "Ins")
      code = 0x152;
    else if (name == "CtrlW")
      code = 23;
    else if (name == "{")
      code = '{';
    else
      ADD_FAILURE() << "unknown key name " << name;
    keys.push_back(MemoryConsole::Key(code));
  }
  return keys;
}

// Compares the screen with the golden grid screens/<name>.txt.
inline void ExpectGolden(const ScreenMemory& screen, const std::string& name) {
  test::ExpectGolden(screen, TQ_GOLDEN_DIR, name);
}

// The text of one row, 80 characters.
inline std::string Row(const ScreenMemory& screen, int row) {
  std::string text;
  for (int column = 0; column < kScreenColumns; ++column)
    text.push_back(static_cast<char>(screen.At(column, row).character));
  return text;
}

inline uint8_t AttributeAt(const ScreenMemory& screen, int row, int column) {
  return screen.At(column, row).attribute;
}

class Office {
 public:
  Office() : Office(nullptr) {}
  // A session over `tables` (on the host, say) in place of the memory.
  explicit Office(table::Env* tables)
      : screen_(console_), state_(screen_, tables ? *tables : env_) {
    console_.OnKeyRead([this](const MemoryConsole& c) { reads_.push_back(c.Screen()); });
  }
  // The session's files go through fault injection over env(): its
  // `failAt`-th change fails (none with 0, which only counts and logs them).
  explicit Office(uint64_t failAt)
      : faults_(std::make_unique<table::FaultEnv>(env_, failAt, false)),
        screen_(console_),
        state_(screen_, *faults_) {
    console_.OnKeyRead([this](const MemoryConsole& c) { reads_.push_back(c.Screen()); });
  }

  table::MemoryEnv& env() { return env_; }
  table::FaultEnv& faults() { return *faults_; }
  MemoryConsole& console() { return console_; }
  ProgramState& state() { return state_; }

  // An empty table of the layout (its index is made on first open).
  void CreateTable(const db::TableLayout& layout, const std::vector<RecordValues>& records = {}) {
    std::string bytes = table::EncodeHeader(db::StructureOf(layout),
                                            static_cast<uint32_t>(records.size()), env_.Today());
    for (const RecordValues& r : records) bytes += EncodeRecord(layout, r);
    bytes.push_back('\x1A');
    env_.SetFile(layout.fileName, bytes);
  }
  void CreateAllTables() {
    for (const db::TableLayout* layout : db::kAllTables) CreateTable(*layout);
  }

  // Runs the main menu on the keys; the script must end it (with "0").
  void Run(std::string_view keys) {
    console_.AddKeys(Script(keys));
    RunMainMenu(state_);
    EXPECT_EQ(console_.KeysLeft(), 0u) << "keys left over";
  }

  // The screen when the n-th key (from 0) was read.
  const ScreenMemory& AtRead(size_t n) const { return reads_.at(n); }
  const std::vector<ScreenMemory>& Reads() const { return reads_; }
  const ScreenMemory& Now() const { return console_.Screen(); }

  // The records of a table, in physical order, as the front end reads them.
  // (Of the table `name` with that layout, when given: its temporary file.)
  std::vector<RecordValues> Records(const db::TableLayout& layout, std::string_view name = {}) {
    std::vector<RecordValues> out;
    table::Result<table::Table> t =
        table::Table::Open(env_, name.empty() ? layout.fileName : name, false);
    if (!t) {
      ADD_FAILURE() << t.error();
      return out;
    }
    for (uint32_t i = 1; i <= t->RecordCount(); ++i) {
      std::string record;
      t->ReadRecord(i, record);
      out.push_back(DecodeRecord(layout, record));
    }
    return out;
  }

 private:
  table::MemoryEnv env_;
  std::unique_ptr<table::FaultEnv> faults_;
  MemoryConsole console_;
  entry::EntryScreen screen_;
  ProgramState state_;
  std::vector<ScreenMemory> reads_;
};

// A record of the layout with the given character fields, in field order
// (numbers from their text).
inline RecordValues Values(const db::TableLayout& layout, const std::vector<std::string>& fields,
                           bool deleted = false) {
  RecordValues v = BlankRecord(layout);
  for (size_t i = 0; i < fields.size() && i < layout.fields.size(); ++i) {
    if (layout.fields[i].type == db::FieldType::kNumeric) {
      v.number[i] = std::atof(fields[i].c_str());
    } else {
      v.text[i] = fields[i];
      v.text[i].resize(layout.fields[i].width, ' ');
    }
  }
  v.deleted = deleted;
  return v;
}

// True when the text stood on one of the screens shown at a key read.
inline bool Shown(const Office& office, std::string_view text) {
  for (const ScreenMemory& s : office.Reads())
    for (int row = 0; row < kScreenRows; ++row)
      if (Row(s, row).find(text) != std::string::npos) return true;
  return false;
}

// The last screen, at a key read, that holds `text` on `row`.
inline const ScreenMemory* LastWith(const Office& office, int row, std::string_view text) {
  const ScreenMemory* found = nullptr;
  for (const ScreenMemory& s : office.Reads())
    if (Row(s, row).find(text) != std::string::npos) found = &s;
  return found;
}

inline std::string Trim(std::string_view text) {
  return std::string(TrimmedRight(text));
}

}  // namespace tq::tqdata::testing
