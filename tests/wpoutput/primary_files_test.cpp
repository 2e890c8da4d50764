// The court, caption, signature and pleading start files, byte for byte, and
// read back by libwpd.
#include "wpoutput/primary_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/console/memory_console.h"
#include "tests/support/temp_folder.h"
#include "tests/wpoutput/wpd_text.h"

namespace tq {
namespace {

namespace fs = std::filesystem;
using test::Hex;
using test::ReadAll;
using test::TempFolder;
using test::WriteAll;

// The byte sequences, spelled out here as the file format fixes them, so that
// a wrong constant in the writer cannot agree with itself.
const std::string kCentreOn("\xC1\xE0\x1C\x11\xEC\x13\x24\x00\xC1", 9);
// The length goes with the literal because these codes hold zero bytes: built from the bare
// pointer, this string would stop after DE 28 04.
const std::string kChain("\xDE\x28\x04\x00\x04\x00\x28\xDE", 8);
const std::string kAssign("\xDE\x20\x04\x00\x04\x00\x20\xDE", 8);
// The literal is split behind A9 because the F and 9 that follow are hex digits and would be read
// into the escape. libwpd prints the A9 byte as a hyphen, hence Shft-F9 in the expected texts
// below.
const std::string kPrompt = std::string("\xDE\x60\x04\x00\x04\x00\x60\xDE", 8) +
                            "Type input & <F9> ...<Shft\xA9"
                            "F9>S aborts~";
const std::string kClientPrompt =
    std::string("\xDE\x60\x04\x00\x04\x00\x60\xDE", 8) + "Type client(s) names, then F9,~";
const std::string kNarrow("\xD0\x01\x0C\x00\xB0\x04\xB0\x04\x90\x06\x10\x0E\x0C\x00\x01\xD0", 16);
// Differs from kNarrow in the eleventh and twelfth bytes, D0 02 against 10 0E. The start file has
// the narrow code before the last attorney line and this one behind the block.
const std::string kWide("\xD0\x01\x0C\x00\xB0\x04\xB0\x04\x90\x06\xD0\x02\x0C\x00\x01\xD0", 16);
// These two bytes leave no trace in the text libwpd prints, so their place can be checked in the
// raw bytes alone.
const std::string kMarker = "\xA7\xA8";
const std::string kPath = "C:\\TQUILL\\";

// The explicit count copies 76 bytes whatever their values, so a zero among them does not end the
// string. The file tests cut their output at this same offset.
std::string DocPrefix() {
  return std::string(reinterpret_cast<const char*>(kDocumentPrefix), 76);
}

// Zeros follow a text shorter than the array and end the path. A text that fills the array is cut
// there and has no terminator.
PathText MakePath(std::string_view text) {
  PathText p{};
  std::memcpy(p.data(), text.data(), std::min(text.size(), p.size()));
  return p;
}

// Lines as a record delivers them: blank-padded, no terminator.
template <typename Lines>
Lines MakeLines(const std::vector<std::string>& texts) {
  // The array starts uninitialised, so the blanks must go in before the texts. Lines without a
  // text stay blank, which makes an empty list an all-blank record; surplus texts are dropped and
  // long ones are cut at the line's width.
  Lines lines;
  for (auto& line : lines) line.fill(' ');
  for (size_t i = 0; i < texts.size() && i < lines.size(); ++i) {
    std::memcpy(lines[i].data(), texts[i].data(), std::min(texts[i].size(), lines[i].size()));
  }
  return lines;
}

// The tests name their files bare in one place and through dir_ in another, so they rely on the
// base fixture making that folder the current one.
class PrimaryFileTest : public test::TempDirTest {
 protected:
  PathText path_ = MakePath(kPath);
};

TEST(PausedLineTest, EveryQuestionMarkBecomesThePrompt) {
  struct Case {
    std::string line;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"Case No. ?", "Case No. " + kPrompt},
      {"?", kPrompt},
      {"? and ?", kPrompt + " and " + kPrompt},
      {"no pause", "no pause"},
      {"", ""},
      {"??x", kPrompt + kPrompt + "x"},
  };
  const TempFolder scratch("tq_paused");
  const fs::path& dir = scratch.path();
  HostFileSystem files{DriveFolders{}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Unlike a record's lines, this one is padded with zeros. None of them may reach the file: the
    // empty case expects no bytes at all.
    std::array<char, 40> line{};
    std::memcpy(line.data(), c.line.data(), c.line.size());
    const std::string name = (dir / "P.PF").string();
    OutputFile f = CreateOutputFile(files, name);
    WritePausedLine(f, line);
    EXPECT_TRUE(CloseOutputFile(f).ok());
    EXPECT_EQ(Hex(ReadAll(name)), Hex(c.bytes));
  }
}

// Shared by the court and caption tests. The expected text stops before the name of the chained
// macro, which each loop adds itself because it is the same for all its cases.
struct CourtCase {
  const char* name;
  std::vector<std::string> lines;
  std::string body;  // after the prefix
  std::string text;  // as wpd2text prints it
};

// libwpd reads a centre code behind text (the open mark) as a centring tab
// and prints it as one; at the start of a line it centres the paragraph.
TEST_F(PrimaryFileTest, CourtFiles) {
  const std::string tail = "\n<\n" + kChain + kPath + "-Lin8&11.WPM~";
  const std::string full(65, 'X');
  const std::vector<CourtCase> cases = {
      {"lines 1 and 3",
       {"SUPERIOR COURT", "", "COUNTY OF ALAMEDA"},
       ">" + kCentreOn + "SUPERIOR COURT\x83\n\n" + kCentreOn + "COUNTY OF ALAMEDA\x83\n" + tail,
       ">\tSUPERIOR COURT\n\nCOUNTY OF ALAMEDA\n\n<\n"},
      {"blanks around the text go",
       {"   SUPERIOR COURT   "},
       ">" + kCentreOn + "SUPERIOR COURT\x83\n" + tail,
       ">\tSUPERIOR COURT\n\n<\n"},
      {"pause",
       {"DEPT. ?"},
       ">" + kCentreOn + "DEPT. " + kPrompt + "\x83\n" + tail,
       ">\tDEPT. Type input & <F9> ...<Shft-F9>S aborts~\n\n<\n"},
      {"all empty", {}, ">\n" + tail, ">\n\n<\n"},
      // A byte of 80h or above would be a function code, not a letter.
      {"accented",
       {"QU\x90"
        "BEC"},
       ">" + kCentreOn + "QU\xC0\x28\x01\xC0" + "BEC\x83\n" + tail,
       ">\tQU\xC3\x89"
       "BEC\n\n<\n"},
      {"full width",
       {"", "", "", "", full},
       ">\n\n\n\n" + kCentreOn + full + "\x83\n" + tail,
       ">\n\n\n\n" + full + "\n\n<\n"},
  };
  for (const CourtCase& c : cases) {
    SCOPED_TRACE(c.name);
    CourtLines lines = MakeLines<CourtLines>(c.lines);
    EXPECT_TRUE(WriteCourtFile(files(), path_, lines, "-CRT1.PF"));
    const std::string bytes = ReadAll("-CRT1.PF");
    // This has to be an ASSERT, because substr(76) throws on a string shorter than 76 bytes.
    ASSERT_GE(bytes.size(), 76u);
    EXPECT_EQ(bytes.substr(0, 76), DocPrefix());
    EXPECT_EQ(Hex(bytes.substr(76)), Hex(c.body));
    TQ_WPD_TEXT(text, dir_ / "-CRT1.PF");
    // libwpd drops the chain code itself but prints the macro name behind it as ordinary text, up
    // to and including the tilde.
    EXPECT_EQ(text, c.text + kPath + "-Lin8&11.WPM~\n");
  }
}

TEST_F(PrimaryFileTest, EndOfFileMarkLeavesNoFileAndAnOlderOneUntouched) {
  // The literal is split because A, B and C would otherwise be taken as further digits of the
  // escape.
  CourtLines court =
      MakeLines<CourtLines>({"\x1A"
                             "ABC"});
  // A record that starts with 1Ah counts as success although no file is made, unlike a file that
  // cannot be created, which returns false.
  EXPECT_TRUE(WriteCourtFile(files(), path_, court, "-CRT2.PF"));
  EXPECT_FALSE(fs::exists("-CRT2.PF"));
  WriteAll("-CRT3.PF", "older");
  EXPECT_TRUE(WriteCourtFile(files(), path_, court, "-CRT3.PF"));
  EXPECT_EQ(ReadAll("-CRT3.PF"), "older");

  CaptionLines caption = MakeLines<CaptionLines>({"\x1A"});
  WriteAll("-BOX1.PF", "older");
  EXPECT_TRUE(WriteCaptionFile(files(), path_, caption, "-BOX1.PF"));
  EXPECT_TRUE(WriteCaptionFile(files(), path_, caption, "-BOX2.PF"));
  EXPECT_EQ(ReadAll("-BOX1.PF"), "older");
  EXPECT_FALSE(fs::exists("-BOX2.PF"));

  SignatureLines sig = MakeLines<SignatureLines>({"\x1A"});
  // The writer gets PSig1.PF while the test lays down and checks PSIG1.PF, so this relies on the
  // file layer treating the two names as one file.
  WriteAll("PSIG1.PF", "older");
  EXPECT_TRUE(WriteSignatureFile(files(), path_, sig, "PSig1.PF", 'P'));
  EXPECT_TRUE(WriteSignatureFile(files(), path_, sig, "LSig1.PF", 'L'));
  EXPECT_EQ(ReadAll("PSIG1.PF"), "older");
  EXPECT_FALSE(fs::exists("LSIG1.PF"));
}

TEST_F(PrimaryFileTest, CaptionFiles) {
  const std::string chain = kChain + kPath + "-Parens.WPM~";
  const std::string full(30, '_');
  // Captions are joined by line ends with none behind the last line, so the chain code follows the
  // text directly. Leading blanks count here, where the court file strips them, and an all-empty
  // caption is nothing but the chain.
  const std::vector<CourtCase> cases = {
      {"only line 1", {"JOHN DOE,"}, "JOHN DOE," + chain, "JOHN DOE,"},
      {"leading blanks stay",
       {"JOHN DOE,", "", "     Plaintiff,"},
       "JOHN DOE,\n\n     Plaintiff," + chain,
       "JOHN DOE,\n\n     Plaintiff,"},
      {"pause", {"?,"}, kPrompt + "," + chain, "Type input & <F9> ...<Shft-F9>S aborts~,"},
      {"full width", {full, full}, full + "\n" + full + chain, full + "\n" + full},
      {"all empty", {}, chain, ""},
  };
  for (const CourtCase& c : cases) {
    SCOPED_TRACE(c.name);
    CaptionLines lines = MakeLines<CaptionLines>(c.lines);
    EXPECT_TRUE(WriteCaptionFile(files(), path_, lines, "-BOX1.PF"));
    const std::string bytes = ReadAll("-BOX1.PF");
    ASSERT_GE(bytes.size(), 76u);
    EXPECT_EQ(bytes.substr(0, 76), DocPrefix());
    EXPECT_EQ(Hex(bytes.substr(76)), Hex(c.body));
    TQ_WPD_TEXT(text, dir_ / "-BOX1.PF");
    EXPECT_EQ(text, c.text + kPath + "-Parens.WPM~\n");
  }
}

struct SignatureCase {
  const char* name;
  // P stands for a pleading and L for a letter; it decides the marker in front, the blank behind
  // and which macro is chained.
  char kind;
  std::vector<std::string> lines;
  std::string body;
  std::string text;
};

TEST_F(PrimaryFileTest, SignatureFiles) {
  const std::string pChain = kChain + kPath + "AftPSig~";
  const std::string lChain = kChain + kPath + "AftLSig~";
  // Forty characters fill a signature line to its last column, which is the one case where a
  // pleading gets no blank behind its text.
  const std::string full(40, 'F');
  // A pleading ends in one blank unless its last line is full, so even an empty one gives a single
  // blank. A letter has the marker in front and no blank behind. Both drop trailing empty lines
  // and keep those between texts.
  const std::vector<SignatureCase> cases = {
      {"pleading gets a blank",
       'P',
       {"JOHN SMITH", "Attorney(s) for"},
       "JOHN SMITH\nAttorney(s) for " + pChain,
       "JOHN SMITH\nAttorney(s) for "},
      {"full last line gets none", 'P', {full}, full + pChain, full + ""},
      {"letter starts with the marker",
       'L',
       {"Jane Doe", "Attorney at Law"},
       kMarker + "Jane Doe\nAttorney at Law" + lChain,
       "Jane Doe\nAttorney at Law"},
      {"empty lines between stay",
       'L',
       {"A", "", "", "B"},
       kMarker + "A\n\n\nB" + lChain,
       ""
       "A\n\n\nB"},
      {"all empty letter", 'L', {}, kMarker + lChain, ""},
      {"all empty pleading", 'P', {}, " " + pChain, " "},
      {"pause",
       'P',
       {"By: ?"},
       "By: " + kPrompt + " " + pChain,
       "By: Type input & <F9> ...<Shft-F9>S aborts~ "},
  };
  for (const SignatureCase& c : cases) {
    SCOPED_TRACE(c.name);
    SignatureLines lines = MakeLines<SignatureLines>(c.lines);
    EXPECT_TRUE(WriteSignatureFile(files(), path_, lines, "SIG.PF", c.kind));
    const std::string bytes = ReadAll("SIG.PF");
    ASSERT_GE(bytes.size(), 76u);
    EXPECT_EQ(bytes.substr(0, 76), DocPrefix());
    EXPECT_EQ(Hex(bytes.substr(76)), Hex(c.body));
    TQ_WPD_TEXT(text, dir_ / "SIG.PF");
    EXPECT_EQ(text, c.text + kPath + (c.kind == 'L' ? "AftLSig~\n" : "AftPSig~\n"));
  }
}

TEST_F(PrimaryFileTest, EmptyProductPathNamesTheBareMacro) {
  const PathText none{};
  CourtLines court = MakeLines<CourtLines>({"X"});
  EXPECT_TRUE(WriteCourtFile(files(), none, court, "C.PF"));
  CaptionLines caption = MakeLines<CaptionLines>({"X"});
  EXPECT_TRUE(WriteCaptionFile(files(), none, caption, "B.PF"));
  SignatureLines sig = MakeLines<SignatureLines>({"X"});
  EXPECT_TRUE(WriteSignatureFile(files(), none, sig, "L.PF", 'L'));
  const std::string c = ReadAll("C.PF"), b = ReadAll("B.PF"), l = ReadAll("L.PF");
  // The tail is the 8-byte chain code plus the 13 characters of the macro name, 21 in all. With
  // the two side by side, nothing can stand between them where the path would go. The next two
  // counts work the same way, 8 + 12 and 8 + 8.
  EXPECT_EQ(c.substr(c.size() - 21), kChain + "-Lin8&11.WPM~");
  EXPECT_EQ(b.substr(b.size() - 20), kChain + "-Parens.WPM~");
  EXPECT_EQ(l.substr(l.size() - 16), kChain + "AftLSig~");
}

TEST_F(PrimaryFileTest, UncreatableFileIsSkippedSilently) {
  CourtLines court = MakeLines<CourtLines>({"X"});
  EXPECT_FALSE(WriteCourtFile(files(), path_, court, "NODIR\\-CRT1.PF"));
  EXPECT_FALSE(fs::exists("NODIR"));
  // The folder must stay empty: a backslash is an ordinary character in a POSIX file name, so a
  // path passed on unchanged could create a file literally called NODIR\-CRT1.PF.
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++entries;
  EXPECT_EQ(entries, 0u);
}

// The start file: the template's bytes, then the attorney block.
class StartFileTest : public PrimaryFileTest {
 protected:
  void SetUp() override {
    // The base goes first, since it prepares the folder into which the template is then written.
    PrimaryFileTest::SetUp();
    WriteAll("Plead51.FMT", Template());
  }
  // Read from the template folder on each call, not from the copy in the test folder, so the start
  // file is compared with the source itself.
  static std::string Template() { return ReadAll(fs::path(TQ_TEMPLATE_DIR) / "PLEAD51.FMT"); }
  // What follows the attorney block: the margins back, TqPath, the chain.
  std::string Closing() const {
    // The path appears twice: once as the value assigned to TqPath and once spelled out in front
    // of the chained macro's name.
    return "\n" + kWide + "\n" + kAssign + "TqPath~" + kPath + "~" + kChain + kPath +
           "-GetClnt.WPM~";
  }
  // Returns what follows the template's bytes. If the file is shorter than the template, the
  // prefix check has already failed, and the empty result keeps substr from throwing.
  std::string Run(std::vector<std::string> texts) {
    MemoryConsole console;
    Session session(console, false, files());
    AttorneyLines lines = MakeLines<AttorneyLines>(texts);
    EXPECT_TRUE(WriteStartFile(session, path_, lines));
    const std::string bytes = ReadAll("-START.PF");
    EXPECT_EQ(bytes.substr(0, Template().size()), Template());
    return bytes.size() >= Template().size() ? bytes.substr(Template().size()) : "";
  }
};

struct StartCase {
  const char* name;
  std::vector<std::string> lines;
  std::string block;  // the appended bytes before Closing()
  std::string text;   // wpd2text of the whole file
};

TEST_F(StartFileTest, AttorneyBlocks) {
  const std::string atty = "Attorney(s) for ";
  // 50 + 5 + 10 characters fill the line. The two marker bytes go in behind the word for and count
  // towards the 65, so the last two digits, 8 and 9, fall off.
  const std::string l65 = std::string(50, 'x') + " for " + "0123456789";  // 65 characters
  // The last line with text gets the narrow margins. Its first question mark becomes the client
  // prompt and later ones the byte 03, as do question marks in the lines above. The marker goes
  // behind the first for and its blank, or to the end of the line if there is none.
  const std::vector<StartCase> cases = {
      {"client prompt behind for",
       {"JOHN SMITH", "", "Attorney(s) for ?"},
       "JOHN SMITH\n\n" + kNarrow + atty + kMarker + kClientPrompt,
       "JOHN SMITH\n\nAttorney(s) for Type client(s) names, then F9,~\n"},
      {"pause before the last line",
       {"Bar No. ?", "Attorney(s) for ?"},
       "Bar No. \x03\n" + kNarrow + atty + kMarker + kClientPrompt,
       "Bar No. \nAttorney(s) for Type client(s) names, then F9,~\n"},
      {"last line starts with ?",
       {"?"},
       kNarrow + kClientPrompt + kMarker,
       "Type client(s) names, then F9,~\n"},
      {"two ? in the last line",
       {"Attorneys for ? and ?"},
       kNarrow + "Attorneys for " + kMarker + kClientPrompt + " and \x03",
       "Attorneys for Type client(s) names, then F9,~ and \n"},
      {"no for, no ?", {"JOHN SMITH"}, kNarrow + "JOHN SMITH" + kMarker, "JOHN SMITH\n"},
      {"thirteen empty lines", {}, kNarrow + kMarker, "\n"},
      {"empty lines between, none after",
       {"A", "", "", "B", "", ""},
       "A\n\n\n" + kNarrow + "B" + kMarker,
       "A\n\n\nB\n"},
      {"full line before the last is written whole",
       {std::string(65, 'y'), "Attorney(s) for ?"},
       std::string(65, 'y') + "\n" + kNarrow + atty + kMarker + kClientPrompt,
       std::string(65, 'y') + "\nAttorney(s) for Type client(s) names, then F9,~\n"},
      {"marker pushes the end of a full line out",
       {l65},
       kNarrow + std::string(50, 'x') + " for " + kMarker + "01234567",
       std::string(50, 'x') + " for 01234567\n"},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Hex(Run(c.lines)), Hex(c.block + Closing()));
    TQ_WPD_TEXT(text, dir_ / "-START.PF");
    // The expected text begins with the attorney block, so the template must add no printed text
    // of its own.
    EXPECT_EQ(text, c.text + "\nTqPath~" + kPath + "~" + kPath + "-GetClnt.WPM~\n");
  }
}

TEST_F(StartFileTest, MissingTemplateShowsTheMessageAndLeavesTheOldFile) {
  fs::remove("Plead51.FMT");
  WriteAll("-START.PF", "older");
  MemoryConsole console(MemoryConsole::Keys({0x1B}));
  Session session(console, false, files());
  AttorneyLines lines = MakeLines<AttorneyLines>({"JOHN SMITH"});
  EXPECT_FALSE(WriteStartFile(session, path_, lines));
  // The old content survives only if the source is looked for before the target is opened for
  // writing.
  EXPECT_EQ(ReadAll("-START.PF"), "older");
  EXPECT_STREQ(session.ErrorText.data(), "Could not find source to copy.");
  EXPECT_EQ(console.KeysLeft(), 0u) << "the error box waited for its key";
}

}  // namespace
}  // namespace tq
