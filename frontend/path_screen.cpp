// The full-screen form on which the user sets the eleven configured paths. A
// field may only be left with an empty path or one that names an existing
// directory; F7 and Esc both leave the screen, and the record is saved either
// way by the caller.
#include <algorithm>
#include <array>
#include <string_view>

#include "frontend/load_configuration.h"
#include "textui/editor.h"
#include "textui/fileops.h"
#include "textui/text.h"

namespace tq {

namespace {

constexpr std::array<std::string_view, kPathFieldCount> kLabels = {
    "  WordPerfect Macro Path -", "      Torvanquillet Path -", "        User Form Path 1 -",
    "        User Form Path 2 -", "        User Form Path 3 -", "        User Form Path 4 -",
    "        User Form Path 5 -", "        User Form Path 6 -", "        User Form Path 7 -",
    "        User Form Path 8 -", "        User Form Path 9 -"};

constexpr int kValueColumn = 28;
constexpr int kValueLastColumn = kValueColumn + static_cast<int>(kPathFieldSize) - 1;

// WordPerfect ends a merge code's text at its first '~', and documents have no
// escape for one, so a path with '~' (a DOS short name such as PROGRA~1) would
// break every file that names it.
bool RefuseTilde(Session& session, std::span<const char> path) {
  if (TextView(path).find('~') == std::string_view::npos) return false;
  session.SetErrorText("No ~ in a path: WordPerfect ends names there. Use another.");
  session.ShowErrorBox();
  return true;
}

int FieldRow(int field) {
  return 2 * field;
}

void DrawValues(Session& session, Window& window, const ConfigurationRecord& record) {
  const uint8_t valueText = session.ScreenColours().valueText;
  for (int k = 1; k <= static_cast<int>(kPathFieldCount); ++k) {
    session.GotoXY(window, kValueColumn, FieldRow(k));
    session.ClearToLineEnd(window, valueText);
    session.GotoXY(window, kValueColumn, FieldRow(k));
    session.WriteText(window, std::span<const char>(record.paths[k - 1]), valueText);
  }
}

}  // namespace

void RunPathScreen(Session& session, ConfigurationRecord& record) {
  const ColourSet colours = session.ScreenColours();
  int field = 1;

  Window window = session.OpenWindow(0, 0, kScreenColumns, kScreenRows, colours.screenText, true);
  session.DrawBorder(window, colours.frameText);
  session.GotoXY(window, 2, 0);
  session.WriteText(
      window,
      std::string_view("Complete path for all directories.  Must be VALID or BLANK to exit."),
      colours.frameText);
  session.GotoXY(window, 2, kScreenRows - 1);
  session.WriteText(window, std::string_view("Use WP editing commands.  F7 to exit this screen."),
                    colours.frameText);
  for (int k = 1; k <= static_cast<int>(kPathFieldCount); ++k) {
    session.GotoXY(window, 1, FieldRow(k));
    session.WriteText(window, kLabels[k - 1], colours.screenText);
  }
  DrawValues(session, window, record);

  for (;;) {
    PathText& path = record.paths[field - 1];
    for (;;) {
      EditWindow editWindow;
      editWindow.left = kValueColumn;
      editWindow.right = kValueLastColumn;
      editWindow.top = FieldRow(field);
      editWindow.bottom = FieldRow(field);
      editWindow.mode = kEditCapitals;
      editWindow.framed = 0;
      editWindow.colours = colours;
      EditText(session, editWindow, path);
      TrimRight(path);
      DrawValues(session, window, record);
      if (!RefuseTilde(session, path) && ValidatePath(session, path)) break;
    }

    const uint16_t code = session.LastKey.code;
    if (code == key::kUp) {
      --field;
    } else if (code == key::kDown || code == key::kCtrlEnter) {
      ++field;
    }
    field = std::max(field, 1);
    DrawValues(session, window, record);
    field = std::clamp(field, 1, static_cast<int>(kPathFieldCount));
    if (code == key::kF7 || code == key::kEsc) break;
  }

  session.CloseWindow(window);
}

}  // namespace tq
