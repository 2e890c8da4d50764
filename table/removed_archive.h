// The archive of the records a pack removes: "TQARCHIV\COURTS.CSV" in the
// table's folder, one CSV file per table, a header row when it is made, then
// one row per removed record as tqtable dump writes it (the record not marked,
// so that it comes back live) with the date and time of its removal in a last
// column "_REMOVED". Rows copied from it, under its header row, go back into
// the table with tqtable import.
//
// A pack adds the rows while it copies the table, flushes them before it
// renames anything, and takes them back if it fails after all, so that the
// archive holds a record exactly when the table no longer does. A pack that
// was stopped after its rows reached the disk leaves them behind, and the
// table keeps the records: the next pack finds them at the archive's end
// (rows that describe records it removes itself, and a row cut short) and
// takes them back before it adds its own, so that no record is archived twice.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "table/dbf_format.h"
#include "table/file_env.h"

namespace tq::table {

class RemovedArchive {
 public:
  RemovedArchive(Env& env, std::string_view tableName, const Structure& structure);
  RemovedArchive(const RemovedArchive&) = delete;
  RemovedArchive& operator=(const RemovedArchive&) = delete;

  // "TQARCHIV\COURTS.CSV" for "COURTS.DBF".
  static std::string NameFor(std::string_view tableName);

  // A failure when the archive cannot be written, after which it serves
  // only to be taken back; nothing is written before the first record comes.
  Status Add(std::string_view record);
  // Takes back what a pack that did not finish left at the end, writes the
  // rows added and asks for them to go to disk, without waiting.
  Status WriteOut();
  // Every row added is on disk.
  Status Commit();
  // The file as it was before the first row.
  void TakeBack();
  uint64_t count() const { return count_; }

 private:
  Status Begin();
  Status Flush();
  Status Unreadable() const;
  // "<what>: <why's message>", with why's errno.
  static Status Failed(std::string_view what, const Status& why);
  // The offset just after the last line end before `end` (0 when none).
  std::optional<uint64_t> LineStart(uint64_t end);
  bool ReadBytes(uint64_t from, uint64_t to, std::string& out);
  // Where the rows of a pack that did not finish begin at the end of the old
  // file: the rows there that describe records this pack removes too.
  std::optional<uint64_t> UnfinishedRows();
  Status TakeBackUnfinished();

  Env& env_;
  const Structure& structure_;
  std::string folder_;  // DOS names, in the table's folder
  std::string dosName_;
  std::string removedAt_;
  std::unique_ptr<File> file_;
  bool made_ = false;  // the file is new
  uint64_t oldSize_ = 0;
  uint64_t end_ = 0;
  std::string pending_;  // rows not yet written
  // The hashes of this pack's rows without their time of removal.
  std::vector<size_t> rowHashes_;
  // The old file's last line when no line end follows it: cut short by a
  // pack that stopped (when it begins one of this pack's rows), or not ours.
  std::string tornTail_;
  bool tornTailIsOurs_ = false;
  size_t separator_ = 0;  // 1 when a line end closes the old file's last line
  uint64_t count_ = 0;
};

}  // namespace tq::table
