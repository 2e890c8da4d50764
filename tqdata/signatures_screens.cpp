// The signatures database: a person's name, the kind of signature (P for a
// pleading, L for a letter) and fourteen lines, on two screens; the second
// screen shows the pleading or the letter layout by the record's kind.
#include "platform/dos_text.h"
#include "tqdata/descriptions.h"

namespace tq::tqdata {

using namespace screens;

namespace {

// Looked up at compile time. The signature's lines are reached as kLine1 + i, which relies on the
// fourteen fields following one another in the layout; Make asserts it.
constexpr size_t kName = FieldNumber(db::kSignatures, "SMENU_DESC");
constexpr size_t kType = FieldNumber(db::kSignatures, "SIG_TYPE");
constexpr size_t kLine1 = FieldNumber(db::kSignatures, "SLINE1");
constexpr uint8_t kRN = entry::colour::kRN;

// Holds the two fields that a record cannot do without. The type entered here also decides which
// layout the second screen has.
RecordScreen ScreenOne() {
  RecordScreen s;
  s.draw = {
      Say(2, 28, "- SIGNATURES DATABASE -"),
      Say(4, 15, "* Used for pleading and letter style signatures *"),
      Box(6, 15, 10, 63, true),
      Say(6, 24, " Enter the name of the person "),
      Say(8, 18, "Menu description: "),
      Say(9, 38, "Last,  First  Initial"),
      Box(12, 15, 18, 64, true),
      Say(12, 25, " Enter the type of signature "),
      Say(14, 18, "Is this a PLEADING or LETTER style signature?"),
      Say(16, 28, "Enter 'P' or 'L'. ==>"),
      Box(19, 29, 21, 51, false, kRN),
      Say(20, 34, "Screen 1 of 2", kRN),
  };
  s.fields = {{kName, 8, 36, "!" + Run('X', 24)}, {kType, 16, 51, "!"}};
  // The name is the text of a WordPerfect signature menu, which "~" would end.
  s.checks = {{kName, [](RecordValues& v) { return v.text[kName].find('~') == std::string::npos; },
               "A name cannot hold '~': it would end the WordPerfect menu's text.", kWN},
              {kType,
               [](RecordValues& v) {
                 // The capital is written back through the reference. It matters beyond this
                 // check: screenOf compares with a capital "L", so a stored "l" would open the
                 // pleading layout.
                 char& c = v.text[kType][0];
                 c = DosUpper(c);
                 return c == 'P' || c == 'L';
               },
               "INVALID DATA.  Please re-enter either P or L.", kWN}};
  return s;
}

void ScreenNote(RecordScreen& s) {
  s.draw.push_back(Box(1, 42, 3, 63, false));
  s.draw.push_back(Say(2, 46, "Screen 2 of 2"));
}

// Shows the signature as the end of a sample letter, with the entry lines between two strips of
// the letter's paper. It binds the same fourteen fields as the pleading layout, so a record whose
// type is changed keeps its lines.
RecordScreen LetterScreen() {
  RecordScreen s;
  s.draw.push_back(Say(2, 9, "* LETTER SIGNATURE FORM *"));
  ScreenNote(s);
  s.draw.push_back(
      Say(4, 1, Run(' ', 19) + "Would you please make an appointment at your first" + Run(' ', 8),
          kNW));
  s.draw.push_back(
      Say(5, 1,
          Run(' ', 9) + "convenience.  Your deposition is scheduled for October 26." + Run(' ', 10),
          kNW));
  s.draw.push_back(
      Say(6, 1, Run(' ', 9) + "We need to discuss your case before then." + Run(' ', 27), kNW));
  // Rows 7 to 20 are the fourteen entry rows; the strips on both sides leave the middle to the
  // fields.
  for (int row = 7; row <= 20; ++row) {
    s.draw.push_back(Say(row, 1, Run(' ', 10), kNW));
    s.draw.push_back(Say(row, 50, Run(' ', 28), kNW));
  }
  // Comes after the strips because it lies over the right one. Its inside is rows 11 to 16 and
  // columns 51 to 78.
  s.draw.push_back(Box(10, 50, 17, 79, true));
  const char* lines[] = {" Type the letter signature.", " You must use a block style",
                         " signature aligned with the", " left margin.",
                         " A '?' creates a pause for",  " user input."};
  for (int i = 0; i < 6; ++i) {
    std::string text = lines[i];
    // Padded to the 28 columns inside the box, so that no part of the strip below shows beside a
    // short text.
    text.resize(28, ' ');
    s.draw.push_back(Say(11 + i, 51, text));
  }
  // The last of them, i = 13, puts SLINE14 on row 20.
  for (int i = 0; i < 14; ++i) s.fields.push_back({kLine1 + i, 7 + i, 10, ""});
  return s;
}

// A row of the pleading paper from column 1: margin with the line number
// ending in column 6, the double line in 9, the text, the edge in 75.
std::string PleadingRow(int line, const std::string& text) {
  // The margin fills columns 1 to 8 and the double line column 9, so the text starts in column 10.
  // The resize to 74 pads a short text and cuts one longer than 65 characters, which keeps the
  // edge in column 75.
  std::string row = MarginText(line, 5, 8) + kDV + text;
  row.resize(74, ' ');
  return row + kSV + "  ";
}

RecordScreen PleadingScreen() {
  RecordScreen s;
  s.draw.push_back(Say(2, 9, "* PLEADING SIGNATURE FORM *"));
  ScreenNote(s);
  s.draw.push_back(
      Say(4, 1, PleadingRow(3, "motion should be granted.  Respectfully submitted,"), kNW));
  s.draw.push_back(Say(5, 1, PleadingRow(0, ""), kNW));
  s.draw.push_back(Say(6, 1, PleadingRow(4, "     Dated: October 26, 1986"), kNW));
  s.draw.push_back(Say(7, 1, PleadingRow(0, ""), kNW));
  for (int row = 8; row <= 21; ++row) {
    // The paper is double-spaced: even rows carry a number, odd rows get 0 and so a blank margin.
    // Row 8 gives 5, following the 4 on row 6, and row 20 gives 11.
    const int line = row % 2 == 0 ? 5 + (row - 8) / 2 : 0;
    // 8 of margin, 1 of line and 25 blanks end in column 34, just before the fields at 35. The
    // edge is drawn apart from it, so that the columns between are left to the entries.
    s.draw.push_back(Say(row, 1, MarginText(line, 5, 8) + kDV + Run(' ', 25), kNW));
    s.draw.push_back(Say(row, 75, std::string(1, kSV) + "  ", kNW));
  }
  // Lies over the left part of the paper and hides the margin numbers of rows 10 to 17, so it must
  // follow the loop. The texts are 26 characters long to fill its inside, columns 1 to 26.
  s.draw.push_back(Box(10, 0, 17, 27, false));
  const std::string lines[] = {"   Type the signature as  ",
                               "  you want it to appear.  ",
                               Run(' ', 26),
                               "  The last line should    ",
                               std::string("  end with ") + '"' + "Attorney(s)   ",
                               std::string("  for ") + '"' + ".                  "};
  for (int i = 0; i < 6; ++i) s.draw.push_back(Say(11 + i, 1, lines[i]));
  for (int i = 0; i < 14; ++i) s.fields.push_back({kLine1 + i, 8 + i, 35, ""});
  return s;
}

DatabaseDescription Make() {
  // Stops the build if the line fields no longer run in sequence; otherwise the entry rows would
  // bind to the wrong fields.
  static_assert(FieldNumber(db::kSignatures, "SLINE14") == kLine1 + 13);
  DatabaseDescription d;
  d.layout = &db::kSignatures;
  d.procedure = "SIGS";
  d.application = 5;
  d.promptRow = 23;
  d.pageMax = 2;
  d.menu = StandardMenu(" Signatures Database ", 7, "0 - Finished w/ Signatures");
  // The order is fixed by screenOf, which returns indexes into this list: 0 for the first page, 1
  // for a letter, 2 for a pleading. There are three screens but pageMax is 2, since a record shows
  // one of the last two.
  d.screens = {ScreenOne(), LetterScreen(), PleadingScreen()};
  d.screenOf = [](const RecordValues& v, int pageno) -> size_t {
    if (pageno <= 1) return 0;
    // Any type but "L" counts as a pleading, a blank one included; the deletion text below follows
    // the same rule.
    return v.text[kType][0] == 'L' ? 1 : 2;
  };
  d.editPromptFirst = "             {N}ext record  {P}revious record  {Del}         {PgUp}";
  d.editPromptSecond = "EDIT/VIEW : :  {E}dit         {G}o to            {F}inished    {PgDn}";
  d.editKeys = std::string("EGNPF") + char(entry::code::kDel) + char(entry::code::kPgDn) +
               char(entry::code::kPgUp);
  // One hint for each page, in page order.
  d.addHints = d.editHints = {"Press {Ctrl-W} to Exit first of two screens",
                              "Press {Ctrl-W} to Exit this record"};
  d.keyMissing = [](const RecordValues& v) {
    return IsBlank(v.text[kName]) || IsBlank(v.text[kType]);
  };
  d.keyMissingMessage = kBlankKey;
  d.duplicateMessage = kDuplicateKey;
  d.confirmation = {
      .heading = "The following signature is marked for deletion:",
      .headingRow = 18,
      .lines = {{20, "     Name: ", [](const RecordValues& v) { return v.text[kName]; }},
                {21, "     Type: ",
                 [](const RecordValues& v) {
                   return std::string(v.text[kType][0] == 'L' ? "Letter" : "Pleading");
                 }}},
      .removal = kRemoveAny,
  };
  return d;
}

}  // namespace

const DatabaseDescription& SignaturesDescription() {
  static const DatabaseDescription description = Make();
  return description;
}

}  // namespace tq::tqdata
