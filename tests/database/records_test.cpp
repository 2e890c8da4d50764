// The fixed-offset reader against database files built byte by byte from the
// layouts: empty files, headers alone, records cut short, missing end marks,
// deleted records, NUL and high bytes, a 200 MB sparse file.

#include "database/records.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "database/layouts.h"
#include "platform/files/host_file_system.h"
#include "tests/support/dbf_builder.h"

namespace tq::db {
namespace {

namespace fs = std::filesystem;

class InTempDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    dir_ = fs::temp_directory_path() /
           ("tq_records_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  static void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  // The databases by bare name in the test's directory, as the front end
  // opens them.
  DatabaseFile OpenDatabase(std::string_view name) {
    HostFileSystem files{DriveFolders{}};
    return tq::db::OpenDatabase(files, name);
  }
  // The file as the walk sees a sound table with a header of the layout's
  // length and no end but the file's: the walk's own rules, on files that the
  // open's check would refuse.
  static DatabaseFile OpenForWalk(std::string_view name) {
    HostFileSystem files{DriveFolders{}};
    DatabaseFile file;
    file.handle = OpenDosFile(files, name, OpenMode::kReadWrite);
    file.status = file.handle.IsOpen() ? 0 : 1;
    file.dataEnd = std::numeric_limits<uint64_t>::max();
    return file;
  }
  fs::path old_, dir_;
};

// A header of the layout's length, for the walk (it never looks inside it).
std::string Header(const TableLayout& layout) {
  std::string h(layout.HeaderLength(), '\0');
  h[0] = 0x03;
  h[layout.HeaderLength() - 1] = 0x0D;
  return h;
}

// One record: the flag, then each field's text blank-padded to its width.
std::string Record(const TableLayout& layout, const std::vector<std::string>& values,
                   char flag = ' ') {
  std::string r(1, flag);
  for (size_t i = 0; i < layout.FieldCount(); ++i) {
    std::string v = i < values.size() ? values[i] : "";
    // resize works both ways: a short or missing value is filled with blanks, a value longer than
    // the field is cut. Either way the next field starts at its proper offset.
    v.resize(layout.fields[i].width, ' ');
    r += v;
  }
  // The layout's record length counts the flag byte as well: 1 + 30 + 5 * 65 = 356 for a court.
  EXPECT_EQ(r.size(), layout.RecordLength());
  return r;
}

// Takes the whole array, with its padding and any NUL, so the comparisons also cover the bytes
// after the visible text.
std::string Text(const auto& chars) {
  return std::string(chars.begin(), chars.end());
}
std::string Padded(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

TEST_F(InTempDirectory, OpenFailsOnMissingReadOnlyAndDirectory) {
  EXPECT_NE(OpenDatabase("COURTS.DBF").status, 0);
  WriteFile("COURTS.DBF", testing::DbfFile(kCourts, {}));
  ::chmod("COURTS.DBF", 0444);
  EXPECT_NE(OpenDatabase("COURTS.DBF").status, 0) << "read-only files must not open";
  ::chmod("COURTS.DBF", 0644);
  EXPECT_EQ(OpenDatabase("courts.dbf").status, 0) << "names resolve without regard to case";
  fs::create_directory("SIGS.DBF");
  EXPECT_NE(OpenDatabase("Sigs.DBF").status, 0);
}

// Courts and captions list a record only when the byte after it can be read.
struct WalkCase {
  const char* name;
  std::string tail;  // what follows the header
  int taken;
};

TEST_F(InTempDirectory, CourtWalkCountsOnlyRecordsWithTheirTrailer) {
  const std::string a = Record(kCourts, {"Superior Court", "SUPERIOR COURT"});
  const std::string b = Record(kCourts, {"District Court", "DISTRICT"}, '*');
  const std::vector<WalkCase> cases = {
      {"empty file", "", 0},
      {"header only, no marker", "", 0},
      {"no records", "\x1A", 0},
      {"one record", a + "\x1A", 1},
      {"two, second deleted", a + b + "\x1A", 2},
      {"last record without marker", a + b, 1},
      {"cut inside the last record", a + b.substr(0, 100), 1},
      {"cut inside the description", a + "\x1A" + "Sup", 1},
      // A 1Ah in a deletion flag's place is a trailer like any other.
      {"marker where a flag stands", a + "\x1A" + b.substr(1) + "\x1A", 2},
      {"marker as a description", a + "\x1A" + "\x1A" + b.substr(2) + "\x1A", 1},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("COURTS.DBF", std::string(c.name) == "empty file" ? "" : Header(kCourts) + c.tail);
    DatabaseFile file = OpenForWalk("COURTS.DBF");
    ASSERT_EQ(file.status, 0);
    SeekDatabase(file, kCourts.StartOffset());
    int taken = 0;
    CourtRecord record{};
    for (int step = 0; step < 10; ++step) {
      if (NextCourt(file, record) == StepResult::kTaken) ++taken;
    }
    EXPECT_EQ(taken, c.taken);
    EXPECT_TRUE(file.atEnd);
    CloseDatabase(file);
  }
}

TEST_F(InTempDirectory, CourtRecordFieldsLandInTheirMembers) {
  WriteFile("COURTS.DBF", Header(kCourts) +
                              Record(kCourts, {"Superior Court", "L1", "", "L3", "", "L5"}, '*') +
                              "\x1A");
  DatabaseFile file = OpenForWalk("COURTS.DBF");
  SeekDatabase(file, kCourts.StartOffset());
  CourtRecord record{};
  ASSERT_EQ(NextCourt(file, record), StepResult::kTaken) << "a deleted record is listed";
  EXPECT_EQ(Text(record.description), Padded("Superior Court", 30));
  EXPECT_EQ(Text(record.lines[0]), Padded("L1", 65));
  EXPECT_EQ(Text(record.lines[2]), Padded("L3", 65));
  EXPECT_EQ(Text(record.lines[4]), Padded("L5", 65));
  EXPECT_FALSE(file.atEnd);
  EXPECT_EQ(NextCourt(file, record), StepResult::kNoRecord);
  EXPECT_TRUE(file.atEnd);
}

TEST_F(InTempDirectory, CaptionWalkNeedsTheTrailerToo) {
  std::vector<std::string> values = {"Divorce"};
  for (int i = 1; i <= 23; ++i) values.push_back("B" + std::to_string(i));
  const std::string r = Record(kCaptions, values);
  for (const auto& [tail, expected] :
       std::vector<std::pair<std::string, int>>{{r + r + "\x1A", 2}, {r + r, 1}, {"\x1A", 0}}) {
    WriteFile("Captions.DBF", Header(kCaptions) + tail);
    DatabaseFile file = OpenForWalk("CAPTIONS.DBF");
    ASSERT_EQ(file.status, 0);
    SeekDatabase(file, kCaptions.StartOffset());
    CaptionRecord record{};
    int taken = 0;
    while (!file.atEnd) taken += NextCaption(file, record) == StepResult::kTaken;
    EXPECT_EQ(taken, expected);
    if (expected > 0) {
      EXPECT_EQ(Text(record.description), Padded("Divorce", 30));
      EXPECT_EQ(Text(record.lines[22]), Padded("B23", 30));
    }
  }
}

TEST_F(InTempDirectory, SignatureWalkKeepsTheLastRecordWithoutMarker) {
  std::vector<std::string> p = {"Smith, John A.", "P", "JOHN A. SMITH"};
  std::vector<std::string> l = {"Doe, Jane", "L", "Jane Doe"};
  p.resize(16);
  l.resize(16);
  p[15] = "Attorney(s) for";
  const std::string rp = Record(kSignatures, p);
  const std::string rl = Record(kSignatures, l);
  struct Case {
    const char* name;
    std::string tail;
    std::string types;
  };
  const std::vector<Case> cases = {
      {"with marker", rp + rl + "\x1A", "PL"},
      {"without marker", rp + rl, "PL"},
      {"cut in the lines", rp + rl.substr(0, 300), "P"},
      {"cut in the type", rp + rl.substr(0, 25), "P"},
      {"no records", "\x1A", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("SIGS.DBF", Header(kSignatures) + c.tail);
    DatabaseFile file = OpenForWalk("Sigs.DBF");
    ASSERT_EQ(file.status, 0);
    SeekDatabase(file, kSignatures.StartOffset());
    std::string types;
    SignatureRecord record{};
    while (!file.atEnd) {
      if (NextSignature(file, record) == StepResult::kTaken) {
        types += record.type;
        if (record.type == 'P') {
          EXPECT_EQ(Text(record.description), Padded("Smith, John A.", 25));
          EXPECT_EQ(Text(record.lines[0]), Padded("JOHN A. SMITH", 40));
          EXPECT_EQ(Text(record.lines[13]), Padded("Attorney(s) for", 40));
        }
      }
    }
    EXPECT_EQ(types, c.types);
  }
}

TEST_F(InTempDirectory, SignatureDescriptionStartingWithEndMarkBecomesBlanks) {
  std::vector<std::string> v = {
      "\x1A"
      "bc",
      "L", "line"};
  WriteFile("SIGS.DBF", Header(kSignatures) + Record(kSignatures, v) + "\x1A");
  DatabaseFile file = OpenForWalk("SIGS.DBF");
  SeekDatabase(file, kSignatures.StartOffset());
  SignatureRecord record{};
  ASSERT_EQ(NextSignature(file, record), StepResult::kTaken);
  EXPECT_EQ(Text(record.description), std::string(25, ' '));
}

// The state a form record has before a read. Number, description and flag hold blanks and the file
// name holds NULs, so a piece that could not be read can be told from one that was.
FormRecord PreFilled() {
  FormRecord r{};
  r.number.fill(' ');
  r.description.fill(' ');
  r.fileName.fill('\0');
  r.signatureFlag = ' ';
  return r;
}

TEST_F(InTempDirectory, FormPositionsReadTheirPiecesAndNothingPastTheEnd) {
  WriteFile("FORMS.DBF", Header(kForms) +
                             Record(kForms, {" 0.500", "Lease", "comments", "LEASE.WP", "P"}) +
                             Record(kForms,
                                    {" 2.000",
                                     "\x1A"
                                     "Will",
                                     "", "WILL.WP", "N"},
                                    '*') +
                             "\x1A");
  DatabaseFile file = OpenForWalk("FORMS.DBF");
  ASSERT_EQ(file.status, 0);
  FormRecord r = PreFilled();
  ReadFormPosition(file, 0, r);
  EXPECT_EQ(Text(r.number), " 0.500");
  EXPECT_EQ(Text(r.description), Padded("Lease", 30));
  EXPECT_EQ(Text(r.fileName), Padded("LEASE.WP", 12));
  EXPECT_EQ(r.signatureFlag, 'P');
  EXPECT_FALSE(file.atEnd);

  r = PreFilled();
  ReadFormPosition(file, 1, r);
  EXPECT_EQ(Text(r.number), " 2.000");
  EXPECT_EQ(Text(r.description), std::string(30, ' ')) << "1Ah description becomes blanks";
  EXPECT_EQ(Text(r.fileName), Padded("WILL.WP", 12));
  EXPECT_EQ(r.signatureFlag, 'N');
  // The second record's trailer is the file's last byte: still not at the end.
  EXPECT_FALSE(file.atEnd);

  for (uint32_t k : {2u, 3u, 1000u, 4000000000u}) {
    r = PreFilled();
    ReadFormPosition(file, k, r);
    EXPECT_TRUE(file.atEnd);
    EXPECT_EQ(Text(r.number), "      ") << k;
    EXPECT_EQ(Text(r.description), std::string(30, ' '));
    EXPECT_EQ(Text(r.fileName), std::string(12, '\0'));
    EXPECT_EQ(r.signatureFlag, ' ');
  }
}

TEST_F(InTempDirectory, AttorneyReadsThe845BytesOfTheFirstRecord) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 13; ++i) lines.push_back("Line " + std::to_string(i));
  const std::string record = Record(kAttorney, lines);
  struct Case {
    const char* name;
    std::string tail;
    bool atEnd;
    int filled;  // lines taken from the file
  };
  for (const Case& c :
       std::vector<Case>{{"one record", record + "\x1A", false, 13},
                         {"no records", "\x1A", true, 0},
                         {"header only", "", true, 0},
                         {"cut after line 2", record.substr(0, 1 + 130), true, 2}}) {
    SCOPED_TRACE(c.name);
    WriteFile("ATTORNEY.DBF", Header(kAttorney) + c.tail);
    DatabaseFile file = OpenForWalk("Attorney.DBF");
    ASSERT_EQ(file.status, 0);
    AttorneyRecord r;
    for (auto& line : r.lines) line.fill('#');
    ReadAttorney(file, r);
    EXPECT_EQ(file.atEnd, c.atEnd);
    for (int i = 0; i < 13; ++i) {
      EXPECT_EQ(Text(r.lines[i]), i < c.filled ? Padded(lines[i], 65) : std::string(65, '#')) << i;
    }
  }
}

TEST_F(InTempDirectory, NulAndHighBytesArriveUnchanged) {
  std::string desc(
      "\0\x80\xFF"
      "abc",
      6);
  WriteFile("COURTS.DBF", Header(kCourts) + Record(kCourts, {desc, "\xE9t\xE9"}) + "\x1A");
  DatabaseFile file = OpenForWalk("COURTS.DBF");
  SeekDatabase(file, kCourts.StartOffset());
  CourtRecord r{};
  ASSERT_EQ(NextCourt(file, r), StepResult::kTaken);
  EXPECT_EQ(Text(r.description), Padded(desc, 30));
  EXPECT_EQ(Text(r.lines[0]), Padded("\xE9t\xE9", 65));
}

TEST_F(InTempDirectory, SparseFileOf200MegabytesEndsWhereTheDataEnds) {
  const uint64_t size = 200ull * 1024 * 1024;
  {
    const int fd = ::open("FORMS.DBF", O_CREAT | O_RDWR | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ::close(fd);
  }
  DatabaseFile file = OpenForWalk("FORMS.DBF");
  ASSERT_EQ(file.status, 0);
  const uint32_t complete = static_cast<uint32_t>((size - kForms.StartOffset()) / 115);
  FormRecord r = PreFilled();
  // The last position whose trailer still lies in the file reads in full.
  ReadFormPosition(file, complete - 1, r);
  EXPECT_FALSE(file.atEnd);
  EXPECT_EQ(Text(r.number), std::string(6, '\0'));
  r = PreFilled();
  ReadFormPosition(file, complete + 1, r);
  EXPECT_TRUE(file.atEnd);
  EXPECT_EQ(Text(r.number), "      ");
  CloseDatabase(file);

  fs::rename("FORMS.DBF", "COURTS.DBF");
  file = OpenForWalk("COURTS.DBF");
  // Walk from the last few records: all NUL, so each complete one is taken.
  const uint32_t records = static_cast<uint32_t>((size - kCourts.StartOffset()) / 356);
  SeekDatabase(file, static_cast<uint32_t>(kCourts.StartOffset() + 356ull * (records - 2)));
  CourtRecord c{};
  int taken = 0;
  while (!file.atEnd) taken += NextCourt(file, c) == StepResult::kTaken;
  // Both lie wholly in the file, trailer included; the piece after them does not.
  EXPECT_EQ(taken, 2);
}

// A database larger than the reader's read-ahead: records that straddle the
// boundary of a block arrive whole, and each in its place.
TEST_F(InTempDirectory, LongWalkDeliversEveryRecordAcrossReadBlocks) {
  constexpr int kCount = 500;  // about 175 kB
  std::string bytes = Header(kCourts);
  for (int i = 0; i < kCount; ++i)
    bytes += Record(kCourts, {"Court " + std::to_string(i), "LINE " + std::to_string(i)});
  WriteFile("COURTS.DBF", bytes + "\x1A");
  DatabaseFile file = OpenForWalk("COURTS.DBF");
  ASSERT_EQ(file.status, 0);
  SeekDatabase(file, kCourts.StartOffset());
  CourtRecord r{};
  int taken = 0;
  while (NextCourt(file, r) == StepResult::kTaken) {
    ASSERT_EQ(Text(r.description), Padded("Court " + std::to_string(taken), 30));
    ASSERT_EQ(Text(r.lines[0]), Padded("LINE " + std::to_string(taken), 65));
    ++taken;
  }
  EXPECT_EQ(taken, kCount);
  EXPECT_TRUE(file.atEnd);

  // Forms positions read backwards: each one from its own offset.
  bytes = Header(kForms);
  for (int i = 0; i < kCount; ++i)
    bytes += Record(kForms, {" 1.000", "Form " + std::to_string(i), "", "F" + std::to_string(i)});
  WriteFile("FORMS.DBF", bytes + "\x1A");
  DatabaseFile forms = OpenForWalk("FORMS.DBF");
  for (int k = kCount - 1; k >= 0; k -= 7) {
    FormRecord f = PreFilled();
    ReadFormPosition(forms, static_cast<uint32_t>(k), f);
    ASSERT_EQ(Text(f.description), Padded("Form " + std::to_string(k), 30));
    ASSERT_EQ(Text(f.fileName), Padded("F" + std::to_string(k), 12));
  }
  EXPECT_FALSE(forms.atEnd);
}

// The file is opened once per walk, but another program may change it in the
// meantime: bytes added after a short read are read, and a file cut short is
// not read past its new end beyond what was already read ahead.
TEST_F(InTempDirectory, AFileThatGrowsOrShrinksIsReadAsItIsNow) {
  const std::string a = Record(kCourts, {"First"});
  const std::string b = Record(kCourts, {"Second"});
  WriteFile("COURTS.DBF", Header(kCourts) + a);
  DatabaseFile file = OpenForWalk("COURTS.DBF");
  ASSERT_EQ(file.status, 0);
  SeekDatabase(file, kCourts.StartOffset());
  CourtRecord r{};
  EXPECT_EQ(NextCourt(file, r), StepResult::kNoRecord) << "no trailer yet";
  EXPECT_TRUE(file.atEnd);
  std::ofstream("COURTS.DBF", std::ios::binary | std::ios::app) << "*" + b.substr(1) + "\x1A";
  // The end stays reported; the bytes read now are the new ones.
  SeekDatabase(file, static_cast<uint32_t>(kCourts.StartOffset() + a.size()));
  std::array<char, 30> description{};
  ReadChunk(file, description.data(), description.size());
  EXPECT_EQ(Text(description), Padded("Second", 30));
  CloseDatabase(file);

  std::string many = Header(kCourts);
  for (int i = 0; i < 400; ++i) many += a;
  WriteFile("COURTS.DBF", many + "\x1A");
  file = OpenForWalk("COURTS.DBF");
  SeekDatabase(file, kCourts.StartOffset());
  ASSERT_EQ(NextCourt(file, r), StepResult::kTaken);
  ASSERT_EQ(::truncate("COURTS.DBF", static_cast<off_t>(kCourts.StartOffset() + a.size())), 0);
  file.atEnd = false;
  SeekDatabase(file, static_cast<uint32_t>(kCourts.StartOffset() + 300 * a.size()));
  r.description.fill('#');
  EXPECT_EQ(NextCourt(file, r), StepResult::kNoRecord);
  EXPECT_TRUE(file.atEnd);
  EXPECT_EQ(Text(r.description), std::string(30, '#')) << "nothing read past the new end";
}

// A sound table is read from its own header's length and only as far as its
// count: a 00h after the 0Dh moves every offset one byte on, and a record that
// another program appends after the open, but has not yet counted, is not read.
TEST_F(InTempDirectory, ASoundTableIsReadFromItsHeadersLengthAndUnderItsCount) {
  const std::string a = Record(kCourts, {"First", "FIRST"});
  const std::string b = Record(kCourts, {"Second", "SECOND"});
  const std::string ours = testing::DbfHeader(kCourts, 2) + a + b + "\x1A";
  std::string zeroAfter = ours;
  zeroAfter.insert(kCourts.HeaderLength(), 1, '\0');
  zeroAfter[8] = static_cast<char>(kCourts.HeaderLength() + 1);
  for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
           {"our header", ours}, {"00h after the 0Dh", zeroAfter}}) {
    SCOPED_TRACE(name);
    WriteFile("COURTS.DBF", bytes);
    DatabaseFile file = OpenDatabase("COURTS.DBF");
    ASSERT_EQ(file.status, 0) << file.refusal;
    // The 1Ah gives way to a third record, the count still 2.
    std::string grown = bytes;
    grown.back() = ' ';
    grown += Record(kCourts, {"Third"}).substr(1) + "\x1A";
    WriteFile("COURTS.DBF", grown);
    SeekDatabase(file, kCourts.StartOffset());
    std::vector<std::string> read;
    CourtRecord r{};
    while (!file.atEnd)
      if (NextCourt(file, r) == StepResult::kTaken)
        read.push_back(Text(r.description) + "|" + Text(r.lines[0]).substr(0, 6));
    EXPECT_EQ(read, (std::vector<std::string>{Padded("First", 30) + "|FIRST ",
                                              Padded("Second", 30) + "|SECOND"}));
  }
}

// A table that opens but is not sound is not read: its status says the open
// failed, and the check's words say why, under the database's own name.
TEST_F(InTempDirectory, AnUnsoundTableIsRefusedInTheChecksWords) {
  struct Case {
    const char* file;
    const char* opened;
    std::string bytes;
    std::string refusal;
  };
  const std::string court = Record(kCourts, {"Superior"});
  const std::vector<Case> cases = {
      {"COURTS.DBF", "COURTS.DBF", "", "COURTS.DBF is empty (0 bytes)"},
      {"captions.dbf", "Captions.DBF", testing::DbfFile(kCourts, {}),
       "CAPTIONS.DBF: its fields are not those of CAPTIONS.DBF, which the front end reads at "
       "fixed offsets"},
      {"COURTS.DBF", "COURTS.DBF", testing::DbfHeader(kCourts, 1) + court,
       "COURTS.DBF: no 1Ah after the last record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusal);
    WriteFile(c.file, c.bytes);
    DatabaseFile file = OpenDatabase(c.opened);
    EXPECT_NE(file.status, 0);
    EXPECT_EQ(file.refusal, c.refusal);
    EXPECT_FALSE(file.handle.IsOpen());
    fs::remove(c.file);
  }
}

}  // namespace
}  // namespace tq::db
