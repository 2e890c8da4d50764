// The tqtable command, run as a program.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>

#include "command_runner.h"
#include "office/product_directory.h"
#include "table_fixtures.h"
#include "tests/support/table_envs.h"

namespace tq::table {
namespace {

using testing::Quote;
using testing::ReadWhole;
using testing::RunResult;
using testing::RunShell;
using testing::TempFolder;

// Runs the built program through a shell and judges it by its exit status, its two output streams
// and the bytes of the files it leaves. SetUp creates the empty databases in office_, so each test
// starts without records. The usual path is to import rows, keep the files' bytes, run a command,
// then compare messages and bytes. Where a test needs another state, it edits the bytes or opens
// the table through Database, and closes it again before a command has to write, because the
// program refuses a table that another writer holds.
class TqtableTest : public ::testing::Test {
 protected:
  // args is pasted into a shell command line as it stands, so paths in it must have gone through
  // Quote or Path first. input becomes the program's standard input, which import reads as its
  // CSV.
  RunResult Tq(const std::string& args, const std::string& input = "") {
    return RunShell(scratch_, std::string(TQTABLE_PATH) + " " + args, input);
  }
  std::string Path(const std::string& name) { return Quote(office_ / name); }
  // A fatal failure here makes googletest skip the test body, so a broken create is reported as
  // such and not as a trail of missing files.
  void SetUp() override { ASSERT_EQ(Tq("create " + Quote(office_.path().string())).status, 0); }
  TempFolder scratch_;
  TempFolder office_;
};

TEST_F(TqtableTest, CreateMakesTheFiveEmptyDatabasesWithIndexesAndRefusesToOverwrite) {
  for (const db::TableLayout* layout : db::kAllTables) {
    const std::string bytes = ReadWhole(office_.path() / std::string(layout->fileName));
    // An empty table is its header and one closing byte, the 1Ah that check looks for after the
    // last record.
    EXPECT_EQ(bytes.size(), layout->HeaderLength() + 1) << layout->fileName;
    EXPECT_EQ(ReadWhole(office_.path() / std::string(layout->tempFileName)).size(),
              layout->HeaderLength() + 1);
    // A layout may name no index; then only the two file sizes are checked.
    if (!layout->indexFileName.empty()) {
      RunResult check = Tq("check " + Path(std::string(layout->fileName)) + " " +
                           Path(std::string(layout->indexFileName)));
      EXPECT_EQ(check.status, 0) << check.out;
    }
  }
  // The same folder again: the files are there now, so create has to refuse rather than start them
  // afresh.
  RunResult again = Tq("create " + Quote(office_.path().string()));
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("exists already"), std::string::npos);
}

TEST_F(TqtableTest, ImportKeepsTheIndexAndDumpShowsBothOrders) {
  // The file name is given in small letters and the column names in mixed case; both have to find
  // COURTS.DBF and its fields. The quoted comma must stay inside one value.
  RunResult import = Tq("import " + Path("courts.dbf"),
                        "cmenu_desc,C_LINE1\nSuperior,\"IN THE SUPERIOR COURT, CA\"\nAppeals,X\n"
                        "Übersee,\n");
  ASSERT_EQ(import.status, 0) << import.err;
  RunResult physical = Tq("dump " + Path("COURTS.DBF"));
  ASSERT_EQ(physical.status, 0);
  EXPECT_EQ(physical.out,
            "_DELETED,CMENU_DESC,C_LINE1,C_LINE2,C_LINE3,C_LINE4,C_LINE5\n"
            ",Superior,\"IN THE SUPERIOR COURT, CA\",,,,\n"
            ",Appeals,X,,,,\n"
            ",Übersee,,,,,\n");
  // Only the table was named in the import, yet its index has to list the new rows. Ü comes last
  // because its byte 9Ah is above the ASCII letters.
  RunResult indexed = Tq("dump " + Path("COURTS.DBF") + " --index " + Path("COURTS.NDX"));
  // The cut after the first line feed drops the heading line, which was compared above.
  EXPECT_EQ(indexed.out.substr(indexed.out.find('\n') + 1),
            ",Appeals,X,,,,\n,Superior,\"IN THE SUPERIOR COURT, CA\",,,,\n,Übersee,,,,,\n");
  // Ü is one CP437 byte (9Ah) in the table.
  EXPECT_NE(ReadWhole(office_.path() / "COURTS.DBF")
                .find("\x9A"
                      "bersee"),
            std::string::npos);
  EXPECT_EQ(Tq("check " + Path("COURTS.DBF") + " " + Path("COURTS.NDX")).status, 0);
}

TEST_F(TqtableTest, EveryByteIsInTheCsvTheCharacterTheScreenShows) {
  // The bytes 01h to FFh, 65 to a court's C_LINE1, put in by a program that
  // writes the table directly.
  const auto write = [&](const std::string& bytes) {
    // Opened inside the lambda, so table and index are closed again when it returns and the
    // commands can have them.
    office::ProductEnv env(office_.path());
    Result<Database> db =
        Database::Open(env, "COURTS.DBF", testing::IndexOf(db::kCourts), true, {});
    ASSERT_TRUE(db);
    std::vector<std::string> courts;
    // 255 bytes make four records, starting at 0, 65, 130 and 195, the last with 60 bytes. The
    // offset in the description keeps the keys apart.
    for (size_t at = 0; at < bytes.size(); at += 65)
      courts.push_back(
          testing::MakeRecord(db::kCourts, {"Bytes " + std::to_string(at), bytes.substr(at, 65)}));
    ASSERT_TRUE(db->Append(courts));
  };
  const auto emptied = [&] {
    // create refuses to overwrite, so the whole folder goes and is made anew.
    std::filesystem::remove_all(office_.path());
    std::filesystem::create_directories(office_.path());
    ASSERT_EQ(Tq("create " + Quote(office_.path().string())).status, 0);
  };
  std::string all, text;
  // b is an int, since a one-byte counter could not pass FFh to end the loop. all gets 255 bytes;
  // text leaves out 01h to 1Fh and 7Fh and gets 223.
  for (int b = 0x01; b <= 0xFF; ++b) {
    all += static_cast<char>(b);
    if (b >= 0x20 && b != 0x7F) text += static_cast<char>(b);
  }
  write(all);
  RunResult dump = Tq("dump " + Path("COURTS.DBF"));
  ASSERT_EQ(dump.status, 0) << dump.err;
  // 03h is a heart and 1Ah an arrow in the dump, as on the screen.
  EXPECT_NE(dump.out.find("\u2665"), std::string::npos);
  EXPECT_NE(dump.out.find("\u2192"), std::string::npos);
  // Imported, the control bytes among them are refused, whether they come as
  // the screen's characters or as the control codes themselves.
  emptied();
  const std::string empty = ReadWhole(office_.path() / "COURTS.DBF");
  // Byte 7Fh is the 127th of the string, and 127 - 65 = 62 makes it character 62 of row 2. Row 3
  // starts at 83h, past the control bytes, so just two rows are refused.
  RunResult refused = Tq("import " + Path("COURTS.DBF"), dump.out);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("row 1, field C_LINE1: character 1 is a control character (01h)"),
            std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("row 2, field C_LINE1: character 62 is a control character (7Fh)"),
            std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("2 rows refused; nothing was added"), std::string::npos);
  EXPECT_EQ(ReadWhole(office_.path() / "COURTS.DBF"), empty);
  // Every other byte goes through a dump and an import unchanged.
  write(text);
  const std::string table = ReadWhole(office_.path() / "COURTS.DBF");
  // The CSV and the table's bytes are both taken before the folder is emptied.
  const std::string csv = Tq("dump " + Path("COURTS.DBF")).out;
  emptied();
  RunResult import = Tq("import " + Path("COURTS.DBF"), csv);
  ASSERT_EQ(import.status, 0) << import.err;
  const std::string again = ReadWhole(office_.path() / "COURTS.DBF");
  // The comparison starts where the header ends, so it covers the records and the closing byte but
  // not the header's own fields.
  const size_t header = db::kCourts.HeaderLength();
  EXPECT_EQ(again.substr(header), table.substr(header)) << "the records, byte for byte";
}

