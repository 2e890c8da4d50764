/*
 * Runs the path screen on an in-memory console with a prepared list of keys, then checks what was
 * shown at each key read and which paths ended up in the configuration record. Run queues the
 * keys, copies the screen every time one is read, and requires that none is left over, so snapshot
 * n shows the effect of the keys before key n. The record and the snapshots live as long as the
 * test, so a test that runs the screen twice has to clear the snapshots in between.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frontend/load_configuration.h"
#include "platform/console/memory_console.h"
#include "temp_office.h"
#include "tests/support/golden_screen.h"
#include "textui/text.h"

namespace tq {
namespace {

using testing::TempOffice;

// What the console showed at one key read.
struct Snapshot {
  ScreenMemory screen;
  std::vector<std::string> text;
};

class PathScreenTest : public ::testing::Test {
 protected:
  // The tests build on these defaults: the first two fields hold C:\TQUILL\, the third C:\FORMS\,
  // and the other eight are blank.
  void SetUp() override { SetDefaultPaths(record); }

  // The keys must include the one that leaves the screen.
  void Run(std::vector<KeyRecord> keys, bool noColour = false) {
    console.AddKeys(keys);
    console.OnKeyRead([this](const MemoryConsole& c) {
      // A copy is needed because the console's screen goes on changing after this read.
      Snapshot s{c.Screen(), {}};
      for (int row = 0; row < kScreenRows; ++row) s.text.push_back(c.RowText(row));
      snapshots.push_back(std::move(s));
    });
    Session session(console, noColour, office.files());
    RunPathScreen(session, record);
    // A key left over means that the screen closed earlier than the test intended.
    EXPECT_EQ(console.KeysLeft(), 0u);
  }

  // Field k lies on row 2k, so the cursor row tells which of the eleven fields is being edited:
  // row 2 is the first and row 22 the last.
  std::vector<int> CursorRows() const {
    std::vector<int> rows;
    for (const Snapshot& s : snapshots) rows.push_back(s.screen.cursorRow);
    return rows;
  }

  static std::vector<KeyRecord> Join(std::initializer_list<std::vector<KeyRecord>> parts) {
    std::vector<KeyRecord> keys;
    for (const auto& part : parts) keys.insert(keys.end(), part.begin(), part.end());
    return keys;
  }

  TempOffice office;
  MemoryConsole console;
  ConfigurationRecord record;
  std::vector<Snapshot> snapshots;
};

struct Colours {
  bool noColour;
  // Attribute bytes for the four areas: the general text, the border rows and columns, the value
  // columns, and the editor's window over the current field.
  uint8_t screenText, frameText, valueText, editText;
};

class PathScreenLayoutTest : public PathScreenTest,
                             public ::testing::WithParamInterface<Colours> {};

// The whole screen as the office sees it, in colour and on a monochrome
// display, with the first field being edited.
TEST_F(PathScreenTest, AsTheGoldenScreens) {
  for (const bool noColour : {false, true}) {
    // Without this the second pass would find two snapshots and look at the one from the colour
    // run.
    snapshots.clear();
    Run(MemoryConsole::Keys({key::kF7}), noColour);
    ASSERT_EQ(snapshots.size(), 1u);
    test::ExpectGolden(snapshots[0].screen, TQ_GOLDEN_DIR,
                       noColour ? "path_screen_monochrome" : "path_screen_colour");
  }
}

// Builds the expected characters and attributes of each row from the layout rules, then compares
// them with the screen as 80-character strings.
TEST_P(PathScreenLayoutTest, RowByRow) {
  const Colours& c = GetParam();
  Run(MemoryConsole::Keys({key::kF7}), c.noColour);
  ASSERT_EQ(snapshots.size(), 1u);
  const ScreenMemory& screen = snapshots[0].screen;

  const char* labels[11] = {
      "  WordPerfect Macro Path -", "      Torvanquillet Path -", "        User Form Path 1 -",
      "        User Form Path 2 -", "        User Form Path 3 -", "        User Form Path 4 -",
      "        User Form Path 5 -", "        User Form Path 6 -", "        User Form Path 7 -",
      "        User Form Path 8 -", "        User Form Path 9 -"};
  const char* values[11] = {
      "C:\\TQUILL\\", "C:\\TQUILL\\", "C:\\FORMS\\", "", "", "", "", "", "", "", ""};
  for (int row = 0; row < kScreenRows; ++row) {
    std::string text(80, ' ');
    std::string attributes(80, static_cast<char>(c.screenText));
    if (row == 0 || row == 24) {
      attributes.assign(80, static_cast<char>(c.frameText));
      // Replacing up to the end cuts the row to the length of the message plus two, so it is
      // padded back to 80 below.
      text.replace(2, std::string::npos,
                   row == 0 ? "Complete path for all directories.  Must be VALID or BLANK to exit."
                            : "Use WP editing commands.  F7 to exit this screen.");
      text.resize(80, ' ');
    } else {
      attributes[0] = attributes[79] = static_cast<char>(c.frameText);
      if (row % 2 == 0 && row <= 22) {
        // Row 2 gives k = 1 and labels[0]; row 22 gives k = 11 and labels[10].
        const int k = row / 2;
        // Every label is exactly 26 characters long, which keeps the row at 80 and leaves column
        // 27 blank.
        text.replace(1, 26, labels[k - 1]);
        text.replace(28, std::string(values[k - 1]).size(), values[k - 1]);
        for (int col = 28; col <= 78; ++col) attributes[col] = static_cast<char>(c.valueText);
        if (k == 1) {  // the field being edited lies under the editor's window
          // The window ends at column 72, so columns 73 to 78 keep the value attribute even in the
          // edited field.
          for (int col = 28; col <= 72; ++col) attributes[col] = static_cast<char>(c.editText);
        }
      }
    }
    std::string gotText, gotAttributes;
    for (int col = 0; col < 80; ++col) {
      gotText.push_back(static_cast<char>(screen.At(col, row).character));
      gotAttributes.push_back(static_cast<char>(screen.At(col, row).attribute));
    }
    EXPECT_EQ(gotText, text) << "row " << row;
    EXPECT_EQ(gotAttributes, attributes) << "row " << row;
  }
  EXPECT_EQ(screen.cursorRow, 2);
  EXPECT_EQ(screen.cursorColumn, 28);
}

// In the monochrome set the value and edit attributes are equal, so only the colour set can show
// where the editor's window lies.
INSTANTIATE_TEST_SUITE_P(ColourSets, PathScreenLayoutTest,
                         ::testing::Values(Colours{false, 0x17, 0x20, 0x1F, 0x71},
                                           Colours{true, 0x07, 0x70, 0x09, 0x09}));

struct NavigationCase {
  const char* name;
  std::vector<uint16_t> keys;
  // Needs one entry for each key, the last being the field on which the closing key was read.
  std::vector<int> rows;  // the field row being edited at each key read
};
// GoogleTest finds this by argument-dependent lookup and prints the case name in its messages
// instead of the raw contents.
void PrintTo(const NavigationCase& c, std::ostream* os) {
  *os << c.name;
}

class PathScreenNavigationTest : public PathScreenTest,
                                 public ::testing::WithParamInterface<NavigationCase> {};

TEST_P(PathScreenNavigationTest, MovesBetweenFields) {
  std::vector<KeyRecord> keys;
  for (uint16_t code : GetParam().keys) keys.push_back(MemoryConsole::Key(code));
  Run(keys);
  EXPECT_EQ(CursorRows(), GetParam().rows);
}

// In the last case ten Downs lead from row 2 to row 22; the eleventh Down and the Enter both find
// no further field and stay on row 22. The second case ends with Esc, which closes the screen as
// F7 does.
INSTANTIATE_TEST_SUITE_P(
    Keys, PathScreenNavigationTest,
    ::testing::Values(
        NavigationCase{"UpOnFirstFieldStays", {key::kUp, key::kF7}, {2, 2}},
        NavigationCase{"DownAndUp", {key::kDown, key::kDown, key::kUp, key::kEsc}, {2, 4, 6, 4}},
        NavigationCase{"EnterMovesDown", {key::kEnter, key::kEnter, key::kF7}, {2, 4, 6}},
        NavigationCase{
            "OtherExitKeysStay", {key::kF1, key::kPgUp, key::kPgDn, key::kF7}, {2, 2, 2, 2}},
        NavigationCase{
            "LastFieldReenters",
            {key::kDown, key::kDown, key::kDown, key::kDown, key::kDown, key::kDown, key::kDown,
             key::kDown, key::kDown, key::kDown, key::kDown, key::kEnter, key::kF7},
            {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 22, 22}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PathScreenTest, TypedPathIsStoredInCapitalsWithABackslash) {
  // A distinctive filling, so that a screen merely cleared on exit would not pass as restored.
  for (Cell& cell : console.Screen().cells) cell = Cell{'x', 0x4E};
  const ScreenMemory before = console.Screen();
  // Two Downs reach the third field, and Ctrl+PgDn empties its default value before the new path
  // is typed.
  Run(Join({MemoryConsole::Keys({key::kDown, key::kDown, key::kCtrlPgDn}),
            MemoryConsole::Typed("c:\\forms"), MemoryConsole::Keys({key::kF7})}));
  EXPECT_EQ(TextView(record.UserFormPath(1)), "C:\\FORMS\\");
  EXPECT_EQ(TextView(record.WpMacroPath()), "C:\\TQUILL\\");
  EXPECT_EQ(console.Screen().cells, before.cells);  // the screen under the form comes back
}

TEST_F(PathScreenTest, TrailingBlanksAreRemoved) {
  // The fourth field is blank by default, so nothing has to be cleared. The three blanks must go
  // before the backslash is added.
  Run(Join({MemoryConsole::Keys({key::kDown, key::kDown, key::kDown}),
            MemoryConsole::Typed("c:\\tquill   "), MemoryConsole::Keys({key::kF7})}));
  EXPECT_EQ(TextView(record.UserFormPath(2)), "C:\\TQUILL\\");
}

// A blank path passes the check and stays blank, with no backslash added.
TEST_F(PathScreenTest, AnEmptiedFieldIsAccepted) {
  Run(MemoryConsole::Keys({key::kCtrlPgDn, key::kF7}));
  EXPECT_EQ(TextView(record.WpMacroPath()), "");
}

TEST_F(PathScreenTest, AWrongPathKeepsTheFieldAndTheBoxRestoresTheScreen) {
  // The first Esc tries to leave and brings up the box, the second closes the box, and only the
  // emptied field then lets F7 through.
  Run(Join({MemoryConsole::Keys({key::kCtrlPgDn}), MemoryConsole::Typed("c:\\nothere\\"),
            MemoryConsole::Keys({key::kEsc, key::kEsc, key::kCtrlPgDn, key::kF7})}));
  // Reads: 0 Ctrl+PgDn, 1..11 typing, 12 Esc, 13 the box's Esc, 14 Ctrl+PgDn, 15 F7.
  ASSERT_EQ(snapshots.size(), 16u);
  auto shows = [](const Snapshot& s, const std::string& text) {
    for (const std::string& row : s.text) {
      if (row.find(text) != std::string::npos) return true;
    }
    return false;
  };
  EXPECT_FALSE(shows(snapshots[12], "No such path."));
  EXPECT_TRUE(shows(snapshots[13], "No such path. Must enter valid path or blank path."));
  EXPECT_FALSE(shows(snapshots[14], "No such path."));
  EXPECT_EQ(snapshots[14].screen.cursorRow, 2);  // still the first field
  // Equal cells show both that the box left no trace and that the wrong path is still in the field
  // to be corrected.
  EXPECT_EQ(snapshots[14].screen.cells, snapshots[12].screen.cells);
  EXPECT_EQ(TextView(record.WpMacroPath()), "");
}

TEST_F(PathScreenTest, APathWithATildeIsRefusedEvenWhenItExists) {
  // The directory exists, so the refusal can only come from the tilde.
  std::filesystem::create_directories(office.DriveC() / "PROGRA~1");
  Run(Join({MemoryConsole::Keys({key::kDown, key::kCtrlPgDn}), MemoryConsole::Typed("c:\\progra~1"),
            MemoryConsole::Keys({key::kF7, key::kEsc, key::kCtrlPgDn}),
            MemoryConsole::Typed("c:\\tquill"), MemoryConsole::Keys({key::kF7})}));
  bool shown = false;
  for (const Snapshot& s : snapshots) {
    for (const std::string& row : s.text) shown |= row.find("No ~ in a path") != std::string::npos;
  }
  EXPECT_TRUE(shown);
  EXPECT_EQ(TextView(record.ProductPath()), "C:\\TQUILL\\");
}

TEST_F(PathScreenTest, AWrongPathCannotBeLeftDownwards) {
  // The first Down is refused and the F7 after it only closes the box, so the rest of the keys
  // still go to the second field.
  Run(Join({MemoryConsole::Keys({key::kDown, key::kCtrlPgDn}), MemoryConsole::Typed("c:\\x"),
            MemoryConsole::Keys({key::kDown, key::kF7, key::kCtrlPgDn}),
            MemoryConsole::Typed("c:\\forms"), MemoryConsole::Keys({key::kDown, key::kF7})}));
  EXPECT_EQ(TextView(record.ProductPath()), "C:\\FORMS\\");
  // Row 6 is the third field, reached because the second Down came after a valid path.
  EXPECT_EQ(snapshots.back().screen.cursorRow, 6);
}

}  // namespace
}  // namespace tq
