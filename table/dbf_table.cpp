/*
 * Opens, creates, reads, changes and repairs one table file, with its header held in info_ and the
 * oddities of its tail in remarks_. Open fills both, and the reading calls stay within the count
 * in info_. WriteRecord and Append first go through PrepareWrite, which refuses a damaged table
 * and tidies the tail before the first change. They then store the count with WriteCountAndDate,
 * which leaves the count in info_ to its caller. Recount is the way out of damage, so it does not
 * pass through PrepareWrite.
 */
#include "table/dbf_table.h"

#include <algorithm>
#include <cerrno>

namespace tq::table {

// A table with an odd tail still opens; the findings go into remarks_ and nothing is written here,
// even when the table is writable.
Result<Table> Table::Open(Env& env, std::string_view name, bool writable) {
  const std::string n(name);
  Result<std::unique_ptr<File>> opened = env.Open(name, writable);
  if (!opened) return Result<Table>::Failure(WhyNotOpened(env, name, writable, opened.status()));
  std::unique_ptr<File> file = std::move(*opened);
  std::optional<uint64_t> size = file->Size();
  if (!size) return Result<Table>::Failure(n + " cannot be read");
  Result<HeaderInfo> info = ReadHeader(*file, *size);
  if (!info) return Result<Table>::Failure(n + " " + info.error());
  Table table(env, n, std::move(file), std::move(*info), writable);
  // ReadHeader has made sure that the counted records fit in the file, so the size is at least
  // this and the subtractions below cannot wrap.
  const uint64_t end = table.DataEnd();
  TableRemarks& remarks = table.remarks_;
  remarks.appendFlagged = table.info_.appendUnderWay;
  if (*size == end) {
    remarks.missingEndMark = true;
  } else {
    uint8_t mark = 0;
    static_cast<void>(table.file_->ReadAt(end, &mark, 1));  // unread stays no mark
    if (mark != kEndMark) {
      remarks.missingEndMark = true;
      remarks.bytesAfterRecords = *size - end;
      // Under the append flag, whole records here belong to an unfinished append, so they are not
      // counted as damage and PrepareWrite may cut them off.
      if (!table.info_.appendUnderWay) remarks.uncountedRecords = table.CountUncounted(*size);
    } else {
      remarks.bytesAfterRecords = *size - end - 1;
    }
  }
  return table;
}

uint32_t Table::CountUncounted(uint64_t fileSize) const {
  // Whole records, each starting with a deletion flag, up to the first that
  // is not one: zeros or other bytes a program padded the file with are no
  // records to keep.
  const size_t length = info_.structure.recordLength;
  // Keeps the old count plus the found records within 32 bits, since Recount adds the two.
  const uint32_t most = 0xFFFFFFFFu - info_.recordCount;
  const size_t perBlock = std::max<size_t>(1, (256 * 1024) / length);
  std::string block;
  uint32_t found = 0;
  for (uint64_t at = DataEnd(); at + length <= fileSize && found < most;) {
    // The loop condition leaves room for at least one record, so n is never 0. Records of 100
    // bytes are read 2621 at a time.
    const uint64_t n = std::min<uint64_t>(perBlock, (fileSize - at) / length);
    block.resize(static_cast<size_t>(n * length));
    // An unreadable block ends the search, but the records found in earlier blocks still count.
    if (file_->ReadAt(at, block.data(), block.size()).value_or(0) != block.size()) break;
    for (size_t i = 0; i < n; ++i) {
      const char flag = block[i * length];
      if ((flag != kLive && flag != kDeleted) || found == most) return found;
      ++found;
    }
    at += n * length;
  }
  return found;
}

std::string Table::DamageMessage() const {
  const uint32_t count = info_.recordCount;
  return name_ + " is damaged: its header counts " + std::to_string(count) + " records, but " +
         std::to_string(count + remarks_.uncountedRecords) + " are there; run 'tqtable repair " +
         name_ + "'";
}

// Takes the uncounted records into the count and cuts off what follows them: with 10 counted and 3
// found, the file ends where record 14 would start.
bool Table::Recount() {
  if (!writable_) return false;
  const uint32_t count = info_.recordCount + remarks_.uncountedRecords;
  const uint64_t end = RecordOffset(count + 1);
  const char mark = static_cast<char>(kEndMark);
  const char clear = 0;
  // The new end is flushed before the header counts up to it, and the append flag is cleared last.
  // Memory is updated only after all of it has succeeded.
  if (!file_->Truncate(end) || !file_->WriteAt(end, &mark, 1) || !file_->Sync() ||
      !WriteCountAndDate(count) || !file_->WriteAt(kAppendFlagOffset, &clear, 1) || !file_->Sync())
    return false;
  info_.recordCount = count;
  info_.appendUnderWay = false;
  remarks_.uncountedRecords = 0;
  remarks_.missingEndMark = false;
  remarks_.bytesAfterRecords = 0;
  remarks_.appendFlagged = false;
  prepared_ = true;
  return true;
}

// Writes straight into the new file, so a failure on the way can leave it there incomplete;
// CreateInOneStep goes through a pending file instead.
Result<Table> Table::Create(Env& env, std::string_view name, const Structure& structure) {
  const std::string n(name);
  Result<std::unique_ptr<File>> created = env.Create(name);
  if (!created) return created.status().Wrapped(n + " cannot be created");
  std::unique_ptr<File> file = std::move(*created);
  const std::string bytes = EmptyTableBytes(structure, env.Today());
  if (!file->WriteAt(0, bytes.data(), bytes.size()) || !file->Sync())
    return Result<Table>::Failure(n + " cannot be written");
  // Closes this handle before Open takes its own.
  file.reset();
  return Open(env, name, true);
}

Result<Table> Table::CreateInOneStep(Env& env, std::string_view name, const Structure& structure) {
  const std::string n(name);
  Result<std::unique_ptr<PendingFile>> pending = env.Replace(name);
  if (!pending) return pending.status().Wrapped(n + " cannot be created");
  const std::string bytes = EmptyTableBytes(structure, env.Today());
  Status written = (*pending)->Write(bytes.data(), bytes.size());
  // Commit is reached only when the whole content was written, and written carries whichever of
  // the two failed first.
  if (written) written = (*pending)->Commit();
  if (!written) return written.Wrapped(n + " cannot be written");
  return Open(env, name, true);
}

// Gives exactly headerLength bytes, the size CutBackTo demands, so a header saved before a change
// can be handed back to it.
bool Table::ReadHeaderBytes(std::string& out) const {
  out.resize(info_.headerLength);
  return file_->ReadAt(0, out.data(), out.size()).value_or(0) == out.size();
}

// Can only shorten the table. The count inside the header bytes is not compared with the count
// argument, so the caller must pass bytes that agree with it.
bool Table::CutBackTo(uint32_t count, std::string_view header) {
  if (!writable_ || count > info_.recordCount || header.size() != info_.headerLength) return false;
  const uint64_t end = RecordOffset(count + 1);
  const char mark = static_cast<char>(kEndMark);
  if (!file_->Truncate(end) || !file_->WriteAt(end, &mark, 1) || !file_->Sync() ||
      !file_->WriteAt(0, header.data(), header.size()) || !file_->Sync())
    return false;
  info_.recordCount = count;
  return true;
}

// Record numbers start at 1. On a failed read the buffer has already been resized and its content
// means nothing.
bool Table::ReadRecord(uint32_t recno, std::string& record) const {
  if (recno < 1 || recno > info_.recordCount) return false;
  record.resize(info_.structure.recordLength);
  return file_->ReadAt(RecordOffset(recno), record.data(), record.size()).value_or(0) ==
         record.size();
}

bool Table::ReadRange(uint32_t first, uint32_t count, std::string& out) const {
  if (count == 0) {
    out.clear();
    return true;
  }
  // Added in 64 bits, because a first near the top of the 32-bit range would wrap round and pass.
  if (first < 1 || uint64_t{first} + count - 1 > info_.recordCount) return false;
  // Resized, not cleared: a buffer read into again is not zeroed each time.
  out.resize(size_t{count} * info_.structure.recordLength);
  return file_->ReadAt(RecordOffset(first), out.data(), out.size()).value_or(0) == out.size();
}

bool Table::ReadWhole(WholeRecords& out) const {
  const uint64_t start = RecordOffset(1);
  const uint64_t length = DataEnd() - start;
  out.view = file_->View();
  // A view that ends before the last counted record is dropped, and the records are read into
  // out.read instead.
  if (out.view && out.view->bytes().size() >= DataEnd()) {
    out.bytes = out.view->bytes().substr(start, length);
    return true;
  }
  out.view.reset();
  if (!ReadRange(1, info_.recordCount, out.read)) return false;
  out.bytes = out.read;
  return true;
}

// The block is reused, so what visit receives holds only during that call. With 600 records of
// 1000 bytes, visit gets 262 from record 1, 262 from 263 and 76 from 525. When a read fails,
// earlier blocks have already been visited.
bool Table::ForEachBlock(const std::function<void(uint32_t, std::string_view)>& visit,
                         uint32_t first) const {
  const size_t length = info_.structure.recordLength;
  const uint32_t perBlock = static_cast<uint32_t>(std::max<size_t>(1, (256 * 1024) / length));
  std::string block;
  // A first of 0 means 1, and one past the count visits nothing and still succeeds.
  for (uint32_t recno = std::max<uint32_t>(first, 1); recno <= info_.recordCount;) {
    const uint32_t n = std::min(perBlock, info_.recordCount - recno + 1);
    block.resize(size_t{n} * length);
    if (file_->ReadAt(RecordOffset(recno), block.data(), block.size()).value_or(0) != block.size())
      return false;
    visit(recno, block);
    recno += n;
  }
  return true;
}

bool Table::ForEachRecord(const std::function<void(uint32_t, std::string_view)>& visit,
                          uint32_t first) const {
  const size_t length = info_.structure.recordLength;
  return ForEachBlock(
      [&](uint32_t recno, std::string_view block) {
        // Blocks hold whole records only, so the steps end exactly at the block's size.
        for (size_t at = 0; at < block.size(); at += length, ++recno)
          visit(recno, block.substr(at, length));
      },
      first);
}

// Does its work once per open table; Append resets prepared_ when it could not restore the tail.
bool Table::PrepareWrite() {
  if (!writable_ || Damaged()) return false;
  if (prepared_) return true;
  if (remarks_.missingEndMark || remarks_.bytesAfterRecords != 0) {
    const uint64_t end = DataEnd();
    const char mark = static_cast<char>(kEndMark);
    if (!file_->Truncate(end) || !file_->WriteAt(end, &mark, 1) || !file_->Sync()) return false;
    remarks_.missingEndMark = false;
    remarks_.bytesAfterRecords = 0;
  }
  // Cleared only after the tail is cut and flushed. The other way round, a stop in between would
  // leave the records of an unfinished append without their flag, and the next open would take
  // them for damage.
  if (remarks_.appendFlagged) {
    const char clear = 0;
    if (!file_->WriteAt(kAppendFlagOffset, &clear, 1) || !file_->Sync()) return false;
    remarks_.appendFlagged = false;
    info_.appendUnderWay = false;
  }
  prepared_ = true;
  return true;
}

// Date and count lie side by side at bytes 1 to 7, so one write covers both. The count goes low
// byte first: 300 becomes 2Ch 01h 00h 00h.
bool Table::WriteCountAndDate(uint32_t count) {
  const Date today = env_->Today();
  uint8_t bytes[7] = {static_cast<uint8_t>(std::clamp(today.year - 1900, 0, 255)),
                      static_cast<uint8_t>(today.month),
                      static_cast<uint8_t>(today.day),
                      static_cast<uint8_t>(count & 0xFF),
                      static_cast<uint8_t>((count >> 8) & 0xFF),
                      static_cast<uint8_t>((count >> 16) & 0xFF),
                      static_cast<uint8_t>((count >> 24) & 0xFF)};
  if (!file_->WriteAt(1, bytes, sizeof bytes)) return false;
  info_.lastUpdate = today;
  return true;
}

// Arguments are checked before PrepareWrite, so a wrong number or length changes nothing on disk.
// The count is written back unchanged to bring the date up to date. There is no Sync here, so true
// does not mean the bytes have reached the disk.
bool Table::WriteRecord(uint32_t recno, std::string_view record) {
  if (recno < 1 || recno > info_.recordCount || record.size() != info_.structure.recordLength)
    return false;
  if (!PrepareWrite()) return false;
  if (!file_->WriteAt(RecordOffset(recno), record.data(), record.size())) return false;
  return WriteCountAndDate(info_.recordCount);
}

// All the records go in or the call fails; they are joined and their lengths checked before the
// flag or any record is written.
bool Table::Append(const std::vector<std::string>& records) {
  if (records.empty()) return true;
  if (!PrepareWrite()) return false;
  const size_t length = info_.structure.recordLength;
  if (uint64_t{info_.recordCount} + records.size() > 0xFFFFFFFFu) return false;
  std::string bytes;
  bytes.reserve(records.size() * length + 1);
  for (const std::string& r : records) {
    if (r.size() != length) return false;
    bytes += r;
  }
  // The first new record overwrites the old 1Ah at oldEnd, so the same write has to bring a new
  // one.
  bytes.push_back(static_cast<char>(kEndMark));
  const uint64_t oldEnd = DataEnd();
  const uint32_t newCount = info_.recordCount + static_cast<uint32_t>(records.size());
  // The flag before the records, so that a process stopped anywhere leaves
  // records after the count only under the flag (a power cut that keeps the
  // records but not the flag leaves a damaged table, whose repair counts
  // them: nothing is lost); the records flushed; the count only once they
  // are on disk, and the flag cleared with it.
  const char flag = 1;
  const char clear = 0;
  const bool ok = file_->WriteAt(kAppendFlagOffset, &flag, 1) &&
                  file_->WriteAt(oldEnd, bytes.data(), bytes.size()) && file_->Sync() &&
                  WriteCountAndDate(newCount) && file_->WriteAt(kAppendFlagOffset, &clear, 1) &&
                  file_->Sync();
  if (ok) {
    info_.recordCount = newCount;
    return true;
  }
  // Give the old end back as far as the disk lets us; whatever stays beyond
  // the old count is cut off by the next write or on the next open.
  const char mark = static_cast<char>(kEndMark);
  // The old count goes back before the cut, so that the header does not count records that are
  // already gone. info_.recordCount still holds it, as it changes only on success.
  if (WriteCountAndDate(info_.recordCount) && file_->Truncate(oldEnd) &&
      file_->WriteAt(oldEnd, &mark, 1) && file_->WriteAt(kAppendFlagOffset, &clear, 1)) {
    // The failed append is told either way; a give-back that does not reach
    // the disk leaves at worst the flagged state a repair counts.
    static_cast<void>(file_->Sync());
  } else {
    prepared_ = false;
    // Any value but 0 will do: it makes the next PrepareWrite cut the file back to DataEnd(), and
    // is not a measured length.
    remarks_.bytesAfterRecords = 1;
    remarks_.appendFlagged = true;
  }
  return false;
}

}  // namespace tq::table
