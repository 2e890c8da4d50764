// Arbitrary bytes as each of the five database files, read by the fixed-offset
// reader and written out by the primary-file writers in a scratch directory:
// the bytes as they are, which the open's check mostly refuses (and must then
// say why), or as the records of a sound table, which it must let through.
// Every file written must keep its prefix and hold exactly the bytes its
// record calls for, and the reader must stop on any input.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "database/layouts.h"
#include "database/records.h"
#include "fuzz/sound_table.h"
#include "platform/console/memory_console.h"
#include "platform/files/host_file_system.h"
#include "wpoutput/primary_files.h"
#include "wpoutput/wpwriter.h"

namespace {

namespace fs = std::filesystem;
using namespace tq;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "reader_fuzz: %s\n", what);
    std::abort();
  }
}

// A file that cannot be opened reads as empty, so it then fails the caller's check on length or
// content instead of passing unnoticed.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string kPrefix(reinterpret_cast<const char*>(kDocumentPrefix), kDocumentPrefixSize);
// The length is given because the code holds zero bytes, at which a plain C string would stop. It
// closes each checked document, followed by a path or name and "~".
const std::string kChain("\xDE\x28\x04\x00\x04\x00\x28\xDE", 8);
constexpr size_t kPromptSize = 47;

// The size of a line as written: its trimmed text, 46 more bytes per "?".
template <size_t W>
size_t LineSize(const std::array<char, W>& line, bool trimLeft) {
  // A line that fills its array has no NUL; find then gives the end, and the whole array is the
  // text.
  std::string_view text(line.data(), std::find(line.begin(), line.end(), '\0') - line.begin());
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (trimLeft) {
    while (text.size() > 1 && text.front() == ' ') text.remove_prefix(1);
    if (text == " ") text = {};
  }
  // Each "?" is written as 47 bytes in place of its own one. "  Re: ?  " comes to 5 + 46 = 51 with
  // trimLeft and to 53 without it, as the two leading blanks then count.
  return text.size() + (kPromptSize - 1) * std::count(text.begin(), text.end(), '?');
}

// bodySize is everything after the prefix, the ending included. The caller works it out from the
// record, so one byte too many or too few from the writer fails here.
void CheckDocument(const fs::path& file, size_t bodySize, std::string_view ending) {
  const std::string bytes = ReadAll(file);
  Check(bytes.size() == kDocumentPrefixSize + bodySize, "document length");
  Check(bytes.compare(0, kDocumentPrefixSize, kPrefix) == 0, "document prefix");
  Check(bytes.size() >= ending.size() &&
            bytes.compare(bytes.size() - ending.size(), ending.size(), ending) == 0,
        "closing merge code");
}

// Ten characters are copied without a NUL; the zeroed array supplies it. kProductLength must stay
// in step with this path, as every expected size counts it.
const PathText kProduct = [] {
  PathText p{};
  std::memcpy(p.data(), "C:\\TQUILL\\", 10);
  return p;
}();
constexpr size_t kProductLength = 10;

// Whether the walk may begin: a table the open refuses says why, and one made
// sound is never refused.
bool Opened(const db::DatabaseFile& file, bool sound) {
  Check(file.status == 0 || !file.refusal.empty(), "a refusal without its words");
  Check(!sound || file.status == 0, "a sound table refused");
  return file.status == 0;
}

