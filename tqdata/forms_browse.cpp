// The forms browse: a list in form-number order with two panes, moved by the
// arrows and pages, narrowed by an isolate condition.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "table/condition.h"
#include "tqdata/forms_procedures.h"
#include "tqdata/tq_proc.h"

namespace tq::tqdata {

using entry::colour::kNW;
using entry::colour::kWN;
namespace code = entry::code;

namespace {

using namespace forms_field;

constexpr int kHeadingRow = 1;
constexpr int rowTOP = 2;
constexpr int rowBOTTOM = 20;
constexpr int skipRECS = rowBOTTOM - rowTOP + 1;
constexpr int rowPROMPT = 22;
constexpr int kMessageRow = 24;
constexpr int panMAX = 2;

constexpr std::string_view kHelpLines[] = {
    "You may not be familiar with the {I}solate option.",
    "This is used to view only records which meet certain",
    "criteria which you set.  Let's assume you want to",
    "view only records which have the word \"deposition\"",
    "in either the menu descriptions or comments.  This",
    "would be a good use of the {I}solate option.",
    "If you choose {I}solate, you are taken to a screen",
    "which asks you for the criteria of the records you",
    "want to view.",
    "If you later wanted to view all records, you could",
    "do so by reselecting the {I}solate option and asking",
    "to see all records with a form number greater than 0.",
    "This would, of course, be all records.",
};

class Browse {
 public:
  explicit Browse(DatabaseWork& work) : work_(work), state_(work.state()), db_(work.db()) {}

  void Run();

 private:
  bool Accepts(std::string_view record) const { return !condition_ || condition_->Matches(record); }
  // The next or previous listed record from the current one; the position is
  // kept when there is none.
  bool Step(bool forward);
  bool FirstListed();
  bool LastListed();
  // Fills the page from the current record down.
  void FillFromCurrent();
  void FOR_DISP();
  void DrawRow(int index);
  void DrawPrompt();
  void Scroll(bool up);
  void Help();
  void Isolate();
  void Message(std::string_view text) { SayLine(state_, kMessageRow, text); }

