#include "tqdata/forms_procedures.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "table/condition.h"
#include "tqdata/tq_proc.h"

namespace tq::tqdata {

using entry::colour::kNW;
using entry::colour::kWN;

namespace {

using namespace forms_field;

// The query tables of the isolate screen, by field number 1 to 5 and
// operator number 1 to 7.
constexpr std::string_view kFieldNames = "Fmenu_descFile_name Form_num  Need_sig  FULL_DESC ";
constexpr std::string_view kOperatorsPerType = "7661";  // by "CDNL"
constexpr std::string_view kTypes = "CDNL";
constexpr size_t kQueryFields[] = {kDesc, kFile, kNum, kSig, kFull};

std::string_view QueryFieldName(int k) {
  return TrimmedRight(kFieldNames.substr(static_cast<size_t>(10 * k - 10), 10));
}

std::string FormNumberText(double number) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%6.3f", number);
  return buffer;
}

// The isolate screen: a frame of the fields on the left, the operators and
// connectors on the right, 58 columns from column 11.
constexpr int kQueryLeft = 11;
constexpr int kQueryTop = 1;

std::string FrameLine(std::string_view text, int width) {
  std::string line(1, entry::box::kSingleVertical);
  line += text;
  line.resize(static_cast<size_t>(width - 1), ' ');
  return line + entry::box::kSingleVertical;
}

std::string EdgeLine(char left, char fill, char right, int width) {
  return std::string(1, left) + std::string(static_cast<size_t>(width - 2), fill) + right;
}

constexpr std::string_view kFieldLines[] = {"",
                                            "  #. Field",
                                            "",
                                            "  1. Form's menu description",
                                            "",
                                            "  2. Form's file name",
                                            "",
                                            "  3. Form number",
                                            "",
                                            "  4. Type signature on form",
                                            "      ( P, L, or N )",
                                            "",
                                            "  5. Comments on form in forms",
                                            "         database",
                                            "",
                                            "  Example: Entering '3,3,10,0'",
                                            "  locates form numbers > 10.",
                                            ""};
// The row of each field's line within the left frame, by field number.
constexpr int kFieldLine[] = {0, 4, 6, 8, 10, 13};

void DrawIsolateScreen(ProgramState& state, int hilitedField) {
  using namespace entry::box;
  entry::EntryScreen& s = state.screen;
  for (int line = 1; line <= 18; ++line) {
    const int row = kQueryTop + line - 1;
    std::string left;
    if (line == 1)
      left = EdgeLine(kSingleTopLeft, kSingleHorizontal, kSingleTopRight, 33);
    else if (line == 3)
      left = EdgeLine(kSingleTeeLeft, kSingleHorizontal, kSingleTeeRight, 33);
    else if (line == 18)
      left = EdgeLine(kSingleBottomLeft, kSingleHorizontal, kSingleBottomRight, 33);
    else
      left = FrameLine(kFieldLines[line - 1], 33);
    std::string right;
    switch (line) {
      case 1:
      case 12:
        right = EdgeLine(kSingleTopLeft, kSingleHorizontal, kSingleTopRight, 25);
        break;
      case 2:
        right = FrameLine("  #. Operators", 25);
        break;
      case 3:
        right = EdgeLine(kSingleTeeLeft, kSingleHorizontal, kSingleTeeRight, 25);
        break;
      case 11:
      case 18:
        right = EdgeLine(kSingleBottomLeft, kSingleHorizontal, kSingleBottomRight, 25);
        break;
      case 13:
        right = FrameLine("  #. Connectors", 25);
        break;
      case 14:
        right = EdgeLine(kSingleVertical, kSingleHorizontal, kSingleVertical, 25);
        break;
      default: {
        static constexpr std::string_view kOperatorLines[] = {
            "  1. Equal",     "  2. Not equal",     "  3. Greater than", "  4. Greater or equal",
            "  5. Less than", "  6. Less or equal", "  7. Contains"};
        static constexpr std::string_view kConnectorLines[] = {"  0. <finished>", "  1. AND",
                                                               "  2. OR"};
        if (line >= 4 && line <= 10) right = FrameLine(kOperatorLines[line - 4], 25);
        if (line >= 15 && line <= 17) right = FrameLine(kConnectorLines[line - 15], 25);
      }
    }
    s.Say(row, kQueryLeft, left, state.WindowAtr);
    s.Say(row, kQueryLeft + 33, right, state.WindowAtr);
  }
  if (hilitedField >= 1 && hilitedField <= 5) {
    const int line = kFieldLine[hilitedField];
    s.Say(kQueryTop + line - 1, kQueryLeft + 1, std::string(kFieldLines[line - 1]),
          state.HiliteAtr);
  }
}

// One entry of a digit with picture "@Z 9" at (row, column) after the
// prompt; nullopt on Esc.
std::optional<int> AskDigit(ProgramState& state, int row, std::string_view prompt) {
  state.screen.ClearToEnd(row);
  state.screen.Say(row, 0, prompt, kWN);
  double value = 0;
  std::vector<entry::Get> gets{{.row = row,
                                .column = static_cast<int>(prompt.size()) + 1,
                                .picture = "@Z 9",
                                .number = &value}};
  if (state.screen.Read(gets).escaped()) return std::nullopt;
  return static_cast<int>(value);
}

constexpr int kQueryRow = 20;  // the prompts of one comparison, rows 20 to 24

// FOR_PHRA: operator and value for field `fldnum`; the comparison as text,
// or nullopt on Esc.
std::optional<std::string> FOR_PHRA(ProgramState& state, const table::Structure& structure,
                                    int fldnum) {
  const std::string fieldName(QueryFieldName(fldnum));
  const db::FieldLayout& field = db::kForms.fields[kQueryFields[fldnum - 1]];
  const char type = static_cast<char>(field.type);
  const int operators = kOperatorsPerType[kTypes.find(type)] - '0';
  DrawIsolateScreen(state, fldnum);
  int op = 0;
  for (;;) {
    std::optional<int> asked = AskDigit(state, kQueryRow + 1, "Enter OPERATOR #");
    if (!asked) return std::nullopt;
    if (*asked >= 1 && *asked <= operators) {
      op = *asked;
      break;
    }
    // On the value's row, which the operator's entry does not clear.
    SayLine(state, kQueryRow + 2, "Enter 1 to " + std::to_string(operators) + " for this field.");
  }
  state.screen.ClearRows(kQueryRow + 2, kQueryRow + 3);
  state.screen.Say(kQueryRow + 2, 0, "Enter VALUE to compare", kWN);
  std::string value;
  if (type == 'N') {
    double number = 0;
    std::vector<entry::Get> gets{
        {.row = kQueryRow + 2, .column = 23, .picture = "99.999", .number = &number}};
    if (state.screen.Read(gets).escaped()) return std::nullopt;
    value = FormNumberText(number);
  } else {
    value.assign(field.width, ' ');
    const int column = field.width <= 56 ? 23 : 0;
    const int row = field.width <= 56 ? kQueryRow + 2 : kQueryRow + 3;
    std::vector<entry::Get> gets{{.row = row, .column = column, .text = &value}};
    if (state.screen.Read(gets).escaped()) return std::nullopt;
  }
  table::Result<std::string> phrase = table::BuildPhrase(structure, fieldName, op, value);
  if (!phrase) return std::nullopt;
  return *phrase;
}

}  // namespace

