// Other dBASE readers and writers against ours: Python's dbfread must read
// every table tqtable writes (import, pack, repair) with the same values, and a table written by
// python3-dbf must open, index and dump correctly here.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "command_runner.h"
#include "office/product_directory.h"
#include "table_fixtures.h"

namespace tq::table {
namespace {

using testing::Quote;
using testing::RunResult;
using testing::RunShell;
using testing::TempFolder;

// Drives the tqtable program through the shell and sets its output against Python scripts that
// read the same files by other code. Two tests start from tables made here and compare a dump with
// what dbfread or a hand-written index walker finds; the third starts from a table made in Python
// and finishes with Python reading our append. The scripts are string constants, written to a
// scratch folder before they run, and they answer by exit status and printed text. Within a test
// the steps work on the same files one after another, so their order matters.
constexpr const char* kPython = "/usr/bin/python3";

// Tries the import in a separate interpreter: Python exits with a nonzero status when it fails,
// and the caller then skips its test. The module name goes into the command between single quotes
// as it stands, so it must be a plain identifier.
bool HasModule(const TempFolder& scratch, const std::string& module) {
  return RunShell(scratch, std::string(kPython) + " -c 'import " + module + "'").status == 0;
}

// Compares a table as dbfread reads it with our CSV dump of it, record by
// record; prints OK or what differs.
constexpr const char* kCompareScript = R"(
import csv, sys, dbfread
table, dump = sys.argv[1], sys.argv[2]
ours = [r for r in csv.DictReader(open(dump, encoding='utf-8', newline='')) if r['_DELETED'] != '*']
theirs = list(dbfread.DBF(table, encoding='cp437', char_decode_errors='strict'))
if len(ours) != len(theirs):
    sys.exit('%d records here, %d for dbfread' % (len(ours), len(theirs)))
for i, (a, b) in enumerate(zip(ours, theirs)):
    for name, value in b.items():
        mine = a[name]
        if isinstance(value, (int, float)) or value is None:
            same = (value is None and mine == '') or (mine != '' and value is not None and abs(float(mine) - value) < 1e-9)
        else:
            same = mine == value
        if not same:
            sys.exit('record %d field %s: %r here, %r for dbfread' % (i + 1, name, mine, value))
print('OK')
)";

// GoogleTest constructs a new fixture for each test, so no test sees another's tables. Scripts and
// dumps go to scratch_, and office_ holds the tables and indexes under test.
class InteropTest : public ::testing::Test {
 protected:
  // The arguments become part of a shell command unquoted, so callers must quote paths themselves,
  // as Path does. The input is the CSV text that an import reads.
  RunResult Tq(const std::string& args, const std::string& input = "") {
    return RunShell(scratch_, std::string(TQTABLE_PATH) + " " + args, input);
  }
  // The result is quoted for a shell command and is no use for opening a file; code that opens a
  // table directly takes office_ / name instead.
  std::string Path(const std::string& name) { return Quote(office_ / name); }
  TempFolder scratch_;
  TempFolder office_;
};

TEST_F(InteropTest, DbfreadReadsEveryTableTqtableWritesWithTheSameValues) {
  if (!HasModule(scratch_, "dbfread")) GTEST_SKIP() << "python3-dbfread is not installed";
  ASSERT_EQ(Tq("create " + Quote(office_.path().string())).status, 0);
  // The values are chosen to strain both the CSV and the table: commas and doubled quotation marks
  // inside fields, an empty full_desc, form numbers from 0.5 to 99.999, and letters outside ASCII.
  // Those letters all exist in code page 437, which the compare script decodes strictly, so a byte
  // written in another encoding shows up as a different character or an error.
  const std::pair<const char*, const char*> imports[] = {
      {"ATTORNEY.DBF", "aline1,aline13\n\"Jane Roe, Esq.\",Attorney(s) for ?\n"},
      {"COURTS.DBF", "cmenu_desc,c_line1\nSuperior Court,IN THE SUPERIOR COURT\nÄppeals,é ñ ½\n"},
      {"CAPTIONS.DBF", "bmenu_desc,bline1,bline23\nDivorce,\"In re the Marriage of\",______\n"},
      {"FORMS.DBF",
       "form_num,fmenu_desc,full_desc,file_name,need_sig\n0.5,Notice,\"say \"\"hi\"\"\",N.WP,P\n"
       "99.999,Last,,L.WP,N\n12,Mid,,M.WP,L\n"},
      {"SIGS.DBF", "smenu_desc,sig_type,sline1\n\"Roe, Jane\",P,/s/ Jane Roe\n"},
  };
  for (const auto& [table, csv] : imports) {
    SCOPED_TRACE(table);
    ASSERT_EQ(Tq("import " + Path(table), csv).status, 0);
  }
  // A pack rewrites the whole file: read that too.
  ASSERT_EQ(Tq("pack " + Path("FORMS.DBF")).status, 0);
  // A repair rewrites the header of a table whose count leaves a record out:
  // another reader then sees both records again.
  {
    // Opening with both in and out keeps the file's contents, where out alone would empty it. The
    // block closes the stream, so the changed bytes are in the file before the check below starts
    // its own process.
    std::fstream courts(office_ / "COURTS.DBF", std::ios::in | std::ios::out | std::ios::binary);
    // Bytes 4 to 7 of a dBASE header hold the record count, lowest byte first. The import above
    // put two courts in the table; writing 01 00 00 00 makes the header claim one, while the
    // second record's bytes stay in the file.
    courts.seekp(4);
    courts.write("\x01\x00\x00\x00", 4);
  }
  // The check must notice the wrong count first; otherwise the repair that follows would prove
  // nothing.
  ASSERT_NE(Tq("check " + Path("COURTS.DBF")).status, 0);
  ASSERT_EQ(Tq("repair " + Path("COURTS.DBF") + " --yes").status, 0);
  const std::string repaired = Tq("dump " + Path("COURTS.DBF")).out;
  // Three line ends are the header row and the two courts. No field of this table holds a line
  // break, so counting them counts rows.
  EXPECT_EQ(std::count(repaired.begin(), repaired.end(), '\n'), 3) << repaired;
  for (const db::TableLayout* layout : db::kAllTables) {
    const std::string table(layout->fileName);
    SCOPED_TRACE(table);
    // The dump is taken as UTF-8 text with a _DELETED column. The script drops rows marked *
    // there, because dbfread leaves deleted records out when it iterates, and the two lists are
    // then paired by position. A blank number, None for dbfread, has to be an empty field in the
    // dump.
    RunResult dump = Tq("dump " + Path(table));
    ASSERT_EQ(dump.status, 0);
    testing::WriteWhole(scratch_.path() / "dump.csv", dump.out);
    testing::WriteWhole(scratch_.path() / "compare.py", kCompareScript);
    RunResult compare =
        RunShell(scratch_, std::string(kPython) + " " + Quote(scratch_ / "compare.py") + " " +
                               Path(table) + " " + Quote(scratch_ / "dump.csv"));
    // The script ends through sys.exit with a message when something differs, which sets a nonzero
    // status and prints to standard error; that is why err is shown. OK is printed after the last
    // record has matched.
    EXPECT_EQ(compare.status, 0) << compare.err;
    EXPECT_EQ(compare.out, "OK\n") << compare.err;
  }
}

// An NDX reader written from the published layout alone, in Python: walks
// the tree from the root, checks each page, and prints the key field of the
// records in index order. A branch key must be the highest key of the subtree
// to its left, since another program's search takes the first branch whose
// key is not below the one sought and never looks into the next leaf.
constexpr const char* kNdxWalker = R"(
import struct, sys
ndx, dbf = open(sys.argv[1], 'rb').read(), open(sys.argv[2], 'rb').read()
root, pages = struct.unpack_from('<II', ndx, 0)
keylen, perpage, keytype, item = struct.unpack_from('<HHHH', ndx, 12)
assert item == (keylen + 8 + 3) // 4 * 4 and perpage == (512 - 8) // item, 'header'
assert len(ndx) == pages * 512, 'size'
count, hlen, rlen = struct.unpack_from('<IHH', dbf, 4)
width = dbf[32 + 16]
order = []
def key_at(base, i):
    return ndx[base + 4 + i * item + 8: base + 4 + i * item + 8 + keylen]
def walk(page, depth):
    """The lowest and the highest key under the page."""
    assert 0 < page < pages and depth < 20, 'page'
    base = page * 512
    n = struct.unpack_from('<I', ndx, base)[0]
    assert n <= perpage, 'too many keys'
    left = [struct.unpack_from('<I', ndx, base + 4 + i * item)[0] for i in range(n + 1)]
    if left[0] == 0:
        for i in range(n):
            rec = struct.unpack_from('<I', ndx, base + 4 + i * item + 4)[0]
            assert 1 <= rec <= count, 'record number'
            order.append((key_at(base, i), rec))
        return (key_at(base, 0), key_at(base, n - 1)) if n else (None, None)
    low = high = None
    for i, child in enumerate(left):
        child_low, child_high = walk(child, depth + 1)
        if i < n:
            assert key_at(base, i) == child_high, \
                'branch key %d of page %d is not the highest key to its left' % (i, page)
        low = child_low if low is None else low
        high = child_high if child_high is not None else high
    return low, high
walk(root, 0)
assert len(order) == count, 'count'
value = (lambda k: struct.unpack('<d', k)[0]) if keytype == 1 else (lambda k: k)
assert all(value(a[0]) <= value(b[0]) for a, b in zip(order, order[1:])), 'order'
for key, rec in order:
    start = hlen + (rec - 1) * rlen + 1
    print(dbf[start:start + width].decode('cp437').strip())
)";