  DatabaseWork& work_;
  ProgramState& state_;
  table::Database& db_;
  std::optional<table::Condition> condition_;
  std::vector<uint32_t> rows_;  // record numbers on the list rows
  // The records on the list rows, as read when they were listed: a row is
  // drawn again (the highlight moved, the list scrolled, the pane changed)
  // without reading its record again. Owned by this browse; read anew with
  // every page and after an edit, so another program's change shows at the
  // next page, not on a row merely redrawn.
  std::vector<std::string> records_;
  int row_ = 0;  // index of the highlighted row
  int pancol_ = 1;
};

bool Browse::Step(bool forward) {
  // Forward is the engine's Locate, which goes on in blocks over a long way.
  if (forward) return db_.Locate([this](std::string_view r) { return Accepts(r); }, false);
  const uint32_t at = db_.RecNo();
  while (db_.Previous()) {
    if (Accepts(db_.Record())) return true;
  }
  if (db_.RecNo() != at) db_.Goto(at);
  return false;
}

bool Browse::FirstListed() {
  if (!db_.Top()) return false;
  return Accepts(db_.Record()) || Step(true);
}

bool Browse::LastListed() {
  if (!db_.Bottom()) return false;
  return Accepts(db_.Record()) || Step(false);
}

void Browse::FillFromCurrent() {
  rows_.clear();
  records_.clear();
  if (db_.RecNo() == 0 || !Accepts(db_.Record())) return;
  const uint32_t first = db_.RecNo();
  rows_.push_back(first);
  records_.push_back(db_.Record());
  while (static_cast<int>(rows_.size()) < skipRECS && Step(true)) {
    rows_.push_back(db_.RecNo());
    records_.push_back(db_.Record());
  }
  db_.Goto(first);
}

void Browse::DrawRow(int index) {
  const int screenRow = rowTOP + index;
  state_.screen.ClearToEnd(screenRow);
  if (index >= static_cast<int>(rows_.size())) return;
  const RecordValues v = DecodeRecord(db::kForms, records_[index]);
  std::string line(80, ' ');
  line.replace(0, 6, SixDigits(rows_[index]));
  if (v.deleted) line[7] = '*';
  if (pancol_ == 1) {
    line.replace(9, 30, v.text[kDesc]);
    line.replace(40, 12, v.text[kFile]);
    char number[16];
    std::snprintf(number, sizeof number, "%6.3f", v.number[kNum]);
    line.replace(53, 6, number);
    line[65] = v.text[kSig][0];
  } else {
    line.replace(9, 65, v.text[kFull]);
  }
  state_.screen.Say(screenRow, 0, line, index == row_ ? kNW : kWN);
}

void Browse::FOR_DISP() {
  state_.screen.ClearRows(kHeadingRow, rowBOTTOM);
  state_.screen.Say(
      kHeadingRow, 0,
      std::string("Record#  ") +
          (pancol_ == 1 ? "FORM MENU DESCRIPTION -------- FILE NAME -- FORM NO.-TYPE SIG"
                        : "COMMENTS --------------------------------------------------------"),
      kWN);
  for (int i = 0; i < skipRECS; ++i) DrawRow(i);
  if (!rows_.empty()) db_.Goto(rows_[row_]);
}

void Browse::DrawPrompt() {
  state_.screen.Say(rowPROMPT - 1, 0, state_.PromptBar, kWN);
  state_.screen.ClearRows(rowPROMPT, rowPROMPT + 1);
  state_.screen.Say(rowPROMPT, 0,
                    work_.AsViewed("BROWSE:     {E}dit     {I}solate     {H}elp    {F}inished"),
                    kWN);
  state_.screen.Say(rowPROMPT + 1, 0, "            {Left}   {Right}    {PgDn}    {PgUp}   {G}o to",
                    kWN);
  state_.screen.PlaceCursor(rowPROMPT, 7);
}

// Moves the list rows by one line, as the video BIOS scrolls a window; the
// freed row is drawn by the caller.
void Browse::Scroll(bool up) {
  ScreenMemory& m = state_.screen.memory();
  if (up) {
    for (int r = rowTOP; r < rowBOTTOM; ++r)
      for (int c = 0; c < kScreenColumns; ++c) m.At(c, r) = m.At(c, r + 1);
  } else {
    for (int r = rowBOTTOM; r > rowTOP; --r)
      for (int c = 0; c < kScreenColumns; ++c) m.At(c, r) = m.At(c, r - 1);
  }
}

void Browse::Help() {
  const ScreenMemory saved = state_.screen.memory();
  // One column wider than (3, 13) to (20, 66): the longest line is 53
  // characters, one more than that window holds inside its frame.
  state_.screen.Frame(3, 13, 20, 67, true, kNW);
  for (int row = 4; row <= 19; ++row) state_.screen.Repeat(row, 14, ' ', 53, kNW);
  for (int i = 0; i < 13; ++i) state_.screen.Say(5 + i, 14, kHelpLines[i], kNW);
  state_.screen.ReadCode();
  state_.screen.memory() = saved;
}

void Browse::Isolate() {
  const uint32_t at = db_.RecNo();
  const std::string expr = FOR_EXPR(work_);
  state_.screen.ClearScreen();
  db_.Goto(at);
  if (expr.empty()) return;
  table::Result<table::Condition> parsed = table::ParseCondition(expr, db_.structure());
  if (!parsed) {
    Message(parsed.error());
    return;
  }
  std::optional<table::Condition> previous = std::move(condition_);
  condition_ = std::move(*parsed);
  if (!FirstListed()) {
    condition_ = std::move(previous);
    db_.Goto(at);
    Message("No matching records.");
    return;
  }
  FillFromCurrent();
  row_ = 0;
}

void Browse::Run() {
  const std::string keys = std::string(work_.viewOnly() ? "HIFG" : "HIEFG") + char(code::kHome) +
                           char(code::kEnd) + char(code::kUp) + char(code::kDown) +
                           char(code::kLeft) + char(code::kRight) + char(code::kPgDn) +
                           char(code::kPgUp);
  state_.screen.ClearScreen();
  FirstListed();
  FillFromCurrent();
  row_ = 0;
  bool pagePaint = true;
  for (;;) {
    if (pagePaint) {
      FOR_DISP();
      pagePaint = false;
    }
    DrawPrompt();
    const int key = GetKey(state_, keys);
    state_.screen.ClearToEnd(kMessageRow);
    const int last = static_cast<int>(rows_.size()) - 1;
    switch (key) {
      case code::kDown:
        if (rows_.empty()) break;
        if (row_ < last) {
          ++row_;
          DrawRow(row_ - 1);
          DrawRow(row_);
          db_.Goto(rows_[row_]);
        } else {
          db_.Goto(rows_[row_]);
          if (!Step(true)) break;
          const uint32_t next = db_.RecNo();
          Scroll(true);
          rows_.erase(rows_.begin());
          records_.erase(records_.begin());
          rows_.push_back(next);
          records_.push_back(db_.Record());
          if (static_cast<int>(rows_.size()) < skipRECS) {
            // A short page: the list grows instead of scrolling.
            FillFromCurrent();
            pagePaint = true;
            break;
          }
          DrawRow(row_ - 1);
          DrawRow(row_);
        }
        break;
      case code::kUp:
        if (rows_.empty()) break;
        if (row_ > 0) {
          --row_;
          DrawRow(row_ + 1);
          DrawRow(row_);
          db_.Goto(rows_[row_]);
        } else {
          db_.Goto(rows_[0]);
          if (!Step(false)) break;
          const uint32_t previous = db_.RecNo();
          Scroll(false);
          rows_.insert(rows_.begin(), previous);
          records_.insert(records_.begin(), db_.Record());
          if (static_cast<int>(rows_.size()) > skipRECS) {
            rows_.pop_back();
            records_.pop_back();
          }
          DrawRow(0);
          DrawRow(1);
        }
        break;
      case code::kPgDn:
        if (rows_.empty()) break;
        db_.Goto(rows_.back());
        if (Step(true)) {
          FillFromCurrent();
          row_ = 0;
          pagePaint = true;
        }
        break;
      case code::kPgUp: {
        if (rows_.empty()) break;
        db_.Goto(rows_.front());
        int moved = 0;
        while (moved < skipRECS && Step(false)) ++moved;
        if (moved > 0) {
          FillFromCurrent();
          row_ = 0;
          pagePaint = true;
        }
        break;
      }
      case code::kHome:
        if (FirstListed()) {
          FillFromCurrent();
          row_ = 0;
          pagePaint = true;
        }
        break;
      case code::kEnd:
        if (LastListed()) {
          // The last page as it is read backwards, not walked again forwards.
          rows_.assign(1, db_.RecNo());
          records_.assign(1, db_.Record());
          while (static_cast<int>(rows_.size()) < skipRECS && Step(false)) {
            rows_.push_back(db_.RecNo());
            records_.push_back(db_.Record());
          }
          std::reverse(rows_.begin(), rows_.end());
          std::reverse(records_.begin(), records_.end());
          row_ = static_cast<int>(rows_.size()) - 1;
          pagePaint = true;
        }
        break;
      case code::kLeft:
      case code::kRight: {
        const int wanted = pancol_ + (key == code::kRight ? 1 : -1);
        if (wanted >= 1 && wanted <= panMAX) {
          pancol_ = wanted;
          pagePaint = true;
        }
        break;
      }
      case 'E':
        if (rows_.empty()) break;
        db_.Goto(rows_[row_]);
        work_.EditView(false);
        state_.screen.ClearScreen();
        // From the first row's record again; one that the edit took out of
        // the isolated records gives way to the next listed one.
        db_.Goto(rows_[0]);
        if (!Accepts(db_.Record()) && !Step(true)) LastListed();
        FillFromCurrent();
        row_ = std::max(0, std::min(row_, static_cast<int>(rows_.size()) - 1));
        pagePaint = true;
        break;
      case 'G':
        if (DoGOTO(state_, db_, rowPROMPT)) {
          FillFromCurrent();
          if (rows_.empty()) {  // a record the condition leaves out
            Message("That record is not among the isolated records.");
            FirstListed();
            FillFromCurrent();
          }
          row_ = 0;
        }
        pagePaint = true;
        break;
      case 'I':
        Isolate();
        pagePaint = true;
        break;
      case 'H':
        Help();
        break;
      case 'F':
        return;
      default:
        break;
    }
    state_.recnum = db_.RecNo();
  }
}

}  // namespace

void FOR_BROW(DatabaseWork& work) {
  Browse browse(work);
  browse.Run();
}

}  // namespace tq::tqdata
