// The forms database: the catalogue of the office's form documents, with its
// number, menu description, file name, signature kind and remarks.
#include "platform/dos_text.h"
#include "tqdata/descriptions.h"
#include "tqdata/forms_procedures.h"

#include <cstdio>

namespace tq::tqdata {

using namespace screens;

namespace {

using namespace forms_field;
// The value a new form starts with. It is also the top of the number field's range, so the field
// accepts it untouched and keyMissing is what stops the record. 99.999 therefore cannot serve as
// the number of an added form.
constexpr double kNumberNotEntered = 99.999;

RecordScreen FormScreen() {
  RecordScreen s;
  s.draw = {
      Say(2, 30, "- FORMS DATABASE -"),
      Box(4, 10, 6, 64, true),
      Say(5, 13, "Menu description: "),
      Box(7, 10, 13, 64, true),
      Say(8, 13, "This form is stored under filename: "),
      Say(10, 13, "Form number: "),
      Say(10, 33, "in my form file."),
      Say(12, 13, "Signature block: {P}leading, {L}etter, or {N}one "),
      Box(15, 1, 19, 79, true),
      Say(15, 27, " REMARKS CONCERNING THIS FORM "),
  };
  // The entries bind to the record by field number, not by their order here. The range starts at
  // 0.001, so a form number of 0 is refused at the field, and it ends at the largest number the
  // picture 99.999 can hold.
  s.fields = {
      {kDesc, 5, 31, "!" + Run('X', 29)},
      {kFile, 8, 49, ""},
      {kNum, 10, 26, "99.999", entry::Range{0.001, 99.999}},
      {kSig, 12, 62, "!"},
      {kFull, 17, 9, ""},
  };
  // The checks take the record by non-const reference, so a check may correct a value as well as
  // judge it; the signature check does.
  s.checks = {
      {kDesc, [](RecordValues& v) { return !IsBlank(v.text[kDesc]); }, kDescriptionRequired,
       entry::colour::kGRplusN},
      {kDesc, [](RecordValues& v) { return v.text[kDesc].find('~') == std::string::npos; },
       "A menu description cannot hold '~': it would end the WordPerfect menu's text.", kWN},
      {kFile, [](RecordValues& v) { return !FileNameProblem(v.text[kFile]); },
       "The file name cannot hold \\, /, :, '..' or '~'.  Enter the name as it stands in a "
       "form path.",
       kWN},
      {kSig,
       [](RecordValues& v) {
         // A reference into the record: a typed "l" is stored as "L" before it is compared. The
         // text must hold at least one character, which a decoded record and the starting "N" both
         // give.
         char& c = v.text[kSig][0];
         c = DosUpper(c);
         return c == 'P' || c == 'L' || c == 'N';
       },
       "Please enter P, L or N.", kWN},
  };
  return s;
}

DatabaseMenu FormsMenu() {
  DatabaseMenu menu;
  menu.draw = {
      Box(6, 20, 18, 56, true),           Say(6, 31, Run(' ', 16)),
      Say(6, 32, "Forms Database"),       Say(9, 30, "0 - Finished w/ Forms"),
      Say(11, 30, "1 - Add new records"), Say(13, 30, "2 - Edit/View records"),
      Say(15, 30, "3 - Browse records"),  Say(18, 30, Run(' ', 19)),
      Say(18, 32, "YOUR CHOICE : :"),
  };
  // The letters repeat the digits' order, F for 0, A for 1, E for 2 and B for 3, so a new choice
  // needs its digit and its letter at the same place in each half.
  menu.keys = "0123FAEB";
  menu.echoRow = 18;
  menu.echoColumn = 45;
  return menu;
}

DatabaseDescription Make() {
  DatabaseDescription d;
  d.layout = &db::kForms;
  d.procedure = "FORMS";
  d.application = 4;
  d.promptRow = 22;
  d.pageMax = 1;
  d.menu = FormsMenu();
  d.screens = {FormScreen()};
  d.editPromptFirst = "              {N}ext record   {P}revious record   {Del}   {F}inished ";
  d.editPromptSecond = "EDIT/VIEW : :   {E}dit     {G}o to    {R}etrieve form #     {L}ocate";
  d.editPromptColumn = 2;
  // R and L at the ends of this set are the forms database's own keys, handled by FormsEditKey; a
  // letter missing here would leave its prompt without effect.
  d.editKeys = std::string("EFGLNPR") + char(entry::code::kDel);
  d.addHints = d.editHints = {"Press {Ctrl-W} to Exit"};
  // The name is padded to twelve characters because character fields are kept blank-padded to
  // their width.
  d.startNewRecord = [](RecordValues& v) {
    v.text[kFile] = "NONAME" + Run(' ', 6);
    v.number[kNum] = kNumberNotEntered;
    v.text[kSig] = "N";
  };
  // The starting values stand for "not entered".
  d.keyMissing = [](const RecordValues& v) {
    // Trimmed because of that padding, so "NONAME" with its six blanks compares equal. The number
    // can be compared exactly, since an untouched one is still the same constant.
    const std::string_view name = TrimmedRight(v.text[kFile]);
    return name.empty() || name == "NONAME" || v.number[kNum] == kNumberNotEntered;
  };
  d.keyMissingMessage = "Cannot add record without entry for filename or form number.";
  d.duplicateMessage = "DUPLICATE FORM NUMBER exists.  Record not added.";
  d.preparingRow = 21;
  d.confirmation = {
      .heading = "The following form is marked for deletion:",
      .headingRow = 18,
      .headingAfterBrowse = "The following record is marked for deletion:",
      .lines = {{20, "     FORM NUMBER: ",
                 [](const RecordValues& v) {
                   char buffer[32];
                   std::snprintf(buffer, sizeof buffer, "%6.3f", v.number[kNum]);
                   return std::string(buffer);
                 }},
                {21, "MENU DESCRIPTION: ", [](const RecordValues& v) { return v.text[kDesc]; }}},
      .removal = kRemoveAny,
  };
  d.extraEditKey = FormsEditKey;
  d.extraMenuChoice = [](DatabaseWork& work, int digit) {
    if (digit == 3) FOR_BROW(work);
  };
  return d;
}

}  // namespace

// Built on the first call and kept until the program ends, so callers may hold its address, as the
// main menu does.
const DatabaseDescription& FormsDescription() {
  static const DatabaseDescription description = Make();
  return description;
}

}  // namespace tq::tqdata
