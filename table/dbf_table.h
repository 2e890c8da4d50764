// One open .DBF file: its records by number, changes in place, appends.
//
// The header is the truth about how many records there are. A file with
// bytes after the last counted record (an append cut short by a crash) opens
// with the header's count; the first write then cuts those bytes off and puts
// the 1Ah back, so a torn record can never be counted (a table opened for
// changes through Database is mended at once, so that readers which ignore
// the count do not see those bytes either). Appends flag the header, write
// the records and the end mark, flush them, and only then raise the count
// and clear the flag.
//
// Only an append of ours under way explains whole records after the count.
// Without the flag they are records that a count too small leaves out (a
// damaged header, another program that died before it wrote its count):
// cutting them would destroy them, so the table is damaged, readable under
// its count and refused for changes until Recount() (tqtable repair) counts
// them in.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "table/dbf_format.h"
#include "table/file_env.h"
#include "table/result.h"

namespace tq::table {

// What a table's file holds beyond what it should; none of it stops reading.
struct TableRemarks {
  bool missingEndMark = false;     // no 1Ah after the last record
  uint64_t bytesAfterRecords = 0;  // beyond the last record and its 1Ah
  uint32_t uncountedRecords = 0;   // whole records after the count: damage
  bool appendFlagged = false;      // an append of ours never finished
  bool Clean() const {
    return !missingEndMark && bytesAfterRecords == 0 && uncountedRecords == 0 && !appendFlagged;
  }
};

// Every record of a table side by side in one piece of memory: mapped from
// the file where the environment can map it, else read whole.
struct WholeRecords {
  std::unique_ptr<FileView> view;
  std::string read;
  std::string_view bytes;  // RecordCount() x the record length
};

class Table {
 public:
  static Result<Table> Open(Env& env, std::string_view name, bool writable);
  // A new empty table (header and 1Ah), flushed to disk: an existing file of
  // that name is cut short and written over in place, which needs no room
  // beyond its own (the file of typed records, on a full disk).
  static Result<Table> Create(Env& env, std::string_view name, const Structure& structure);
  // The same in place of any file of that name in one step, and durably: a
  // power cut leaves the old file or the whole new table, never a header cut
  // short, which no later program could tell from a database of the
  // office's. For a database being made.
  static Result<Table> CreateInOneStep(Env& env, std::string_view name, const Structure& structure);

  const std::string& name() const { return name_; }
  const Structure& structure() const { return info_.structure; }
  const HeaderInfo& header() const { return info_; }
  const TableRemarks& remarks() const { return remarks_; }
  uint32_t RecordCount() const { return info_.recordCount; }
  bool writable() const { return writable_; }

  // Record 1 to RecordCount(); false when it cannot be read.
  bool ReadRecord(uint32_t recno, std::string& record) const;
  // Every record from `first` on, in physical order, read in large blocks.
  bool ForEachRecord(const std::function<void(uint32_t, std::string_view)>& visit,
                     uint32_t first = 1) const;
  // The same a block at a time: the first record's number, and the block's
  // records side by side; for loops that would pay a call per record.
  bool ForEachBlock(const std::function<void(uint32_t, std::string_view)>& visit,
                    uint32_t first = 1) const;
  // Whether ForEachBlock may run on another thread (see File).
  bool ReadsFromAnyThread() const { return file_->ReadsFromAnyThread(); }
  // Every record at once; false when the file is shorter than its header says.
  bool ReadWhole(WholeRecords& out) const;
  // Records first to first + count - 1 in one read; false when short.
  bool ReadRange(uint32_t first, uint32_t count, std::string& out) const;
  bool WriteRecord(uint32_t recno, std::string_view record);
  // Appends the records; on failure the table keeps its old records and count.
  bool Append(const std::vector<std::string>& records);
  bool Sync() { return file_->Sync().ok(); }
  // Cuts off what lies beyond the counted records and restores the 1Ah now
  // rather than at the next change; true when nothing needed it or it worked.
  // Never on a damaged table.
  bool Mend() { return remarks_.Clean() || !writable_ || PrepareWrite(); }
  bool Damaged() const { return remarks_.uncountedRecords != 0; }
  // What a damaged table's refusal says.
  std::string DamageMessage() const;
  // Counts in the whole records after the count, cuts off a torn one after
  // them and restores the 1Ah, flushed: what a repair does to the table.
  bool Recount();
  // The header's bytes as the file holds them.
  bool ReadHeaderBytes(std::string& out) const;
  // Back to its first `count` records under `header` (the bytes of an older
  // header of the same structure), the 1Ah after them, flushed: what takes
  // back records appended after them.
  bool CutBackTo(uint32_t count, std::string_view header);

 private:
  Table(Env& env, std::string name, std::unique_ptr<File> file, HeaderInfo info, bool writable)
      : env_(&env),
        name_(std::move(name)),
        file_(std::move(file)),
        info_(std::move(info)),
        writable_(writable) {}
  uint64_t RecordOffset(uint32_t recno) const {
    return info_.headerLength + uint64_t{recno - 1} * info_.structure.recordLength;
  }
  uint64_t DataEnd() const { return RecordOffset(info_.recordCount + 1); }
  // Before the first change: cut off what lies beyond the counted records,
  // restore the 1Ah and stamp today's date.
  bool PrepareWrite();
  // The whole records after the counted ones, up to the first that is none.
  uint32_t CountUncounted(uint64_t fileSize) const;
  bool WriteCountAndDate(uint32_t count);

  Env* env_;
  std::string name_;
  std::unique_ptr<File> file_;
  HeaderInfo info_;
  TableRemarks remarks_;
  bool writable_ = false;
  bool prepared_ = false;
};

}  // namespace tq::table