bool FileNameProblem(std::string_view name) {
  name = TrimmedRight(name);
  if (name.find_first_of("\\/:~") != std::string_view::npos) return true;
  return name == ".." || name.substr(0, 3) == "../" || name.find("..") != std::string_view::npos;
}

std::string FOR_EXPR(DatabaseWork& work) {
  ProgramState& state = work.state();
  state.expr.clear();
  state.screen.ClearScreen();
  DrawIsolateScreen(state, 0);
  std::string expr;
  for (;;) {
    state.screen.ClearRows(kQueryRow, 24);
    std::optional<int> field;
    for (;;) {
      field = AskDigit(state, kQueryRow, "Enter FIELD #");
      if (!field) return "";
      if (*field >= 1 && *field <= 5) break;
    }
    std::optional<std::string> phrase = FOR_PHRA(state, work.db().structure(), *field);
    if (!phrase) return "";
    expr += *phrase;
    state.screen.ClearToEnd(19);
    // A condition longer than the row shows its end, the part just built.
    const std::string shown = "Condition: " + expr;
    state.screen.Say(
        19, 0, shown.size() <= 80 ? shown : "Condition: ..." + expr.substr(expr.size() - 66), kWN);
    std::optional<int> connector;
    for (;;) {
      connector = AskDigit(state, 24, "Enter CONNECTOR #");
      if (!connector) return "";
      if (*connector >= 0 && *connector <= 2) break;
    }
    if (*connector == 0) break;
    expr += *connector == 1 ? table::kAndConnector : table::kOrConnector;
    DrawIsolateScreen(state, 0);
  }
  state.expr = expr;
  return expr;
}

namespace {

void Retrieve(DatabaseWork& work) {
  ProgramState& state = work.state();
  table::Database& db = work.db();
  state.oldrecnum = db.RecNo();
  const int row = state.PromptRow;
  state.screen.ClearRows(row, row + 1);
  state.screen.Say(row, 0, "Enter form number :", kWN);
  double number = 0;
  std::vector<entry::Get> gets{{.row = row, .column = 20, .picture = "99.999", .number = &number}};
  if (state.screen.Read(gets).escaped()) {
    work.LoadAndShow();
    return;
  }
  state.expr = FormNumberText(number);
  if (db.Seek(state.expr)) {
    work.LoadAndShow();
    return;
  }
  if (db.RecNo() != state.oldrecnum) db.Goto(state.oldrecnum);
  work.LoadAndShow();
  work.ShowMessage("No find.");
}

void Locate(DatabaseWork& work) {
  ProgramState& state = work.state();
  table::Database& db = work.db();
  state.oldrecnum = db.RecNo();
  const std::string expr = FOR_EXPR(work);
  work.DrawRecordScreen();
  work.LoadAndShow();
  if (expr.empty()) return;
  table::Result<table::Condition> condition = table::ParseCondition(expr, db.structure());
  if (!condition) {
    work.ShowMessage(condition.error());
    return;
  }
  const bool found = DoLOCATE(
      state, db, state.PromptRow, [&](std::string_view r) { return condition->Matches(r); },
      state.oldrecnum, [&] { work.LoadAndShow(); });
  work.LoadAndShow();
  if (!found) work.ShowMessage("END-OF-FILE encountered");
}

}  // namespace

void FormsEditKey(DatabaseWork& work, int key) {
  if (key == 'R') Retrieve(work);
  if (key == 'L') Locate(work);
}

}  // namespace tq::tqdata
