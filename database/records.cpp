#include "database/records.h"

#include <limits>

#include "database/layouts.h"

namespace tq::db {

namespace {

constexpr char kEndOfFile = 0x1A;

// Record offsets of the forms pieces, counted from the deletion flag.
constexpr uint64_t kFormFileNameOffset = 101;  // from the first field

}  // namespace

DatabaseFile OpenDatabase(std::string_view name) {
  DatabaseFile file;
  file.handle = DosFile::Open(name, OpenMode::kReadWrite);
  file.status = file.handle.IsOpen() ? 0 : 1;
  file.atEnd = false;
  return file;
}

void SeekDatabase(DatabaseFile& file, uint32_t offset) {
  // A seek that fails would leave the position where it was, and the next
  // reads would deliver the wrong bytes as if they were the record asked for.
  // Dropping the handle makes every later read come up short instead.
  if (!file.handle.Seek(offset)) {
    file.handle.Close();
    file.atEnd = true;
  }
}

void ReadChunk(DatabaseFile& file, void* buffer, size_t n) {
  if (n == 0) return;
  if (file.handle.Read(buffer, n) < n) file.atEnd = true;
}

void CloseDatabase(DatabaseFile& file) {
  file.handle.Close();
}

void ReadAttorney(DatabaseFile& file, AttorneyRecord& record) {
  static_assert(sizeof(record.lines) == 13 * 65);
  SeekDatabase(file, static_cast<uint32_t>(kAttorney.StartOffset()));
  ReadChunk(file, record.lines.data(), sizeof(record.lines));
}

StepResult NextCourt(DatabaseFile& file, CourtRecord& record) {
  static_assert(sizeof(record.lines) == 5 * 65);
  char trailer = 0;
  ReadChunk(file, record.description.data(), record.description.size());
  ReadChunk(file, record.lines.data(), sizeof(record.lines));
  ReadChunk(file, &trailer, 1);
  if (file.atEnd || record.description[0] == kEndOfFile) return StepResult::kNoRecord;
  return StepResult::kTaken;
}

StepResult NextCaption(DatabaseFile& file, CaptionRecord& record) {
  static_assert(sizeof(record.lines) == 23 * 30);
  char trailer = 0;
  ReadChunk(file, record.description.data(), record.description.size());
  ReadChunk(file, record.lines.data(), sizeof(record.lines));
  ReadChunk(file, &trailer, 1);
  if (file.atEnd || record.description[0] == kEndOfFile) return StepResult::kNoRecord;
  return StepResult::kTaken;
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