// The pattern for captions and signatures too: step through the records, work out the size each
// file should have, let the writer make it, then compare.
void Courts(FileSystem& files, bool sound) {
  db::DatabaseFile file = db::OpenDatabase(files, "COURTS.DBF");
  if (!Opened(file, sound)) return;
  db::SeekDatabase(file, db::kCourts.StartOffset());
  db::CourtRecord record{};
  // n goes up at every step, also for a record that is not taken, so file names follow the
  // position in the table and may have gaps.
  for (int n = 1; !file.atEnd; ++n) {
    if (db::NextCourt(file, record) != db::StepResult::kTaken) continue;
    // A record whose first line begins with 1Ah must leave no file at all.
    const bool skipped = record.lines[0][0] == 0x1A;
    // The fixed part is 35 bytes, of which 8 are the chain code, 10 the product path and 13
    // "-Lin8&11.WPM~". last stays 0 when every line is empty, so the first line is still counted.
    size_t last = 0, body = 1 + 1 + 2 + 8 + kProductLength + 13;
    for (size_t i = 0; i < record.lines.size(); ++i) {
      if (LineSize(record.lines[i], true) > 0) last = i;
    }
    for (size_t i = 0; i <= last; ++i) {
      const size_t size = LineSize(record.lines[i], true);
      // An empty line costs 1 byte and a filled one 11 more than its text, so "AB" adds 13. Empty
      // lines after the last filled one are not written and add nothing.
      body += 1 + (size > 0 ? 9 + size + 1 : 0);
    }
    const std::string name = "-CRT" + FormatNumber(n) + ".PF";
    WriteCourtFile(files, kProduct, record.lines, name);
    // The name is relative and so falls in the scratch directory. That is new for each input and n
    // never repeats, so a file found here comes from this very call.
    Check(fs::exists(name) != skipped, "court file created");
    if (!skipped) CheckDocument(name, body, kChain + "C:\\TQUILL\\-Lin8&11.WPM~");
  }
  db::CloseDatabase(file);
}

void Captions(FileSystem& files, bool sound) {
  db::DatabaseFile file = db::OpenDatabase(files, "CAPTIONS.DBF");
  if (!Opened(file, sound)) return;
  db::SeekDatabase(file, db::kCaptions.StartOffset());
  db::CaptionRecord record{};
  for (int n = 1; !file.atEnd; ++n) {
    if (db::NextCaption(file, record) != db::StepResult::kTaken) continue;
    const bool skipped = record.lines[0][0] == 0x1A;
    // 30 fixed bytes: the chain code, the product path and the 12 of "-Parens.WPM~".
    size_t last = 0, body = 8 + kProductLength + 12;
    for (size_t i = 0; i < record.lines.size(); ++i) {
      if (LineSize(record.lines[i], false) > 0) last = i;
    }
    // Leading blanks are kept here, unlike in the courts, and one byte parts each line from the
    // next: "AB" and "C" come to 2 + 1 + 1 = 4.
    for (size_t i = 0; i <= last; ++i) body += LineSize(record.lines[i], false) + (i < last);
    const std::string name = "-BOX" + FormatNumber(n) + ".PF";
    WriteCaptionFile(files, kProduct, record.lines, name);
    Check(fs::exists(name) != skipped, "caption file created");
    if (!skipped) CheckDocument(name, body, kChain + "C:\\TQUILL\\-Parens.WPM~");
  }
  db::CloseDatabase(file);
}

void Signatures(FileSystem& files, bool sound) {
  db::DatabaseFile file = db::OpenDatabase(files, "SIGS.DBF");
  if (!Opened(file, sound)) return;
  db::SeekDatabase(file, db::kSignatures.StartOffset());
  db::SignatureRecord record{};
  for (int n = 1; !file.atEnd; ++n) {
    if (db::NextSignature(file, record) != db::StepResult::kTaken) continue;
    for (char kind : {'P', 'L'}) {
      // Each kind works on its own copy, so nothing the first writer does to the lines can reach
      // the second.
      db::SignatureRecord copy = record;
      const bool skipped = copy.lines[0][0] == 0x1A;
      // 26 fixed bytes for P, and two more for L.
      size_t last = 0, body = 8 + kProductLength + 8 + (kind == 'L' ? 2 : 0);
      for (size_t i = 0; i < copy.lines.size(); ++i) {
        if (LineSize(copy.lines[i], false) > 0) last = i;
      }
      for (size_t i = 0; i <= last; ++i) body += LineSize(copy.lines[i], false) + (i < last);
      const size_t lastText =
          std::min<size_t>(40, std::find(copy.lines[last].begin(), copy.lines[last].end(), '\0') -
                                   copy.lines[last].begin());
      std::string_view t(copy.lines[last].data(), lastText);
      while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
      // A P file has one more byte when its last line, cut to 40 characters and trimmed on the
      // right, is shorter than 40: "By:" adds it, 40 full characters do not. A "?" counts as one
      // character here, not as its prompt.
      if (kind == 'P' && t.size() < 40) body += 1;
      const std::string name = std::string(1, kind) + "SIG" + FormatNumber(n) + ".PF";
      WriteSignatureFile(files, kProduct, copy.lines, name, kind);
      Check(fs::exists(name) != skipped, "signature file created");
      if (!skipped) {
        CheckDocument(name, body,
                      kChain + "C:\\TQUILL\\" + (kind == 'L' ? "AftLSig~" : "AftPSig~"));
      }
    }
  }
  db::CloseDatabase(file);
}

