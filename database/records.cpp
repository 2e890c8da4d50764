#include "database/records.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "database/layouts.h"
#include "database/table_findings.h"
#include "platform/dos_text.h"
#include "table/dbf_table.h"

namespace tq::db {

namespace {

// Large enough for a few dozen records of any layout in one read.
constexpr size_t kBlockSize = 32 * 1024;

// Record offsets of the forms pieces, counted from the deletion flag.
constexpr uint64_t kFormFileNameOffset = 101;  // from the first field

}  // namespace

DatabaseFile OpenDatabase(FileSystem& files, std::string_view name) {
  DatabaseFile file;
  file.handle = OpenDosFile(files, name, OpenMode::kReadWrite);
  if (!file.handle.IsOpen()) return file;
  const TableLayout* layout = FindLayout(name);
  // Checked under the database's own name, which the account and the check's
  // words use whatever case the caller spelt it in.
  const std::string tableName(layout != nullptr ? layout->fileName : name);
  table::Env env(files);
  const table::Result<table::Table> table = table::Table::Open(env, tableName, false);
  const std::vector<std::string> findings =
      table ? TableFindings(*table) : std::vector<std::string>{table.error()};
  if (!findings.empty()) {
    for (const std::string& finding : findings)
      file.refusal += (file.refusal.empty() ? "" : "; ") + finding;
    file.handle.Close();
    file.status = 2;
    return file;
  }
  const table::HeaderInfo& header = table->header();
  file.headerShift = header.headerLength - (layout != nullptr ? layout->HeaderLength() : 0);
  file.dataEnd =
      header.headerLength + uint64_t{header.recordCount} * header.structure.recordLength + 1;
  file.status = 0;
  return file;
}

void SeekDatabase(DatabaseFile& file, uint32_t offset) {
  // Without a handle there is nothing to position; every later read then
  // comes up short rather than delivering bytes from the wrong place.
  if (!file.handle.IsOpen()) {
    file.atEnd = true;
    return;
  }
  file.position = offset + file.headerShift;
}

void ReadChunk(DatabaseFile& file, void* buffer, size_t n) {
  if (n == 0) return;
  char* out = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < n && file.position < file.dataEnd) {
    const uint64_t at = file.position;
    const uint64_t blockEnd = file.blockStart + file.block.size();
    if (at >= file.blockStart && at < blockEnd) {
      const size_t offset = static_cast<size_t>(at - file.blockStart);
      const size_t take = static_cast<size_t>(
          std::min<uint64_t>({n - done, file.block.size() - offset, file.dataEnd - at}));
      std::memcpy(out + done, file.block.data() + offset, take);
      done += take;
      file.position += take;
      continue;
    }
    // Not in the block: read the next one from the file.
    file.block.resize(kBlockSize);
    size_t got = 0;
    if (file.handle.Seek(at)) got = file.handle.Read(file.block.data(), kBlockSize);
    file.block.resize(got);
    file.blockStart = at;
    if (got == 0) break;
  }
  if (done < n) file.atEnd = true;
}

void CloseDatabase(DatabaseFile& file) {
  file.handle.Close();
  file.block.clear();
  file.block.shrink_to_fit();
}

void ReadAttorney(DatabaseFile& file, AttorneyRecord& record) {
  static_assert(sizeof(record.lines) == 13 * 65);
  SeekDatabase(file, static_cast<uint32_t>(kAttorney.StartOffset()));
  ReadChunk(file, record.lines.data(), sizeof(record.lines));
}

// Courts and captions: a description, the lines, the trailer byte. A record
// counts only when its trailer could be read too.
template <typename Record>
StepResult NextDescribedRecord(DatabaseFile& file, Record& record) {
  char trailer = 0;
  ReadChunk(file, record.description.data(), record.description.size());
  ReadChunk(file, record.lines.data(), sizeof(record.lines));
  ReadChunk(file, &trailer, 1);
  if (file.atEnd || record.description[0] == kEndOfFile) return StepResult::kNoRecord;
  return StepResult::kTaken;
}

StepResult NextCourt(DatabaseFile& file, CourtRecord& record) {
  static_assert(sizeof(record.lines) == 5 * 65);
  return NextDescribedRecord(file, record);
}

StepResult NextCaption(DatabaseFile& file, CaptionRecord& record) {
  static_assert(sizeof(record.lines) == 23 * 30);
  return NextDescribedRecord(file, record);
}

StepResult NextSignature(DatabaseFile& file, SignatureRecord& record) {
  static_assert(sizeof(record.lines) == 14 * 40);
  char trailer = 0;
  ReadChunk(file, record.description.data(), record.description.size());
  ReadChunk(file, &record.type, 1);
  ReadChunk(file, record.lines.data(), sizeof(record.lines));
  // The last record counts even when the end-of-file mark after it is missing.
  const bool complete = !file.atEnd;
  ReadChunk(file, &trailer, 1);
  if (!complete) return StepResult::kNoRecord;
  if (record.description[0] == kEndOfFile) record.description.fill(' ');
  return StepResult::kTaken;
}

void ReadFormPosition(DatabaseFile& file, uint32_t k, FormRecord& record) {
  const uint64_t position = static_cast<uint64_t>(kForms.StartOffset()) +
                            static_cast<uint64_t>(kForms.RecordLength()) * k;
  // Offsets are 32-bit. A position beyond them lies past the end of any
  // database this program can read; wrapping round would read early records a
  // second time and the caller would never see the end.
  if (position + kFormFileNameOffset > std::numeric_limits<uint32_t>::max()) {
    file.atEnd = true;
    return;
  }
  char trailer = 0;
  SeekDatabase(file, static_cast<uint32_t>(position));
  ReadChunk(file, record.number.data(), record.number.size());
  ReadChunk(file, record.description.data(), record.description.size());
  SeekDatabase(file, static_cast<uint32_t>(position + kFormFileNameOffset));
  ReadChunk(file, record.fileName.data(), record.fileName.size());
  ReadChunk(file, &record.signatureFlag, 1);
  ReadChunk(file, &trailer, 1);
  if (record.description[0] == kEndOfFile) record.description.fill(' ');
}

}  // namespace tq::db
