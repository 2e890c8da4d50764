// The front end's reader of the five database files. It never looks at the
// header or the deletion flags: it seeks to offsets fixed by the layouts and
// reads each record in chunks. A short read marks the end of the data.
//
// The chunks come out of a block read ahead from the file, so that a walk over
// a database costs a few system calls per block rather than several per
// record. Bytes past the end of the block last read are asked of the file
// again, so a file that grew since then is read on.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/files/dos_file.h"

namespace tq::db {

struct DatabaseFile {
  DosFile handle;
  uint8_t status = 1;  // 0 after a successful open
  bool atEnd = false;  // set by any short read, until the file is closed
  // The reader's own position, and the block that holds the bytes of the
  // file from blockStart on.
  uint64_t position = 0;
  uint64_t blockStart = 0;
  std::vector<char> block;
};

struct AttorneyRecord {
  std::array<std::array<char, 65>, 13> lines;
};
struct CourtRecord {
  std::array<char, 30> description;
  std::array<std::array<char, 65>, 5> lines;
};
struct CaptionRecord {
  std::array<char, 30> description;
  std::array<std::array<char, 30>, 23> lines;
};
struct FormRecord {
  std::array<char, 6> number;
  std::array<char, 30> description;
  std::array<char, 12> fileName;
  char signatureFlag;
};
struct SignatureRecord {
  std::array<char, 25> description;
  char type;
  std::array<std::array<char, 40>, 14> lines;
};

enum class StepResult { kTaken, kNoRecord };

// Opens an existing file for reading and writing; never creates one.
DatabaseFile OpenDatabase(FileSystem& files, std::string_view name);
void SeekDatabase(DatabaseFile& file, uint32_t offset);
// Reads up to n bytes; when fewer arrive, atEnd is set and the rest of the
// buffer keeps what it held.
void ReadChunk(DatabaseFile& file, void* buffer, size_t n);
void CloseDatabase(DatabaseFile& file);

void ReadAttorney(DatabaseFile& file, AttorneyRecord& record);
// One step of the sequential walk; the caller seeks to the start offset first.
StepResult NextCourt(DatabaseFile& file, CourtRecord& record);
StepResult NextCaption(DatabaseFile& file, CaptionRecord& record);
StepResult NextSignature(DatabaseFile& file, SignatureRecord& record);
// Reads position k of FORMS.DBF into the caller's pre-filled record.
void ReadFormPosition(DatabaseFile& file, uint32_t k, FormRecord& record);

}  // namespace tq::db