TEST_F(TqtableTest, RefusedRowsNameRowAndFieldAndNothingIsWritten) {
  // One good form goes in first, so an untouched table can be told from an emptied one.
  ASSERT_EQ(
      Tq("import " + Path("FORMS.DBF"), "form_num,fmenu_desc,need_sig\n1,Complaint,N\n").status, 0);
  const std::string table = ReadWhole(office_.path() / "FORMS.DBF");
  const std::string index = ReadWhole(office_.path() / "FORMS.NDX");
  // message is a piece of the expected error text. Rows count from 1 below the heading line: in
  // the first case row 1 is good and row 2 is not, and the good one must stay out as well.
  struct Bad {
    const char* csv;
    const char* message;
  } cases[] = {
      {"form_num,fmenu_desc\n2,Answer\n123.5,Too big\n", "row 2, field FORM_NUM"},
      {"form_num,fmenu_desc\n2.0005,Answer\n",
       "row 1, field FORM_NUM: \"2.0005\" has more decimals"},
      {"form_num,fmenu_desc\nten,Answer\n", "row 1, field FORM_NUM: \"ten\" is not a number"},
      {"form_num,need_sig\n3,PL\n", "row 1, field NEED_SIG: 2 characters, the field holds 1"},
      {"form_num,fmenu_desc\n3,\xE2\x82\xAC uro\n", "row 1, field FMENU_DESC"},
      {"form_num,fmenu_desc\n3\n", "row 1 has 1 values for 2 columns"},
      // A '~' would end the macro text the description or name goes into.
      {"form_num,fmenu_desc\n3,Ok\n4,Letter ~ fax\n", "row 2, field FMENU_DESC: \"~\""},
      {"form_num,file_name\n4,LETTER~1.WP\n", "row 1, field FILE_NAME: \"~\""},
      {"form_no,fmenu_desc\n3,x\n", "\"form_no\", names no field"},
      {"form_num,fmenu_desc\n3,\"open\n", "not closed"},
  };
  // The cases share one table. Each must leave it as found, so table and index are read once,
  // before the loop.
  for (const Bad& c : cases) {
    RunResult r = Tq("import " + Path("FORMS.DBF"), c.csv);
    EXPECT_EQ(r.status, 1) << c.csv;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(ReadWhole(office_.path() / "FORMS.DBF"), table) << c.csv;
    EXPECT_EQ(ReadWhole(office_.path() / "FORMS.NDX"), index) << c.csv;
  }
  // Not even a missing index is built for a refused import.
  std::filesystem::remove(office_.path() / "FORMS.NDX");
  EXPECT_EQ(Tq("import " + Path("FORMS.DBF"), cases[0].csv).status, 1);
  EXPECT_FALSE(std::filesystem::exists(office_.path() / "FORMS.NDX"));
  EXPECT_EQ(ReadWhole(office_.path() / "FORMS.DBF"), table);
}

