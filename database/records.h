// The front end's reader of the five database files. It reads a table only
// when the table engine's check calls it sound (the same check and words as
// `tqtable check`): a header that is none, another database's fields, a
// count that disagrees with the file's size are refused, never read as
// records. A sound table is read at the offsets fixed by its layout, counted
// from its own header's length (one byte on when a 00h follows the 0Dh, as
// other dBASE programs write it), and nothing past the records its header
// counts and the 1Ah after them.
//
// The chunks come out of a block read ahead from the file, so that a walk over
// a database costs a few system calls per block rather than several per
// record.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/dos_file.h"

namespace tq::db {

struct DatabaseFile {
  DosFile handle;
  uint8_t status = 1;  // 0 after a successful open
  bool atEnd = false;  // set by any short read, until the file is closed
  // Why a file that opened is not read: the check's words, one finding after
  // another ("COURTS.DBF is empty (0 bytes)"); empty when it is read or did
  // not open.
  std::string refusal;
  // The table's header length beyond its layout's, added to every offset.
  uint64_t headerShift = 0;
  // Just past the 1Ah after the counted records: reads stop there.
  uint64_t dataEnd = 0;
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

// Opens an existing file for reading and writing, never creating one, and
// checks it; `status` is 0 only for a sound table.
DatabaseFile OpenDatabase(FileSystem& files, std::string_view name);
// `offset` as the layout gives it, for a header of the layout's length.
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