// Only reading is tried here; no document is written. There is no seek either, as each call is
// told its position by number.
void Forms(FileSystem& files, bool sound) {
  db::DatabaseFile file = db::OpenDatabase(files, "FORMS.DBF");
  if (!Opened(file, sound)) return;
  for (uint32_t k = 0; !file.atEnd; ++k) {
    // Turns a reader that never reaches the end into a failure at once, where the fuzzer would
    // otherwise only see a hang.
    Check(k < 100000, "forms positions never end");
    db::FormRecord record{};
    db::ReadFormPosition(file, k, record);
  }
  db::CloseDatabase(file);
}

void Attorney(FileSystem& files, bool sound) {
  const std::string tmpl = kPrefix + "template";
  // The stream is a temporary and closes at the end of the statement, so the template is complete
  // on disk before WriteStartFile needs it.
  std::ofstream("PLEAD51.FMT", std::ios::binary) << tmpl;
  db::DatabaseFile file = db::OpenDatabase(files, "Attorney.DBF");
  if (!Opened(file, sound)) return;
  db::AttorneyRecord record;
  // Any line ReadAttorney leaves alone is then blank.
  for (auto& line : record.lines) line.fill(' ');
  db::ReadAttorney(file, record);
  db::CloseDatabase(file);
  MemoryConsole console;
  Session session(console, false, files);
  WriteStartFile(session, kProduct, record.lines);
  const std::string bytes = ReadAll("-START.PF");
  Check(bytes.compare(0, tmpl.size(), tmpl) == 0, "template copied first");
  const std::string ending = kChain + "C:\\TQUILL\\-GetClnt.WPM~";
  // The strict comparison demands something between the template and the ending. The exact length
  // is not worked out here, unlike for the other documents.
  Check(bytes.size() > tmpl.size() + ending.size() &&
            bytes.compare(bytes.size() - ending.size(), ending.size(), ending) == 0,
        "start file ending");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // mkdtemp writes the name it made into this array, so it cannot be a string constant.
  char pattern[] = "/tmp/tq-reader-fuzz-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 0;
  const fs::path dir = pattern;
  const fs::path old = fs::current_path();
  // Must come before any table is written or opened, since all of them go by relative names.
  fs::current_path(dir);
  HostFileSystem files(DriveFolders{});
  // An odd first byte makes the rest the records of a sound table, so that
  // inputs reach the walk; an even one takes the input as the whole file.
  const bool sound = size > 0 && (data[0] & 1) != 0;
  // The odd byte that chose a sound table is left out of the records; an even one stays as the
  // first byte of the file.
  const std::string bytes(reinterpret_cast<const char*>(data) + (sound ? 1 : 0),
                          size - (sound ? 1 : 0));
  // The same bytes go under every table's name, shaped to each layout when sound. Each stream
  // closes with its statement, so the files are complete before the first open.
  for (const auto* table : db::kAllTables)
    std::ofstream(std::string(table->fileName), std::ios::binary)
        << (sound ? fuzzing::SoundTable(*table, bytes) : bytes);
  Attorney(files, sound);
  Courts(files, sound);
  Captions(files, sound);
  Forms(files, sound);
  Signatures(files, sound);
  // Leaves the scratch directory before deleting it. A failed check aborts earlier and so leaves
  // the files behind to look at.
  fs::current_path(old);
  fs::remove_all(dir);
  return 0;
}