// A control character would break or cut the WordPerfect text the field goes
// into, and a blank key names nothing on a menu: the row is named with its
// field, and nothing is added.
TEST_F(TqtableTest, AControlCharacterOrABlankKeyIsRefused) {
  struct Bad {
    const char* table;
    // A std::string and not a char pointer, so that one case can carry a NUL. Its length is given
    // as 29: 19 for the heading line, 7 for "Court,A", then the NUL, the B and the line feed.
    std::string csv;
    std::string message;
  };
  // Characters count from 1 within the field: the break after Multi is character 6. In the last
  // case SIG_TYPE is P, so the joined key is not blank as a whole, yet the blank SMENU_DESC is
  // enough to refuse the row.
  const std::vector<Bad> cases = {
      {"COURTS.DBF", "cmenu_desc\nSuperior\n\"Multi\nLine\"\n",
       "row 2, field CMENU_DESC: character 6 is a line feed (0Ah), which no field may hold"},
      {"COURTS.DBF", "cmenu_desc\n\"Multi\rLine\"\n",
       "row 1, field CMENU_DESC: character 6 is a carriage return (0Dh)"},
      {"COURTS.DBF", std::string("cmenu_desc,c_line1\nCourt,A\0B\n", 29),
       "row 1, field C_LINE1: character 2 is a NUL (00h)"},
      {"COURTS.DBF", "cmenu_desc,c_line1\nCourt,A\x1A\n",
       "row 1, field C_LINE1: character 2 is an end-of-file mark (1Ah)"},
      {"COURTS.DBF", "cmenu_desc\nTab\there\n",
       "row 1, field CMENU_DESC: character 4 is a tab (09h)"},
      {"COURTS.DBF", "cmenu_desc\nDel\x7F\n",
       "row 1, field CMENU_DESC: character 4 is a control character (7Fh)"},
      // The screen's characters for those bytes are the bytes themselves.
      {"CAPTIONS.DBF", "bmenu_desc,bline1\nSmith,A\u25D9B\n",
       "row 1, field BLINE1: character 2 is a line feed (0Ah)"},
      {"FORMS.DBF", "form_num,full_desc,need_sig\n5,\"two\nlines\",N\n",
       "row 1, field FULL_DESC: character 4 is a line feed (0Ah)"},
      {"COURTS.DBF", "cmenu_desc,c_line1\n,LINE\n",
       "row 1, field CMENU_DESC: blank, but the key (cmenu_desc) names the record on its menu"},
      {"CAPTIONS.DBF", "bmenu_desc,bline1\n\"   \",LINE\n",
       "row 1, field BMENU_DESC: blank, but the key (BMENU_DESC) names"},
      {"FORMS.DBF", "form_num,fmenu_desc,need_sig\n1,Will,N\n,Answer,N\n",
       "row 2, field FORM_NUM: blank, but the key (form_num) names"},
      {"SIGS.DBF", "smenu_desc,sig_type\n,P\n",
       "row 1, field SMENU_DESC: blank, but the key (sig_type + smenu_desc) names"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.message);
    const std::string table = ReadWhole(office_.path() / c.table);
    RunResult r = Tq("import " + Path(c.table), c.csv);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing was added"), std::string::npos) << r.err;
    EXPECT_EQ(ReadWhole(office_.path() / c.table), table);
  }
}

// FULL_DESC takes the '~' that FMENU_DESC and FILE_NAME of the same table are refused for, so the
// rule goes by field and not by table.
TEST_F(TqtableTest, ATildeIsKeptWhereNoMacroReadsIt) {
  ASSERT_EQ(Tq("import " + Path("FORMS.DBF"),
               "form_num,fmenu_desc,full_desc,need_sig\n1,Complaint,see ~ below,N\n")
                .status,
            0);
  EXPECT_NE(ReadWhole(office_.path() / "FORMS.DBF").find("see ~ below"), std::string::npos);
}

