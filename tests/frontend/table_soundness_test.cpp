// The front end over damaged tables and tables from other programs: each one
// the table check refuses is not read, its line in the account gives the
// check's words, its WordPerfect files stay as they were and the run ends 1;
// each one it calls sound gives exactly the files of the same records under
// our own header.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/standard_rewrites.h"
#include "platform/console/memory_console.h"
#include "platform/files/tallied_file_system.h"
#include "temp_office.h"
#include "tests/support/dbf_builder.h"

namespace tq {
namespace {

namespace fs = std::filesystem;
using testing::DbfHeader;
using testing::TableBytes;
using testing::TempOffice;

using Files = std::map<std::string, std::string>;

struct Outcome {
  int exitCode = -1;
  std::string errors;
  Files files;  // every file of the office and of drive C: but COURTS.DBF
};

// Three courts, the second marked for deletion, as a dBASE III PLUS program
// writes them: header length 226 (0Dh, then 00h), memory addresses in the
// descriptors' reserved bytes, a CP437 capital E acute (90h).
std::string HarbourStyleCourts() {
  return TempOffice::Read(fs::path(TQ_FIXTURE_DIR) / "COURTS-0D00.DBF");
}

// The same records under the header we write.
std::string OurCourts() {
  return DbfHeader(db::kCourts, 3) + HarbourStyleCourts().substr(226);
}

Files Snapshot(const TempOffice& office) {
  Files files;
  for (const fs::path& root : {office.Office(), office.DriveC()}) {
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      const std::string name = entry.path().filename().string();
      if (!entry.is_regular_file() || name == "COURTS.DBF" || name.front() == '.') continue;
      files[fs::relative(entry.path(), root.parent_path()).string()] =
          TempOffice::Read(entry.path());
    }
  }
  return files;
}

int RunCourts(TempOffice& office, std::ostream& errors) {
  MemoryConsole console;
  console.SetHasTerminal(false);
  TalliedFileSystem tallied(office.files());
  Session session(console, false, tallied);
  ConfigurationRecord configuration;
  WorkingPaths paths;
  const auto rewrites = StandardRewrites();
  RunEnvironment environment{
      .session = session,
      .configuration = configuration,
      .paths = paths,
      .options = ReadOptionFlags("COURTS "),
      .rewrites = rewrites,
      .runChild = [](Console&) { return uint16_t{0}; },
      .writeLauncherMacros = {},
      .formsCheck = nullptr,
      .errors = &errors,
      .drives = &office.files().drives(),
      .currentFolder = {},
      .tally = &tallied,
      .driveMapError = {},
  };
  return RunFrontEnd(environment);
}

// A run over four older courts, whose files stand when COURTS.DBF is made by
// `make` and the courts menu is rewritten again.
Outcome RunOver(const std::function<void()>& make) {
  TempOffice office;
  ConfigurationRecord configuration;
  SetDefaultPaths(configuration);
  EXPECT_TRUE(SaveConfigurationFile(office.files(), configuration));
  std::ostringstream ignored;
  TempOffice::Write("COURTS.DBF",
                    TableBytes(db::kCourts, {{"Old 1"}, {"Old 2"}, {"Old 3"}, {"Old 4"}}));
  EXPECT_EQ(RunCourts(office, ignored), 0);
  make();
  Outcome outcome;
  std::ostringstream errors;
  outcome.exitCode = RunCourts(office, errors);
  outcome.errors = errors.str();
  outcome.files = Snapshot(office);
  return outcome;
}

Outcome RunWith(const std::string& courts) {
  return RunOver([&] { TempOffice::Write("COURTS.DBF", courts); });
}

std::string WithU32(std::string bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

TEST(TableSoundness, ARefusedTableIsNotReadAndASoundOneReadsAsOurs) {
  const std::string ours = OurCourts();
  const Outcome reference = RunWith(ours);
  ASSERT_EQ(reference.exitCode, 0) << reference.errors;
  const Outcome untouched = RunOver([] {});
  // Sparse: the records, then zeros to 2 GB, which cost no disk.
  const uint64_t sparseSize = uint64_t{1} << 31;
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string refusal;  // empty: read as our own table
  };
  const auto write = [](std::string bytes) {
    return [bytes] { TempOffice::Write("COURTS.DBF", bytes); };
  };
  std::string visualFoxPro = ours;
  visualFoxPro[0] = 0x30;
  const std::vector<Case> cases = {
      {"00h after the 0Dh", write(HarbourStyleCourts()), ""},
      {"empty file", write(""), "COURTS.DBF is empty (0 bytes)"},
      {"another database's layout",
       write(TableBytes(db::kCaptions, {{"Smith v. Jones", "SMITH"}, {"Doe v. Roe", "DOE"}})),
       "COURTS.DBF: its fields are not those of COURTS.DBF, which the front end reads at fixed "
       "offsets"},
      {"header cut to 100 bytes", write(ours.substr(0, 100)),
       "COURTS.DBF header length 225 is beyond the end of the file (100 bytes)"},
      {"header cut to 10 bytes", write(ours.substr(0, 10)),
       "COURTS.DBF is too short for a table header (10 bytes)"},
      {"count too small", write(WithU32(ours, 4, 2)),
       "COURTS.DBF: damaged: the header counts 2 records, but 3 whole records are there; "
       "nothing changes it until 'tqtable repair COURTS.DBF' counts them in"},
      {"count too large", write(WithU32(ours, 4, 5)),
       "COURTS.DBF record count 5 is beyond the end of the file (room for 3 records)"},
      {"no 1Ah", write(ours.substr(0, ours.size() - 1)),
       "COURTS.DBF: no 1Ah after the last record"},
      {"another program's version byte", write(visualFoxPro),
       "COURTS.DBF is not a dBASE III table (first byte 30h)"},
      {"sparse tail to 2 GB",
       [&] {
         TempOffice::Write("COURTS.DBF", ours);
         fs::resize_file("COURTS.DBF", sparseSize);
       },
       "COURTS.DBF: " + std::to_string(sparseSize - ours.size()) +
           " byte(s) after the last record the header counts (an append cut short); the next "
           "change cuts them off"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = RunOver(c.make);
    if (c.refusal.empty()) {
      EXPECT_EQ(outcome.exitCode, 0);
      EXPECT_EQ(outcome.errors, "");
      EXPECT_EQ(outcome.files, reference.files);
    } else {
      EXPECT_EQ(outcome.exitCode, 1);
      EXPECT_EQ(outcome.errors, "tquill51: " + c.refusal + ": the courts menu was not rewritten\n");
      EXPECT_EQ(outcome.files, untouched.files) << "the older courts' files stay";
    }
  }
}

// A table that Debian's python3-dbf writes (its own field offsets in the
// descriptors' reserved bytes) reads as ours.
TEST(TableSoundness, ATableWrittenByPythonDbfReadsAsOurs) {
  constexpr const char* kPython = "/usr/bin/python3";
  if (std::system((std::string(kPython) + " -c 'import dbf' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "python3-dbf is not installed";
  const Outcome reference = RunWith(OurCourts());
  const Outcome theirs = RunOver([&] {
    const std::string script = R"(
import dbf
t = dbf.Table('COURTS.DBF', 'CMENU_DESC C(30); C_LINE1 C(65); C_LINE2 C(65); C_LINE3 C(65); C_LINE4 C(65); C_LINE5 C(65)', dbf_type='db3', codepage='cp437')
t.open(dbf.READ_WRITE)
for row in [('Superior Court', 'IN THE SUPERIOR COURT OF THE', 'STATE OF CALIFORNIA', '', 'IN AND FOR THE COUNTY OF ?', ''),
            ('District Court', 'UNITED STATES DISTRICT COURT', '', 'CENTRAL DISTRICT', '', ''),
            ("Cour d'appel", "COUR D'APPEL DE QU\u00c9BEC", '', '', '', '')]:
    t.append(row)
dbf.delete(t[1])
t.close()
)";
    TempOffice::Write("make.py", script);
    ASSERT_EQ(std::system((std::string(kPython) + " make.py").c_str()), 0);
    fs::remove("make.py");
  });
  EXPECT_EQ(theirs.exitCode, 0) << theirs.errors;
  EXPECT_EQ(theirs.files, reference.files);
}

}  // namespace
}  // namespace tq
