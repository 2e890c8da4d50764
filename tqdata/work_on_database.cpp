#include "tqdata/work_on_database.h"

#include <algorithm>
#include <cerrno>

#include "tqdata/tq_proc.h"

namespace tq::tqdata {

using entry::colour::kWN;

namespace {

// The digit that a menu key stands for: the keys are the digits, then the
// letters for them in the same order.
int MenuDigit(std::string_view keys, int key) {
  const size_t digits =
      std::count_if(keys.begin(), keys.end(), [](char c) { return c >= '0' && c <= '9'; });
  const size_t at = keys.find(static_cast<char>(key));
  if (at == std::string_view::npos) return -1;
  return static_cast<int>(at < digits ? at : at - digits);
}

}  // namespace

void DatabaseWork::Run() {
  if (!Open()) return;
  if (!d_.menu) {  // the attorney database: straight to its one record
    EditView(true);
    return;
  }
  RunMenu();
}

bool DatabaseWork::Open() {
  const db::TableLayout& layout = *d_.layout;
  state_.application = d_.application;
  state_.PromptRow = d_.promptRow;
  state_.PageMax = d_.pageMax;
  state_.dbFILE = std::string(layout.fileName);
  state_.dbTEMP = std::string(layout.tempFileName);
  state_.dbINDEX = std::string(layout.indexFileName);
  state_.dbKEY = std::string(layout.keyExpression);
  if (!state_.env.Exists(state_.dbFILE)) {
    // Not there as a file: the table engine's words say why (not found, or
    // a directory in its place), as tqtable says it.
    const table::Result<table::Table> probe = table::Table::Open(state_.env, state_.dbFILE, false);
    const std::string missing = state_.dbFILE + " not found";
    std::string why = probe ? missing : probe.error();
    if (why == missing && !state_.folderInWords.empty()) why += " in " + state_.folderInWords;
    ShowFailure(why);
    return false;
  }
  std::optional<table::IndexDef> index;
  if (!state_.dbINDEX.empty()) index = table::IndexDef{state_.dbINDEX, state_.dbKEY};
  const int row = state_.PromptRow;
  auto say = [&](const std::string& message) {
    SayLine(state_, row, message);
    state_.screen.console().Present();
  };
  viewOnly_ = false;
  table::Result<table::Database> opened =
      table::Database::Open(state_.env, state_.dbFILE, index, true, say);
  // EBUSY, not any busy kind: another writer holds it (readers that kept
  // it past the wait are told as any other failure).
  if (!opened && opened.status().hostErrno() == EBUSY) {
    // A second person can still look, while the first changes it.
    const MessagePlace used = SayMessage(
        state_, row,
        state_.dbFILE + " is being changed in another program. View it without changes? (y/n)");
    const int key = GetKey(state_, "YN");
    state_.screen.ClearRows(used.first, used.end);
    if (key != 'Y') return false;
    opened = table::Database::Open(state_.env, state_.dbFILE, index, false, say);
    viewOnly_ = true;
  }
  if (!opened) {
    ShowFailure(opened.error());
    return false;
  }
  db_.emplace(std::move(*opened));
  state_.LastRec = db_->RecordCount();
  if (d_.menu && !viewOnly_) OfferRecordsToAdd();
  return true;
}

std::string DatabaseWork::AsViewed(std::string line) const {
  if (!viewOnly_) return line;
  for (std::string_view offer : {"{E}dit", "{Del}"}) {
    for (size_t at = line.find(offer); at != std::string::npos; at = line.find(offer, at))
      line.replace(at, offer.size(), std::string(offer.size(), ' '));
  }
  if (const size_t at = line.find("EDIT/VIEW"); at != std::string::npos)
    line.replace(at, 9, "VIEW ONLY");
  return line;
}

bool DatabaseWork::OfferRecordsToAdd() {
  table::Result<std::vector<std::string>> kept = db_->RecordsToAdd(state_.dbTEMP);
  if (!kept || kept->empty()) return true;
  const int row = state_.PromptRow;
  const size_t n = kept->size();
  const MessagePlace used = SayMessage(state_, row,
                                       std::to_string(n) + (n == 1 ? " record" : " records") +
                                           " typed earlier could not be added. Add " +
                                           (n == 1 ? "it" : "them") + " now? (y/n)");
  const int key = GetKey(state_, "YN");
  state_.screen.ClearRows(used.first, used.end);
  if (key != 'Y') return false;
  AppendTyped();
  return !state_.env.Exists(state_.dbTEMP);
}

void DatabaseWork::AppendTyped() {
  const int row = state_.PromptRow;
  state_.screen.ClearRows(row, row + 1);
  SayLine(state_, row, "Appending new records from temporary file \"" + state_.dbTEMP + "\"...");
  state_.screen.console().Present();
  table::Result<uint32_t> appended = db_->AppendFrom(state_.dbTEMP);
  state_.LastRec = db_->RecordCount();
  if (appended) {
    // Its records are in the table now.
    if (Status discarded = DiscardTemporary(); !discarded)
      ShowFailure(discarded.Message() + "; its records are in " + state_.dbFILE +
                  " now and must not be added again");
    return;
  }
  // The typed records are not lost with the append: the file keeps them for
  // the next time the database is entered.
  table::Result<std::vector<std::string>> kept = db_->RecordsToAdd(state_.dbTEMP);
  const size_t n = kept ? kept->size() : 0;
  ShowFailure(appended.error() + "; the " + std::to_string(n) + (n == 1 ? " record" : " records") +
              " typed stay in " + state_.dbTEMP + " and are offered the next time");
}

Status DatabaseWork::DiscardTemporary() {
  const Status removed = state_.env.Remove(state_.dbTEMP);
  // Gone for good, so that no power cut brings it back (one that came back
  // would be found holding only records of the table, and removed with a
  // message, on the next open).
  if (removed) static_cast<void>(state_.env.SyncFolderOf(state_.dbTEMP));
  if (removed || !state_.env.Exists(state_.dbTEMP)) return {};
  if (table::PrepareTemporary(state_.env, state_.dbTEMP, db_->structure())) return {};
  return removed.Wrapped(state_.dbTEMP + " could not be removed");
}

void DatabaseWork::ShowFailure(const std::string& text) {
  const int row = state_.PromptRow;
  state_.screen.ClearRows(row, row + 1);
  // The whole message, broken onto the rows it needs, and the request below.
  const MessagePlace used = SayMessage(state_, row, text, 1);
  state_.screen.Say(used.end, 0, "Press any key to continue.", kWN);
  state_.screen.ReadCode();
  state_.screen.ClearRows(std::min(used.first, row), std::max(used.end, row + 1));
}

void DatabaseWork::RunMenu() {
  const DatabaseMenu& menu = *d_.menu;
  std::optional<std::string> pending;  // a message the redrawn menu keeps
  for (;;) {
    state_.screen.ClearScreen();
    Draw(state_.screen, menu.draw);
    if (pending) SayLine(state_, 17, *pending);
    pending.reset();
    const int key = GetKey(state_, menu.keys);
    const int digit = MenuDigit(menu.keys, key);
    state_.menuchoice = digit;
    EchoKey(state_, menu.echoRow, menu.echoColumn, '0' + digit);
    switch (digit) {
      case 0:
        return;
      case 1:
        if (viewOnly_) {
          pending = "VIEW ONLY:  another program is changing " + state_.dbFILE + ".";
          break;
        }
        AddRecords();
        ConfirmDeletions(true);
        break;
      case 2:
        if (state_.LastRec == 0) {
          pending = "EMPTY DATABASE:  Only Append and Help are available.";
          break;
        }
        EditView(true);
        ConfirmDeletions(false);
        break;
      default:
        if (state_.LastRec == 0) {
          pending = "EMPTY DATABASE:  Only Append and Help are available.";
          break;
        }
        if (d_.extraMenuChoice) d_.extraMenuChoice(*this, digit);
        ConfirmDeletions(false);
        break;
    }
  }
}

size_t DatabaseWork::ScreenIndex(const RecordValues& values) const {
  if (d_.screenOf) return d_.screenOf(values, state_.pageno);
  return static_cast<size_t>(std::clamp(state_.pageno, 1, static_cast<int>(d_.screens.size())) - 1);
}

std::vector<entry::Get> DatabaseWork::GetsOf(const RecordScreen& screen,
                                             RecordValues& values) const {
  std::vector<entry::Get> gets;
  gets.reserve(screen.fields.size());
  for (const FieldPlacement& f : screen.fields) {
    entry::Get get{.row = f.row, .column = f.column, .picture = f.picture, .range = f.range};
    if (d_.layout->fields[f.field].type == db::FieldType::kNumeric)
      get.number = &values.number[f.field];
    else
      get.text = &values.text[f.field];
    gets.push_back(std::move(get));
  }
  return gets;
}

void DatabaseWork::DrawRecordScreen() {
  const size_t index = ScreenIndex(values_);
  state_.screen.ClearScreen();
  Draw(state_.screen, d_.screens[index].draw);
  state_.screen.Say(state_.PromptRow - 1, 0, state_.PromptBar, kWN);
  screenShown_ = index;
}

void DatabaseWork::SayRec() {
  const size_t index = ScreenIndex(values_);
  if (screenShown_ != index) DrawRecordScreen();
  state_.screen.ShowGets(GetsOf(d_.screens[index], values_));
}

void DatabaseWork::ShowStatus() {
  StatLine(state_, state_.recnum, values_.deleted);
  if (!addMark_.empty()) ShowMark(state_, addMark_);
}

void DatabaseWork::LoadAndShow() {
  DecodeRecordInto(*d_.layout, db_->Record(), values_);
  state_.recnum = db_->RecNo();
  SayRec();
  ShowStatus();
}

void DatabaseWork::ShowMessage(const std::string& text, uint8_t attribute) {
  const int row = state_.PromptRow;
  state_.screen.ClearRows(row, row + 1);
  // A message longer than the row goes on at the next row, broken at a blank.
  size_t cut = text.size();
  if (cut > 80) {
    const size_t blank = text.rfind(' ', 80);
    cut = blank == std::string::npos || blank == 0 ? 80 : blank;
  }
  state_.screen.Say(row, 0, text.substr(0, cut), attribute);
  if (cut < text.size()) {
    const size_t rest = text.find_first_not_of(' ', cut);
    if (rest != std::string::npos) state_.screen.Say(row + 1, 0, text.substr(rest, 80), attribute);
  }
  messageShown_ = true;
}

void DatabaseWork::ShowEditPrompt() {
  const int row = state_.PromptRow;
  if (!messageShown_) {
    state_.screen.ClearToEnd(row);
    state_.screen.Say(row, d_.editPromptColumn, AsViewed(d_.editPromptFirst), kWN);
  }
  messageShown_ = false;
  // The second line always stands: the key is typed between its colons.
  state_.screen.ClearToEnd(row + 1);
  state_.screen.Say(row + 1, 0, AsViewed(d_.editPromptSecond), kWN);
  state_.screen.PlaceCursor(row + 1, 11);
}

bool DatabaseWork::EnterScreen(RecordValues& values, const RecordScreen& screen) {
  std::vector<entry::Get> gets = GetsOf(screen, values);
  if (state_.screen.Read(gets).escaped()) return false;
  // After a field was asked for again every check runs again: a description
  // typed anew for one check may fail another (a "~" replaced by blanks).
  size_t next = 0;
  while (next < screen.checks.size()) {
    const EntryCheck& check = screen.checks[next];
    if (check.accepts(values)) {
      ++next;
      continue;
    }
    ShowMessage(check.message, check.attribute);
    messageShown_ = false;
    std::vector<entry::Get> one;
    for (size_t i = 0; i < screen.fields.size(); ++i) {
      if (screen.fields[i].field == check.field) one.push_back(gets[i]);
    }
    if (one.empty()) {
      ++next;
      continue;
    }
    if (state_.screen.Read(one).escaped()) return false;
    next = 0;
  }
  state_.screen.ShowGets(gets);  // a letter a check folded to a capital
  return true;
}

bool DatabaseWork::EnterRecord(const std::vector<std::string>& hints, const std::string& message) {
  const RecordValues before = values_;
  const int firstPage = state_.pageno;
  for (;;) {
    SayRec();
    ShowStatus();
    const int row = state_.PromptRow;
    state_.screen.ClearRows(row, row + 1);
    const size_t hint = std::min<size_t>(static_cast<size_t>(state_.pageno - 1), hints.size() - 1);
    if (message.empty()) {
      state_.screen.Say(row, 0, hints[hint], kWN);
    } else {  // why the record is asked for again, above the hint
      state_.screen.Say(row, 0, message.substr(0, 80), kWN);
      state_.screen.Say(row + 1, 0, hints[hint], kWN);
    }
    if (!EnterScreen(values_, d_.screens[ScreenIndex(values_)])) {
      values_ = before;  // Esc: nothing of this entry stays
      state_.pageno = firstPage;
      SayRec();
      ShowStatus();
      return false;
    }
    if (!Page(state_.pageno, 1, state_.PageMax)) return true;
  }
}

bool DatabaseWork::Duplicate(const RecordValues& values, const std::vector<RecordValues>& added,
                             size_t self, uint32_t exceptRecno) {
  const std::string record = EncodeRecord(*d_.layout, values);
  const std::string key = db_->KeyOf(record);
  for (size_t i = 0; i < added.size(); ++i) {
    if (i != self && !added[i].deleted && db_->KeyOf(EncodeRecord(*d_.layout, added[i])) == key)
      return true;
  }
  if (!db_->HasIndex()) return false;
  const uint32_t at = db_->RecNo();
  // A numeric key is sought by its value, a text key by all its characters;
  // records with the key follow one another in the index.
  std::string sought = key;
  if (db_->index()->numeric()) sought = record.substr(1, d_.layout->fields[0].width);
  bool found = false;
  for (bool more = db_->Seek(sought); more && db_->KeyOf(db_->Record()) == key;
       more = db_->Next()) {
    if (db_->RecNo() != exceptRecno) {
      found = true;
      break;
    }
  }
  if (at != 0) db_->Goto(at);
  return found;
}

std::string DatabaseWork::KeyProblem(const std::vector<RecordValues>& added, size_t self,
                                     uint32_t exceptRecno) {
  if (d_.keyMissing && d_.keyMissing(values_)) return d_.keyMissingMessage;
  if (Duplicate(values_, added, self, exceptRecno)) return d_.duplicateMessage;
  return "";
}

void DatabaseWork::AddRecords() {
  // Preparing the temporary file would destroy records kept in it.
  if (!OfferRecordsToAdd()) {
    ShowFailure("The records typed earlier stay in " + state_.dbTEMP +
                " until they are added; add them before typing more.");
    return;
  }
  const int preparingRow = d_.preparingRow;
  SayLine(state_, preparingRow,
          "Preparing temporary file \"" + state_.dbTEMP + "\" to add records...");
  state_.screen.console().Present();
  std::vector<RecordValues> added;
  {
    table::Result<table::Table> temporary =
        table::PrepareTemporary(state_.env, state_.dbTEMP, db_->structure());
    if (!temporary) {
      ShowFailure(temporary.error());
      return;
    }
    bool another = true;
    while (another) {
      values_ = BlankRecord(*d_.layout);
      if (d_.startNewRecord) d_.startNewRecord(values_);
      const size_t position = added.size();
      added.push_back(values_);
      state_.recnum = state_.LastRec + static_cast<uint32_t>(position) + 1;
      addMark_ = "*BLANK*  ";
      state_.pageno = 1;
      screenShown_.reset();
      for (;;) {
        EnterRecord(d_.addHints);
        // The add tests: a rejected record is marked and never appended.
        const std::string message = KeyProblem(added, position, 0);
        values_.deleted = !message.empty();
        addMark_ = values_.deleted ? "*DELETED*" : "         ";
        ShowStatus();
        added[position] = values_;
        const std::string record = EncodeRecord(*d_.layout, values_);
        const bool stored =
            temporary->RecordCount() > position
                ? temporary->WriteRecord(static_cast<uint32_t>(position) + 1, record)
                : temporary->Append({record});
        if (!stored) {
          // The records stored before it are kept there, flushed one by one.
          ShowFailure(state_.dbTEMP +
                      " could not be written; the records typed before this one stay there and "
                      "are offered the next time");
          addMark_.clear();
          return;
        }
        const int row = state_.PromptRow;
        state_.screen.ClearRows(row, row + 1);
        if (!message.empty()) state_.screen.Say(row, 0, message, kWN);
        state_.screen.Say(row + 1, 0, "ADD RECORD: : {A}dd another record  {E}dit  {F}inished ",
                          kWN);
        state_.screen.PlaceCursor(row + 1, 11);
        const int key = GetKey(state_, "AEF");
        EchoKey(state_, row + 1, 11, key);
        if (key == 'E') {
          state_.pageno = 1;
          continue;
        }
        another = key == 'A';
        break;
      }
    }
    addMark_.clear();
    if (!temporary->Sync()) {
      // What the file holds after a failed flush cannot be trusted to be
      // what was typed: it is not offered later either.
      temporary = table::Result<table::Table>::Failure("closed");
      const Status discarded = DiscardTemporary();
      ShowFailure(state_.dbTEMP + " could not be written; the records of this run are not added" +
                  (discarded ? "" : "; " + discarded.Message()));
      return;
    }
  }
  AppendTyped();
}

void DatabaseWork::EditView(bool startAtTop) {
  if (state_.LastRec == 0 && viewOnly_) {
    ShowFailure("EMPTY DATABASE:  " + state_.dbFILE + " has no record to view.");
    return;
  }
  if (state_.LastRec == 0) {
    // The attorney database holds one record, made blank on first use.
    if (!db_->Append({EncodeRecord(*d_.layout, BlankRecord(*d_.layout))})) {
      ShowFailure(state_.dbFILE + " could not be extended");
      return;
    }
    state_.LastRec = db_->RecordCount();
  }
  if (startAtTop) {
    db_->Top();
    state_.pageno = 1;
  }
  screenShown_.reset();
  LoadAndShow();
  messageShown_ = false;
  std::string keys = d_.editKeys;
  if (viewOnly_)
    std::erase_if(keys, [](char k) { return k == 'E' || k == char(entry::code::kDel); });
  for (;;) {
    ShowEditPrompt();
    const int key = GetKey(state_, keys);
    EchoKey(state_, state_.PromptRow + 1, 11, key);
    const uint32_t old = db_->RecNo();
    state_.oldrecnum = old;
    switch (key) {
      case 'F':
        return;
      case 'E': {
        // A change that leaves the key blank or gives it to another record
        // is refused as an added record would be: the menus would list the
        // record twice, or an item without a name. The user enters again or
        // cancels with Esc. A record whose key stays as it was is never held
        // up, so that older data can still be edited.
        const std::string oldKey = db_->KeyOf(db_->Record());
        const bool missingBefore = d_.keyMissing(DecodeRecord(*d_.layout, db_->Record()));
        auto problemOf = [&] {
          if (!missingBefore && d_.keyMissing(values_)) return d_.keyMissingMessage;
          if (db_->KeyOf(EncodeRecord(*d_.layout, values_)) != oldKey &&
              Duplicate(values_, {}, 0, db_->RecNo()))
            return d_.duplicateMessage;
          return std::string();
        };
        bool entered = EnterRecord(d_.editHints);
        for (std::string problem; entered && !(problem = problemOf()).empty();) {
          state_.pageno = 1;
          entered = EnterRecord(d_.editHints, problem);
        }
        if (!entered) {
          LoadAndShow();  // Esc: the record as the table holds it
        } else {
          if (!db_->Replace(EncodeRecord(*d_.layout, values_))) {
            ShowFailure(state_.dbFILE + " could not be written; the change is not kept");
            LoadAndShow();
          }
        }
        break;
      }
      case 'N':
        if (!db_->Next())
          SayEOF(state_, *db_, state_.PromptRow, PastEnd::kEnd, old), messageShown_ = true;
        LoadAndShow();
        break;
      case 'P':
        if (!db_->Previous())
          SayEOF(state_, *db_, state_.PromptRow, PastEnd::kBeginning, old), messageShown_ = true;
        LoadAndShow();
        break;
      case 'G':
        DoGOTO(state_, *db_, state_.PromptRow);
        LoadAndShow();
        break;
      case entry::code::kDel:
        if (d_.menu && !values_.deleted) {  // the attorney's one record is never removed
          if (db_->SetDeleted(true))
            values_.deleted = true;
          else
            ShowFailure(state_.dbFILE + " could not be written; the record is not marked");
        }
        break;
      case entry::code::kPgDn:
      case entry::code::kPgUp:
        if (Page(state_.pageno, key == entry::code::kPgDn ? 1 : -1, state_.PageMax)) SayRec();
        break;
      default:
        if (d_.extraEditKey) d_.extraEditKey(*this, key);
        break;
    }
    ShowStatus();
  }
}

std::vector<uint32_t> DatabaseWork::MarkedInIndexOrder() {
  // One pass in physical order, in large blocks, then the few marked records
  // sorted as the index holds them (by key, equal keys by record number): a
  // walk through the index reads every record alone and costs a hundred times
  // as much on a large table.
  struct Marked {
    std::string key;
    uint32_t recno = 0;
  };
  std::vector<Marked> marked;
  const bool read = db_->table().ForEachRecord([&](uint32_t recno, std::string_view r) {
    if (!r.empty() && r[0] == table::kDeleted) marked.push_back({db_->KeyOf(r), recno});
  });
  std::vector<uint32_t> out;
  if (!read) {  // a table that cannot be read in blocks: the walk through the index
    bool fromTop = true;
    while (db_->Locate([](std::string_view r) { return !r.empty() && r[0] == table::kDeleted; },
                       fromTop)) {
      out.push_back(db_->RecNo());
      fromTop = false;
    }
    return out;
  }
  if (db_->HasIndex()) {
    const bool numeric = db_->index()->numeric();
    std::stable_sort(marked.begin(), marked.end(), [&](const Marked& a, const Marked& b) {
      return table::CompareKeys(numeric, a.key, b.key) < 0;
    });
  }
  for (const Marked& m : marked) out.push_back(m.recno);
  return out;
}

void DatabaseWork::ConfirmDeletions(bool afterAdd) {
  if (!db_ || db_->RecordCount() == 0 || viewOnly_) return;
  const std::vector<uint32_t> marked = MarkedInIndexOrder();
  if (marked.empty()) return;
  const Confirmation& c = d_.confirmation;
  std::vector<std::string> kept;  // records the user keeps marked
  bool anyConfirmed = false;
  for (uint32_t recno : marked) {
    if (!db_->Goto(recno)) continue;
    const RecordValues values = DecodeRecord(*d_.layout, db_->Record());
    state_.screen.ClearScreen();
    const std::string& heading =
        !afterAdd && !c.headingAfterBrowse.empty() ? c.headingAfterBrowse : c.heading;
    state_.screen.Say(c.headingRow, 0, heading, kWN);
    for (const ConfirmationLine& line : c.lines)
      state_.screen.Say(line.row, 0, line.label + line.value(values), kWN);
    state_.screen.Say(23, 0, "OK to permanently delete this record? (y/n)", kWN);
    state_.screen.PlaceCursor(23, 44);
    const int key = GetKey(state_, "YN\r");
    EchoKey(state_, 23, 44, key);
    if (key == 'Y') {
      anyConfirmed = true;
    } else {
      kept.push_back(db_->Record());
    }
  }
  if (!anyConfirmed) return;
  // The pack removes every marked record: those the user keeps are unmarked
  // for it and marked again after it.
  for (const std::string& record : kept) {
    const std::string body = record.substr(1);
    if (db_->Locate([&](std::string_view r) { return r.substr(1) == body && r[0] == '*'; }, true))
      db_->SetDeleted(false);
  }
  state_.screen.ClearRows(19, 24);
  SayLine(state_, 21, c.removal);
  state_.screen.console().Present();
  Pack();
  for (const std::string& record : kept) {
    const std::string body = record.substr(1);
    if (db_->Locate([&](std::string_view r) { return r.substr(1) == body && r[0] != '*'; }, true))
      db_->SetDeleted(true);
  }
}

void DatabaseWork::Pack() {
  const int row = 22;  // under the removal message on row 21
  auto say = [&](const std::string& message) {
    SayLine(state_, row, message);
    state_.screen.console().Present();
  };
  const Status packed = db_->Pack(say);
  if (!packed) {
    const std::string error = packed.Message();
    SayLine(state_, row, "The file could not be packed.");
    state_.screen.Say(row + 1, 0, error.substr(0, 80), kWN);
    state_.screen.Say(row + 2, 0, "Press any key to continue.", kWN);
    state_.screen.ReadCode();
  }
  state_.LastRec = db_->RecordCount();
}

}  // namespace tq::tqdata