TEST_F(TqtableTest, AKeyThatStandsAlreadyOrASignatureLetterNoneActsOnIsRefused) {
  // Three tables get one record each; these are the standing keys that the cases below run into.
  ASSERT_EQ(Tq("import " + Path("COURTS.DBF"), "cmenu_desc\nSuperior\n").status, 0);
  ASSERT_EQ(Tq("import " + Path("FORMS.DBF"), "form_num,need_sig\n1.5,P\n").status, 0);
  ASSERT_EQ(Tq("import " + Path("SIGS.DBF"), "smenu_desc,sig_type\nJane,P\n").status, 0);
  struct Bad {
    const char* table;
    const char* csv;
    // A list, because one run reports several refused rows, and all of these texts must be in the
    // same error output.
    std::vector<const char*> messages;
  } cases[] = {
      {"COURTS.DBF",
       "cmenu_desc\nAppeals\nSuperior\n",
       {"row 2: its key (cmenu_desc) stands already in record 1 of COURTS.DBF"}},
      {"COURTS.DBF",
       "cmenu_desc\nAppeals\nAppeals\n",
       {"row 2: its key (cmenu_desc) stands already in row 1"}},
      {"FORMS.DBF", "form_num,need_sig\n1.500,N\n", {"row 1: its key (form_num) stands already"}},
      {"SIGS.DBF",
       "smenu_desc,sig_type\nJane,L\nJane,P\n",
       {"row 2: its key (sig_type + smenu_desc) stands already in record 1"}},
      {"FORMS.DBF",
       "form_num,need_sig\n2,X\n3,p\n4,\n",
       {"row 1, field NEED_SIG: \"X\" is none of P, L, N", "row 2, field NEED_SIG: \"p\"",
        "row 3, field NEED_SIG: \" \"", "3 rows refused"}},
      {"SIGS.DBF",
       "smenu_desc,sig_type\nBob,N\n",
       {"row 1, field SIG_TYPE: \"N\" is none of P, L"}},
  };
  // What counts as the same key depends on the key expression: 1.500 equals 1.5 as a number, and
  // Jane with L is free beside Jane with P, since SIG_TYPE is part of the key. The letters differ
  // by table too: FORMS.DBF takes N, SIGS.DBF does not.
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.csv);
    const std::string table = ReadWhole(office_.path() / c.table);
    RunResult r = Tq("import " + Path(c.table), c.csv);
    EXPECT_EQ(r.status, 1);
    for (const char* message : c.messages)
      EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    EXPECT_EQ(ReadWhole(office_.path() / c.table), table);
  }
  // A marked row's key is free again.
  EXPECT_EQ(Tq("import " + Path("COURTS.DBF"), "_deleted,cmenu_desc\n*,Appeals\n,Appeals\n").status,
            0);
  // So is the key of a record marked in the table, which the next pack removes.
  std::string courts = ReadWhole(office_.path() / "COURTS.DBF");
  // The first record starts at 225: 32 bytes of file header, 32 for each of six fields and one
  // closing byte. Its mark stands at 225 and its description begins at 226. This line confirms the
  // offsets before the byte is changed.
  ASSERT_EQ(courts.substr(226, 8), "Superior");
  // An asterisk in the first byte of a record is how dBASE files mark it as deleted.
  courts[225] = '*';
  testing::WriteWhole(office_.path() / "COURTS.DBF", courts);
  RunResult again = Tq("import " + Path("COURTS.DBF"), "cmenu_desc,c_line1\nSuperior,NEW\n");
  EXPECT_EQ(again.status, 0) << again.err;
  // C_LINE1 tells the new record from the marked one, which has the same description.
  EXPECT_NE(Tq("dump " + Path("COURTS.DBF")).out.find(",Superior,NEW,"), std::string::npos);
}

TEST_F(TqtableTest, AnImportThatCannotBeWrittenWhollyAddsNothingAndSaysSo) {
  // The table holds a record before the failing import, so adding nothing can be told from losing
  // what was there.
  ASSERT_EQ(Tq("import " + Path("COURTS.DBF"), "cmenu_desc\nSuperior\n").status, 0);
  const std::string table = ReadWhole(office_.path() / "COURTS.DBF");
  const std::string index = ReadWhole(office_.path() / "COURTS.NDX");
  std::string rows = "cmenu_desc,c_line1\n";
  for (int i = 0; i < 300; ++i) rows += "Court " + std::to_string(i) + ",LINE\n";
  // A file size limit of 32 KB stands in for a full disk (300 courts need about 107 KB).
  RunResult r = RunShell(scratch_,
                         "(trap '' XFSZ; ulimit -f 64; exec " + std::string(TQTABLE_PATH) +
                             " import " + Path("COURTS.DBF") + ")",
                         rows);
  // With XFSZ ignored, and still ignored after exec, a write past the limit returns an error
  // instead of killing the process, so the status and the message are the command's own.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("nothing was added"), std::string::npos) << r.err;
  // A count of added records must not appear beside the failure.
  EXPECT_EQ(r.err.find("records added"), std::string::npos) << r.err;
  EXPECT_EQ(ReadWhole(office_.path() / "COURTS.DBF"), table);
  EXPECT_EQ(ReadWhole(office_.path() / "COURTS.NDX"), index);
  EXPECT_EQ(Tq("check " + Path("COURTS.DBF") + " " + Path("COURTS.NDX")).status, 0);
  // With room, the same rows go in whole.
  RunResult again = Tq("import " + Path("COURTS.DBF"), rows);
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.err.find("300 records added"), std::string::npos);
  EXPECT_EQ(Tq("check " + Path("COURTS.DBF") + " " + Path("COURTS.NDX")).status, 0);
}

