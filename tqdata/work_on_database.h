// The work on one database, the same for all five: open it (building a
// missing index), its menu, adding records through the temporary file, the
// edit/view loop, the confirmation of records marked for deletion and the
// pack. Everything that differs between the databases comes from its
// DatabaseDescription.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "table/database.h"
#include "tqdata/database_description.h"
#include "tqdata/program_state.h"
#include "tqdata/record_values.h"

namespace tq::tqdata {

class DatabaseWork {
 public:
  DatabaseWork(ProgramState& state, const DatabaseDescription& description)
      : state_(state), d_(description) {}

  // The database procedure (ATTORNEY, COURTS, ...): returns to the main menu.
  void Run();

  // What the databases' own procedures (the forms' browse and searches) use.
  ProgramState& state() { return state_; }
  const DatabaseDescription& description() const { return d_; }
  table::Database& db() { return *db_; }
  RecordValues& values() { return values_; }
  // The current record into values(), and shown: the screen drawn anew when
  // its layout differs from the one on the screen.
  void LoadAndShow();
  void DrawRecordScreen();
  void SayRec();
  void ShowStatus();
  // The edit/view loop on the current record.
  void EditView(bool startAtTop);
  // A message that the next prompt leaves standing on the prompt row.
  void ShowMessage(const std::string& text, uint8_t attribute = entry::colour::kWN);
  // Shows a failure of the table on the prompt row and waits for a key.
  void ShowFailure(const std::string& text);
  // Asks for every record marked for deletion whether to remove it; packs
  // when one is confirmed.
  void ConfirmDeletions(bool afterAdd);
  // The database is open for viewing only (another program changes it): no
  // record is added, edited, marked or removed.
  bool viewOnly() const { return viewOnly_; }
  // A prompt line as the view shows it: the offers of changes blanked out.
  std::string AsViewed(std::string line) const;

 private:
  bool Open();
  void RunMenu();
  void AddRecords();
  // Records typed earlier that could not be added stay in the temporary file
  // until they are: asks whether to add them now. True when none are left.
  bool OfferRecordsToAdd();
  // Appends the typed records of the temporary file; removes it only when
  // they are all in, and else says how many it keeps.
  void AppendTyped();
  // The temporary file removed, or where it cannot be, emptied: records left
  // in it would be offered again (and added twice). A failure when neither
  // can be done.
  Status DiscardTemporary();
  // Edits values() screen by screen; false (values as they were) on Esc.
  // With a message, it stands above the hint (why the record is asked for
  // again).
  bool EnterRecord(const std::vector<std::string>& hints, const std::string& message = "");
  bool EnterScreen(RecordValues& values, const RecordScreen& screen);
  // Another record with the key of `values`: among those added in this run
  // (but `self`) or in the table (but record `exceptRecno`).
  bool Duplicate(const RecordValues& values, const std::vector<RecordValues>& added, size_t self,
                 uint32_t exceptRecno);
  // The add tests' message for values(), or empty when the key is sound.
  std::string KeyProblem(const std::vector<RecordValues>& added, size_t self, uint32_t exceptRecno);
  void Pack();
  // The records marked for deletion, in index order (physical order without
  // an index).
  std::vector<uint32_t> MarkedInIndexOrder();
  void ShowEditPrompt();
  size_t ScreenIndex(const RecordValues& values) const;
  std::vector<entry::Get> GetsOf(const RecordScreen& screen, RecordValues& values) const;

  ProgramState& state_;
  const DatabaseDescription& d_;
  std::optional<table::Database> db_;
  RecordValues values_;
  std::optional<size_t> screenShown_;
  bool messageShown_ = false;
  std::string addMark_;  // while adding: the mark of the new record
  bool viewOnly_ = false;
};

}  // namespace tq::tqdata