TEST_F(InteropTest, OurIndexesReadByAWalkerOfThePublishedLayoutGiveOurOrder) {
  ASSERT_EQ(Tq("create " + Quote(office_.path().string())).status, 0);
  // 200 records of each added one at a time, as the data-entry program adds
  // them, so that the index grows by inserts; then 100 more by an import.
  auto court = [](int i) { return "Court " + std::to_string(i * 7919 % 1000); };
  auto form = [](int i) { return std::to_string(i * 37 % 99) + "." + std::to_string(i % 10); };
  {
    office::ProductEnv env(office_.path());
    Result<Database> courts =
        Database::Open(env, "COURTS.DBF", testing::IndexOf(db::kCourts), true, {});
    Result<Database> forms =
        Database::Open(env, "FORMS.DBF", testing::IndexOf(db::kForms), true, {});
    ASSERT_TRUE(courts && forms);
    for (int i = 0; i < 200; ++i) {
      ASSERT_TRUE(courts->Append({testing::Court(court(i))}));
      ASSERT_TRUE(forms->Append({testing::Form(form(i), "x")}));
    }
  }
  std::string courtRows = "cmenu_desc\n";
  std::string formRows = "form_num,fmenu_desc,need_sig\n";
  for (int i = 200; i < 300; ++i) {
    courtRows += court(i) + "\n";
    formRows += form(i) + ",x,N\n";
  }
  testing::WriteWhole(scratch_.path() / "walk.py", kNdxWalker);
  for (const char* stage : {"grown by inserts", "after an import", "after a pack"}) {
    if (stage == std::string_view("after an import")) {
      ASSERT_EQ(Tq("import " + Path("COURTS.DBF"), courtRows).status, 0);
      ASSERT_EQ(Tq("import " + Path("FORMS.DBF"), formRows).status, 0);
    }
    for (const char* name : {"COURTS", "FORMS"}) {
      SCOPED_TRACE(std::string(name) + " " + stage);
      const std::string table = std::string(name) + ".DBF";
      const std::string index = std::string(name) + ".NDX";
      if (stage == std::string_view("after a pack")) {
        ASSERT_EQ(Tq("pack " + Path(table)).status, 0);
      }
      RunResult walk = RunShell(scratch_, std::string(kPython) + " " + Quote(scratch_ / "walk.py") +
                                              " " + Path(index) + " " + Path(table));
      ASSERT_EQ(walk.status, 0) << walk.err;
      RunResult dump = Tq("dump " + Path(table) + " --index " + Path(index));
      std::string expected;
      std::istringstream lines(dump.out);
      std::string line;
      std::getline(lines, line);  // the header row
      while (std::getline(lines, line)) {
        const size_t a = line.find(',') + 1;
        expected += line.substr(a, line.find(',', a) - a) + "\n";
      }
      EXPECT_EQ(walk.out, expected);
      EXPECT_EQ(std::count(walk.out.begin(), walk.out.end(), '\n'),
                stage == std::string_view("grown by inserts") ? 200 : 300);
    }
  }
}