TEST_F(TqtableTest, CheckTellsWhatIsWrongAndExitsNonZero) {
  ASSERT_EQ(Tq("import " + Path("COURTS.DBF"), "cmenu_desc\nB\nA\n").status, 0);
  std::string bytes = ReadWhole(office_.path() / "COURTS.DBF");
  // Drops the last byte, the 1Ah end mark, and leaves the records whole.
  testing::WriteWhole(office_.path() / "COURTS.DBF", bytes.substr(0, bytes.size() - 1));
  RunResult noMark = Tq("check " + Path("COURTS.DBF"));
  EXPECT_EQ(noMark.status, 1);
  EXPECT_NE(noMark.out.find("no 1Ah after the last record"), std::string::npos) << noMark.out;

  // The whole bytes are put back, so the next complaint is about the index and not the table.
  testing::WriteWhole(office_.path() / "COURTS.DBF", bytes);
  // CAPTIONS.NDX is a real index, but its key is BMENU_DESC, a field COURTS.DBF does not have.
  RunResult stale = Tq("check " + Path("COURTS.DBF") + " " + Path("CAPTIONS.NDX"));
  EXPECT_EQ(stale.status, 1);
  EXPECT_NE(stale.out.find("CAPTIONS.NDX: the key expression"), std::string::npos) << stale.out;

  testing::WriteWhole(office_.path() / "COURTS.NDX", "not an index");
  RunResult broken = Tq("check " + Path("COURTS.DBF") + " " + Path("COURTS.NDX"));
  EXPECT_EQ(broken.status, 1);
  EXPECT_NE(broken.out.find("COURTS.NDX is too short"), std::string::npos) << broken.out;
  // reindex gets the key expression as an argument, so the ruined file need not supply it. After
  // that, check accepts the pair again.
  ASSERT_EQ(Tq("reindex " + Path("COURTS.DBF") + " " + Path("COURTS.NDX") + " CMENU_DESC").status,
            0);
  EXPECT_EQ(Tq("check " + Path("COURTS.DBF") + " " + Path("COURTS.NDX")).status, 0);

  testing::WriteWhole(office_.path() / "COURTS.DBF", "");
  RunResult empty = Tq("check " + Path("COURTS.DBF"));
  EXPECT_EQ(empty.status, 1);
  // The output is compared whole: one line, with the file's name and not its path.
  EXPECT_EQ(empty.out, "COURTS.DBF is empty (0 bytes)\n");
}

TEST_F(TqtableTest, PackRemovesMarkedRowsSortsAndRebuildsTheIndex) {
  ASSERT_EQ(
      Tq("import " + Path("SIGS.DBF"), "smenu_desc,sig_type\nYoung, Yves,P\nAdams, Ann,L\n").status,
      1);  // the comma makes three values: refused
  // The refused import left nothing behind, so these rows become records 1 to 3 in the order
  // given.
  ASSERT_EQ(Tq("import " + Path("SIGS.DBF"),
               "smenu_desc,sig_type\n\"Young, Yves\",P\n\"Adams, Ann\",L\n\"Baker, Bo\",P\n")
                .status,
            0);
  // Mark one record through the engine, as the data-entry program would.
  {
    // The enclosing scope closes the table before pack opens it for changes.
    office::ProductEnv env(office_.path());
    Result<Database> db =
        Database::Open(env, "SIGS.DBF", testing::IndexOf(db::kSignatures), true, {});
    // Record 3 is Baker. The chain stops at the first step that fails, so SetDeleted is not tried
    // on a record that Goto did not reach.
    ASSERT_TRUE(db && db->Goto(3) && db->SetDeleted(true));
  }
  RunResult pack = Tq("pack " + Path("SIGS.DBF"));
  ASSERT_EQ(pack.status, 0) << pack.err;
  EXPECT_NE(pack.err.find("Recreating index \"SIGS.NDX\"..."), std::string::npos) << pack.err;
  RunResult dump = Tq("dump " + Path("SIGS.DBF"));
  // The key is sig_type + smenu_desc, so Adams with L comes before Young with P. A dump without
  // --index shows the records in their own order, so pack must have sorted the table itself and
  // not just its index.
  EXPECT_EQ(dump.out.substr(dump.out.find('\n') + 1),
            ",\"Adams, Ann\",L,,,,,,,,,,,,,,\n,\"Young, Yves\",P,,,,,,,,,,,,,,\n");
  EXPECT_EQ(Tq("check " + Path("SIGS.DBF") + " " + Path("SIGS.NDX")).status, 0);
}

