// What tells one database of tqdata from another: its files and key, its
// menu, its record screens (texts and frames in colour pairs, fields with
// position and picture), prompts and accepted keys, the checks after entry,
// the add tests and the lines of the deletion confirmation. The one engine in
// work_on_database.cpp runs every database from such a description.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/layouts.h"
#include "entry/entry.h"
#include "tqdata/record_values.h"

namespace tq::tqdata {

struct ProgramState;
class DatabaseWork;

// One element of a drawn screen: text at (row, column), or a frame.
struct DrawItem {
  enum class Kind { kText, kFrame } kind = Kind::kText;
  int row = 0;
  int column = 0;
  std::string text;
  uint8_t attribute = entry::colour::kWN;
  int bottom = 0;  // frames: the opposite corner
  int right = 0;
  bool doubleLine = true;
};

inline DrawItem Say(int row, int column, std::string text, uint8_t attribute = entry::colour::kWN) {
  return {DrawItem::Kind::kText, row, column, std::move(text), attribute};
}
inline DrawItem Box(int top, int left, int bottom, int right, bool doubleLine,
                    uint8_t attribute = entry::colour::kWN) {
  return {DrawItem::Kind::kFrame, top, left, "", attribute, bottom, right, doubleLine};
}
// `count` copies of a character, as the screens' rules and blanks are written.
inline std::string Run(char character, int count) {
  return std::string(count, character);
}

void Draw(entry::EntryScreen& screen, const std::vector<DrawItem>& items);

// A field of the table on a record screen, entered and shown in "N/W".
struct FieldPlacement {
  size_t field = 0;
  int row = 0;
  int column = 0;
  std::string picture;
  std::optional<entry::Range> range;
};

// A test made after the entry of a screen, repeated until the field passes:
// the message on the prompt row, then the field alone is asked for again.
struct EntryCheck {
  size_t field = 0;
  // The field's text may be changed first (a type letter folded to a capital).
  std::function<bool(RecordValues&)> accepts;
  std::string message;
  uint8_t attribute = entry::colour::kWN;
};

struct RecordScreen {
  std::vector<DrawItem> draw;
  std::vector<FieldPlacement> fields;  // in the order of entry
  std::vector<EntryCheck> checks;
};

struct DatabaseMenu {
  std::vector<DrawItem> draw;
  std::string keys;  // digits first, then the letters that stand for them
  int echoRow = 0;
  int echoColumn = 0;
};

struct ConfirmationLine {
  int row = 0;
  std::string label;
  // The text after the label, from the record.
  std::function<std::string(const RecordValues&)> value;
};

struct Confirmation {
  std::string heading;
  int headingRow = 19;
  std::string headingAfterBrowse;  // when it differs after edit or browse
  std::vector<ConfirmationLine> lines;
  std::string removal;
};

struct DatabaseDescription {
  const db::TableLayout* layout = nullptr;
  std::string procedure;  // "COURTS": names the database in messages of the engine
  int application = 0;
  int promptRow = 23;
  int pageMax = 1;
  std::optional<DatabaseMenu> menu;  // none: the attorney database
  std::vector<RecordScreen> screens;
  // Which of `screens` shows page `pageno` (1 or 2) of the record; by default
  // screen pageno - 1.
  std::function<size_t(const RecordValues&, int pageno)> screenOf;

  // The two-line edit/view prompt and the keys it accepts (codes as the
  // program's key codes: Del 7, PgDn 3, PgUp 18).
  std::string editPromptFirst;
  std::string editPromptSecond;
  std::string editKeys;
  int editPromptColumn = 2;
  // Exit hints during entry, by screen (index 0: screen 1).
  std::vector<std::string> addHints;
  std::vector<std::string> editHints;

  // New records: their starting values.
  std::function<void(RecordValues&)> startNewRecord;
  // The add tests: the key counts as missing, the messages.
  std::function<bool(const RecordValues&)> keyMissing;
  std::string keyMissingMessage;
  std::string duplicateMessage;
  int preparingRow = 20;

  Confirmation confirmation;

  // Keys of the edit/view loop beyond the shared ones (the forms' R and L).
  std::function<void(DatabaseWork&, int key)> extraEditKey;
  // Menu choices beyond add and edit (the forms' browse): by digit.
  std::function<void(DatabaseWork&, int digit)> extraMenuChoice;
};

}  // namespace tq::tqdata