TEST_F(InteropTest, ATableWrittenByPythonDbfOpensIndexesAndDumps) {
  if (!HasModule(scratch_, "dbf")) GTEST_SKIP() << "python3-dbf is not installed";
  // The third row, t[2], is marked as deleted but stays in the file, so the tests below can see
  // how a foreign deletion mark is read.
  const std::string script = R"(
import dbf, sys
t = dbf.Table(sys.argv[1], 'CMENU_DESC C(30); C_LINE1 C(65); AMOUNT N(6,3)', dbf_type='db3', codepage='cp437')
t.open(dbf.READ_WRITE)
for row in [('Superior', 'IN THE SUPERIOR COURT', 1.5), ('Appeals', 'COURT OF APPEAL', 0.25),
            ('Municipal', 'MUNICIPAL COURT', 12.0)]:
    t.append(row)
dbf.delete(t[2])
t.close()
)";
  testing::WriteWhole(scratch_.path() / "make.py", script);
  RunResult made = RunShell(
      scratch_, std::string(kPython) + " " + Quote(scratch_ / "make.py") + " " + Path("OTHER.DBF"));
  ASSERT_EQ(made.status, 0) << made.err;

  RunResult check = Tq("check " + Path("OTHER.DBF"));
  EXPECT_EQ(check.status, 0) << check.out;
  // The key is given in lower case although the table names the field CMENU_DESC, so the lookup
  // has to ignore case.
  ASSERT_EQ(Tq("reindex " + Path("OTHER.DBF") + " " + Path("OTHER.NDX") + " cmenu_desc").status, 0);
  RunResult dump = Tq("dump " + Path("OTHER.DBF") + " --index " + Path("OTHER.NDX"));
  ASSERT_EQ(dump.status, 0) << dump.err;
  // The deleted record keeps its place in index order and carries the * mark. The amounts have
  // three decimals, as the field N(6,3) stores them.
  EXPECT_EQ(dump.out,
            "_DELETED,CMENU_DESC,C_LINE1,AMOUNT\n"
            ",Appeals,COURT OF APPEAL,0.250\n"
            "*,Municipal,MUNICIPAL COURT,12.000\n"
            ",Superior,IN THE SUPERIOR COURT,1.500\n");
  EXPECT_EQ(Tq("check " + Path("OTHER.DBF") + " " + Path("OTHER.NDX")).status, 0);
  // Numeric keys over the other program's numbers.
  ASSERT_EQ(Tq("reindex " + Path("OTHER.DBF") + " " + Path("AMOUNT.NDX") + " AMOUNT").status, 0);
  RunResult byAmount = Tq("dump " + Path("OTHER.DBF") + " --index " + Path("AMOUNT.NDX"));
  // Cuts off the header row, already compared above, and leaves the records ordered by amount:
  // 0.25, 1.5, 12.
  EXPECT_EQ(byAmount.out.substr(byAmount.out.find('\n') + 1),
            ",Appeals,COURT OF APPEAL,0.250\n,Superior,IN THE SUPERIOR COURT,1.500\n"
            "*,Municipal,MUNICIPAL COURT,12.000\n");
  // And an append of ours is read back by python3-dbf.
  ASSERT_EQ(Tq("import " + Path("OTHER.DBF") + " --index " + Path("OTHER.NDX"),
               "cmenu_desc,amount\nTax,3.5\n")
                .status,
            0);
  const std::string reader = R"(