TEST_F(TqtableTest, ASecondWriterIsRefused) {
  office::ProductEnv env(office_.path());
  // db stays open for changes to the end of the test. Import and pack are refused meanwhile, while
  // dump, which only reads, still runs.
  Result<Database> db = Database::Open(env, "FORMS.DBF", testing::IndexOf(db::kForms), true, {});
  ASSERT_TRUE(db);
  RunResult r = Tq("import " + Path("FORMS.DBF"), "form_num,need_sig\n1,P\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("FORMS.DBF is open for changes in another program"), std::string::npos)
      << r.err;
  EXPECT_EQ(Tq("pack " + Path("FORMS.DBF")).status, 1);
  EXPECT_EQ(Tq("dump " + Path("FORMS.DBF")).status, 0);
}

// A pack keeps what it removes: one row per record in TQARCHIV\COURTS.CSV,
// with the time of removal, in the form import reads; importing the rows
// brings the records back. A second pack adds its rows under the same header.
TEST_F(TqtableTest, APackKeepsTheRemovedRecordsInAnArchiveThatImportsBack) {
  // The rows become records 1 to 5 in this order, which is what the numbers given to mark refer
  // to.
  ASSERT_EQ(Tq("import " + Path("COURTS.DBF"),
               "cmenu_desc,c_line1\nEpsilon,E\nBeta,\"B, TWO\"\nAlpha,A\nDelta,D\nGamma,G\n")
                .status,
            0);
  // Each call opens the table, sets the marks and closes it again, so that the pack that follows
  // can open it for changes. The numbers hold only until a pack, which moves the records.
  const auto mark = [&](const std::vector<uint32_t>& recnos) {
    office::ProductEnv env(office_.path());
    Result<Database> db =
        Database::Open(env, "COURTS.DBF", testing::IndexOf(db::kCourts), true, {});
    ASSERT_TRUE(db);
    for (uint32_t r : recnos) ASSERT_TRUE(db->Goto(r) && db->SetDeleted(true));
  };
  mark({1, 2, 4});  // Epsilon, Beta, Delta
  ASSERT_EQ(Tq("pack " + Path("COURTS.DBF")).status, 0);
  const std::filesystem::path archive = office_.path() / "TQARCHIV" / "COURTS.CSV";
  // Splitting at line feeds gives whole rows here because none of the values holds a line break.
  std::istringstream lines(ReadWhole(archive));
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  ASSERT_EQ(rows.size(), 4u) << ReadWhole(archive);
  // The heading is that of a dump with _REMOVED added at the end.
  EXPECT_EQ(rows[0], "_DELETED,CMENU_DESC,C_LINE1,C_LINE2,C_LINE3,C_LINE4,C_LINE5,_REMOVED");
  const std::regex stamp(",\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$");
  // Each text is a row up to its time stamp. _DELETED is blank although the records were marked,
  // so an import brings them back unmarked.
  const char* kept[] = {",Epsilon,E,,,,,", ",Beta,\"B, TWO\",,,,,", ",Delta,D,,,,,"};
  for (size_t i = 0; i < 3; ++i) {
    // rfind with position 0 looks only at the start of the row.
    EXPECT_EQ(rows[i + 1].rfind(kept[i], 0), 0u) << rows[i + 1];
    EXPECT_TRUE(std::regex_search(rows[i + 1], stamp)) << rows[i + 1];
  }
  RunResult packed = Tq("dump " + Path("COURTS.DBF"));
  EXPECT_EQ(packed.out.substr(packed.out.find('\n') + 1), ",Alpha,A,,,,\n,Gamma,G,,,,\n");

  // The archive goes in as it is, so import has to accept the _REMOVED column, which is no field
  // of the table.
  RunResult back = Tq("import " + Path("COURTS.DBF"), ReadWhole(archive));
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_NE(back.err.find("3 records added"), std::string::npos);
  RunResult all = Tq("dump " + Path("COURTS.DBF") + " --index " + Path("COURTS.NDX"));
  EXPECT_EQ(all.out.substr(all.out.find('\n') + 1),
            ",Alpha,A,,,,\n,Beta,\"B, TWO\",,,,\n,Delta,D,,,,\n,Epsilon,E,,,,\n,Gamma,G,,,,\n");

  mark({1});  // Alpha, first after the last pack
  ASSERT_EQ(Tq("pack " + Path("COURTS.DBF")).status, 0);
  const std::string twice = ReadWhole(archive);
  // One heading and 3 + 1 rows make five line ends; a second heading would make six.
  EXPECT_EQ(std::count(twice.begin(), twice.end(), '\n'), 5);
  EXPECT_NE(twice.find("\n,Alpha,A,,,,,"), std::string::npos) << twice;
}

// Records tqdata could not add wait in COURTS$.DBF, where pack and import
// write their copy: both refuse while it holds any, and not a byte of it
// changes. A copy a stopped pack left there (all its keys in the table)
// holds none.
TEST_F(TqtableTest, PackAndImportNeverWriteOverTypedRecordsNorTakeCopiesForThem) {
  ASSERT_EQ(Tq("import " + Path("COURTS.DBF"), "cmenu_desc\nSuperior\nAppeals\n").status, 0);
  // A copy of the table under the typed records' name, as older versions left it.
  testing::WriteWhole(office_.path() / "COURTS$.DBF", ReadWhole(office_.path() / "COURTS.DBF"));
  RunResult pack = Tq("pack " + Path("COURTS.DBF"));
  EXPECT_EQ(pack.status, 0) << pack.err;
  EXPECT_NE(pack.err.find("COURTS$.DBF holds only records that COURTS.DBF has already"),
            std::string::npos)
      << pack.err;
  // The leftover copy is gone, so the import below finds nothing waiting.
  EXPECT_FALSE(std::filesystem::exists(office_.path() / "COURTS$.DBF"));
  ASSERT_EQ(Tq("import " + Path("COURTS.DBF"), "cmenu_desc\nFederal\n").status, 0);

  {
    // The table is built in memory under its usual name, and its bytes are then written to disk as
    // COURTS$.DBF.
    MemoryEnv memory;
    // Typed is new to COURTS.DBF, while Superior is there already and is flagged besides; the
    // refusal below therefore counts one record, not two.
    testing::WriteTable(memory, db::kCourts,
                        {testing::Court("Typed"), testing::Court("Superior", true)});
    testing::WriteWhole(office_.path() / "COURTS$.DBF", *memory.FileBytes("COURTS.DBF"));
  }
  const std::string typed = ReadWhole(office_.path() / "COURTS$.DBF");
  // The pack writes its copy elsewhere and leaves them waiting.
  pack = Tq("pack " + Path("COURTS.DBF"));
  EXPECT_EQ(pack.status, 0) << pack.err;
  EXPECT_EQ(ReadWhole(office_.path() / "COURTS$.DBF"), typed);
  // An import could take their keys: it waits for them.
  const std::string table = ReadWhole(office_.path() / "COURTS.DBF");
  // Zoning clashes with no key in either file: the import is refused merely because a typed record
  // waits.
  RunResult import = Tq("import " + Path("COURTS.DBF"), "cmenu_desc\nZoning\n");
  EXPECT_EQ(import.status, 1);
  EXPECT_NE(import.err.find("COURTS$.DBF holds 1 record(s) typed in tqdata"), std::string::npos)
      << import.err;
  EXPECT_NE(import.err.find("nothing was added"), std::string::npos) << import.err;
  EXPECT_EQ(ReadWhole(office_.path() / "COURTS$.DBF"), typed);
  EXPECT_EQ(ReadWhole(office_.path() / "COURTS.DBF"), table);
}

// 20 courts whose header says 5: every command that writes refuses the
// table, not a byte changes, and repair counts the 15 in after a yes.
TEST_F(TqtableTest, ACountTooSmallIsRefusedByEveryWriterUntilRepaired) {
  std::string rows = "cmenu_desc\n";
  // The numbers run from 100 to 119; Court 119, the last, is looked for after the repair.
  for (int i = 0; i < 20; ++i) rows += "Court " + std::to_string(100 + i) + "\n";
  ASSERT_EQ(Tq("import " + Path("COURTS.DBF"), rows).status, 0);
  std::string bytes = ReadWhole(office_.path() / "COURTS.DBF");
  // Byte 4 is the low byte of the record count, which a dBASE header stores little-endian. The
  // upper bytes are 0 already for a count of 20, so it becomes 5 while the records stay in place.
  bytes[4] = 5;
  testing::WriteWhole(office_.path() / "COURTS.DBF", bytes);
  const std::string index = ReadWhole(office_.path() / "COURTS.NDX");
  const char* damage = "COURTS.DBF is damaged: its header counts 5 records, but 20 are there";
  // Three writers take turns on the same damaged file. Each must refuse before it writes, so one
  // copy of the bytes serves the whole loop.
  for (const std::string& command :
       {"import " + Path("COURTS.DBF"), "pack " + Path("COURTS.DBF"),
        "reindex " + Path("COURTS.DBF") + " " + Path("COURTS.NDX") + " cmenu_desc"}) {
    SCOPED_TRACE(command);
    RunResult r = Tq(command, "cmenu_desc\nAppeals\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(damage), std::string::npos) << r.err;
    EXPECT_EQ(ReadWhole(office_.path() / "COURTS.DBF"), bytes);
    EXPECT_EQ(ReadWhole(office_.path() / "COURTS.NDX"), index);
  }
  RunResult check = Tq("check " + Path("COURTS.DBF"));
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.out.find("damaged: the header counts 5 records, but 20 whole records"),
            std::string::npos)
      << check.out;

  // The plan is printed even when the answer is no, so this run can check each step's wording, and
  // then that the table is untouched and no COURTS.BAK was made.
  RunResult no = Tq("repair " + Path("COURTS.DBF"), "n\n");
  EXPECT_EQ(no.status, 1);
  EXPECT_NE(no.out.find("set the record count to 20, keeping records 1 to 20"), std::string::npos)
      << no.out;
  EXPECT_NE(no.out.find("rebuild COURTS.NDX from \"cmenu_desc\""), std::string::npos);
  EXPECT_NE(no.out.find("keep the file as it is now as COURTS.BAK"), std::string::npos);
  EXPECT_NE(no.out.find("Nothing was changed."), std::string::npos);
  EXPECT_EQ(ReadWhole(office_.path() / "COURTS.DBF"), bytes);
  EXPECT_FALSE(std::filesystem::exists(office_.path() / "COURTS.BAK"));

  RunResult yes = Tq("repair " + Path("COURTS.DBF"), "y\n");
  ASSERT_EQ(yes.status, 0) << yes.out << yes.err;
  EXPECT_EQ(ReadWhole(office_.path() / "COURTS.BAK"), bytes) << "the old file, byte for byte";
  EXPECT_EQ(Tq("check " + Path("COURTS.DBF") + " " + Path("COURTS.NDX")).status, 0);
  RunResult dump = Tq("dump " + Path("COURTS.DBF") + " --index " + Path("COURTS.NDX"));
  // The heading line and 20 records.
  EXPECT_EQ(std::count(dump.out.begin(), dump.out.end(), '\n'), 21);
  // Court 119 is beyond the five records the header counted, so it shows that the rest were taken
  // back in.
  EXPECT_NE(dump.out.find(",Court 119,"), std::string::npos);
  EXPECT_EQ(Tq("import " + Path("COURTS.DBF"), "cmenu_desc\nAppeals\n").status, 0);
  // No input is given: with --yes, and nothing to mend, the command ends by itself with status 0.
  RunResult sound = Tq("repair " + Path("COURTS.DBF") + " --yes");
  EXPECT_EQ(sound.status, 0);
  EXPECT_NE(sound.out.find("nothing to repair"), std::string::npos) << sound.out;
}

TEST_F(TqtableTest, HelpForEachCommand) {
  RunResult top = Tq("--help");
  EXPECT_EQ(top.status, 0);
  EXPECT_EQ(top.out.rfind("Usage: tqtable COMMAND", 0), 0u);
  for (const char* command : {"create", "dump", "import", "check", "reindex", "pack", "repair"}) {
    RunResult r = Tq(std::string(command) + " --help");
    EXPECT_EQ(r.status, 0) << command;
    // The usage text must open the output, with nothing printed before it.
    EXPECT_EQ(r.out.rfind("Usage: tqtable " + std::string(command), 0), 0u) << r.out;
  }
  // Status 2 is for a command line that cannot be run: no command, an unknown one, or a missing
  // file name. Work that is refused gives 1.
  EXPECT_EQ(Tq("").status, 2);
  EXPECT_EQ(Tq("frobnicate").status, 2);
  EXPECT_EQ(Tq("check").status, 2);
}

// A directory, or a link to a table outside the drive, where COURTS.DBF
// should be: every command refuses it in the same words and reads nothing
// through the link. The product directory is C:\TQUILL\ of a drive whose
// folder is inferred from it, as without TQ_DRIVE_C.
TEST_F(TqtableTest, ADirectoryOrALinkOutOfTheDriveInATablesPlaceIsRefusedAlike) {
  namespace fs = std::filesystem;
  const fs::path product = office_.path() / "c" / "TQUILL";
  // outside lies beside c, the drive's folder, so a link to it from the product directory leaves
  // the drive.
  const fs::path outside = office_.path() / "outside";
  fs::create_directories(product);
  fs::create_directories(outside);
  // A real table with a record stands behind the link, so a command that followed it would have
  // something to show or change.
  ASSERT_EQ(Tq("create " + Quote(outside.string())).status, 0);
  ASSERT_EQ(Tq("import " + Quote((outside / "COURTS.DBF").string()),
               "cmenu_desc,c_line1\nKept outside,LINE\n")
                .status,
            0);
  const std::string outsideBytes = ReadWhole(outside / "COURTS.DBF");
  const std::string table = Quote((product / "COURTS.DBF").string());
  const std::string index = Quote((product / "COURTS.NDX").string());
  const std::string commands[] = {"dump " + table, "import " + table, "check " + table,
                                  "reindex " + table + " " + index + " cmenu_desc",
                                  "pack " + table};
  struct Case {
    const char* name;
    // Makes the directory or the link. It is called inside the loop, once the place has been
    // cleared, and not when the list of cases is built.
    std::function<void()> place;
    std::string words;
  };
  const Case cases[] = {
      {"a directory", [&] { fs::create_directory(product / "COURTS.DBF"); },
       "COURTS.DBF is a directory\n"},
      {"a link out of the drive",
       [&] { fs::create_symlink(outside / "COURTS.DBF", product / "COURTS.DBF"); },
       "COURTS.DBF is a link out of drive C:\n"},
  };
  for (const Case& c : cases) {
    // remove_all deletes a link itself and not the table it points to. On the first pass nothing
    // is there, and it does nothing.
    fs::remove_all(product / "COURTS.DBF");
    c.place();
    for (const std::string& command : commands) {
      SCOPED_TRACE(std::string(c.name) + ": " + command);
      // env -u drops TQ_DRIVE_C from the inherited environment, so a setting on the machine that
      // runs the tests cannot name another drive folder. The rows on standard input give import
      // something to add, should it get that far.
      const RunResult r =
          RunShell(scratch_, "env -u TQ_DRIVE_C " + std::string(TQTABLE_PATH) + " " + command,
                   "cmenu_desc,c_line1\nNew,LINE\n");
      EXPECT_EQ(r.status, 1);
      // check tells what it found on standard output; the others refuse on
      // standard error.
      if (command.starts_with("check")) {
        // Both streams are compared whole, so a command that also printed anything from behind the
        // link would fail here.
        EXPECT_EQ(r.out, c.words);
        EXPECT_EQ(r.err, "");
      } else {
        EXPECT_EQ(r.err, "tqtable: " + c.words);
        EXPECT_EQ(r.out, "");
      }
    }
  }
  // The commands tried through the link include import, reindex and pack, which write; the table
  // behind it must still be the same, byte for byte.
  EXPECT_EQ(ReadWhole(outside / "COURTS.DBF"), outsideBytes);
}

}  // namespace
}  // namespace tq::table