import dbf, sys
t = dbf.Table(sys.argv[1]); t.open(dbf.READ_ONLY)
print(len(t), t[3].cmenu_desc.strip(), t[3].amount)
)";
  testing::WriteWhole(scratch_.path() / "read.py", reader);
  RunResult read = RunShell(
      scratch_, std::string(kPython) + " " + Quote(scratch_ / "read.py") + " " + Path("OTHER.DBF"));
  // The length of 4 includes the deleted Municipal. Index 3 is the appended record, since t counts
  // from 0 in file order, whatever the index says.
  EXPECT_EQ(read.out, "4 Tax 3.5\n") << read.err;
}

// dBASE III PLUS, Clipper and Harbour end the header with 0Dh 00h (header
// length 226 for COURTS.DBF). Such a table is sound, and every command keeps
// its header so: the import's and the pack's copies, the repair's recount;
// dbfread reads each result with the values of our dump.
TEST_F(InteropTest, AHeaderEndingWithAZeroStaysSoThroughEveryCommand) {
  const std::string fixture =
      testing::ReadWhole(std::filesystem::path(TQ_FIXTURE_DIR) / "COURTS-0D00.DBF");
  testing::WriteWhole(office_.path() / "COURTS.DBF", fixture);
  testing::WriteWhole(scratch_.path() / "compare.py", kCompareScript);
  const auto header = [&] {
    const std::string bytes = testing::ReadWhole(office_.path() / "COURTS.DBF");
    return bytes.substr(8, 2) + bytes.substr(224, 2);
  };
  const std::string kept("\xE2\x00\x0D\x00", 4);
  const std::string courts = Path("COURTS.DBF") + " " + Path("COURTS.NDX");
  struct Step {
    const char* name;
    std::string args;
    std::string input;
    std::string checked;  // what check says of the table afterwards
  };
  RunResult first = Tq("check " + Path("COURTS.DBF"));
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.out, "COURTS.DBF: sound, 3 records\n");
  const std::vector<Step> steps = {
      {"reindex", "reindex " + courts + " cmenu_desc", "", "COURTS.DBF: sound, 3 records\n"},
      {"import", "import " + Path("COURTS.DBF"), "cmenu_desc,c_line1\nTax Court,TAX\n",
       "COURTS.DBF: sound, 4 records\n"},
      {"pack", "pack " + Path("COURTS.DBF"), "", "COURTS.DBF: sound, 3 records\n"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    RunResult done = Tq(step.args, step.input);
    EXPECT_EQ(done.status, 0) << done.out << done.err;
    EXPECT_EQ(header(), kept);
    RunResult check = Tq("check " + courts);
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(check.out.substr(0, check.out.find('\n') + 1), step.checked);
    RunResult dump = Tq("dump " + Path("COURTS.DBF"));
    testing::WriteWhole(scratch_.path() / "dump.csv", dump.out);
    if (!HasModule(scratch_, "dbfread")) continue;
    RunResult compare =
        RunShell(scratch_, std::string(kPython) + " " + Quote(scratch_ / "compare.py") + " " +
                               Path("COURTS.DBF") + " " + Quote(scratch_ / "dump.csv"));
    EXPECT_EQ(compare.out, "OK\n") << compare.err;
  }
  // A count that leaves the last record out: the repair counts it in, in place.
  std::string bytes = testing::ReadWhole(office_.path() / "COURTS.DBF");
  bytes[4] = 2;
  testing::WriteWhole(office_.path() / "COURTS.DBF", bytes);
  ASSERT_EQ(Tq("repair " + Path("COURTS.DBF") + " --yes").status, 0);
  EXPECT_EQ(header(), kept);
  EXPECT_EQ(Tq("check " + courts).status, 0);
}

}  // namespace
}  // namespace tq::table
