// Runs the field editor on the in-memory console with a key script and
// reports what a caller and a user would see.
#pragma once

#include <string>
#include <vector>

#include "platform/console/memory_console.h"
#include "tests/support/memory_file_system.h"
#include "textui/editor.h"
#include "textui/text.h"

namespace tq::testing_support {

using Keys = std::vector<KeyRecord>;

inline Keys operator+(Keys a, const Keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
inline Keys T(std::string_view typed) {
  return MemoryConsole::Typed(typed);
}
inline Keys K(uint16_t code, int times = 1) {
  return Keys(static_cast<size_t>(times), MemoryConsole::Key(code));
}
// The keypad minus or plus key; Num Lock decides whether it types or pages.
inline Keys Keypad(char ch, bool numLock) {
  return {KeyRecord{static_cast<uint16_t>(ch),
                    ch == '-' ? key::kScanKeypadMinus : key::kScanKeypadPlus,
                    static_cast<uint8_t>(numLock ? kShiftNumLock : 0)}};
}

// The path screen's field: one unframed row of 45 columns at row 2.
inline EditWindow PathField(uint8_t mode = kEditCapitals) {
  EditWindow w;
  w.left = 28;
  w.right = 72;
  w.top = w.bottom = 2;
  w.mode = mode;
  w.colours = ColourSet{0x17, 0x20, 0x1F, 0x71};
  return w;
}

// A framed window with a text area of 10 columns and 4 rows.
inline EditWindow SmallBox(uint8_t mode = kEditCapitals) {
  EditWindow w;
  w.left = 10;
  w.right = 21;
  w.top = 5;
  w.bottom = 10;
  w.mode = mode;
  w.framed = 1;
  SetText(w.title, "Box");
  w.colours = ColourSet{0x17, 0x74, 0x1F, 0x4F};
  return w;
}

struct EditOutcome {
  std::string text;           // the buffer's text (soft returns shown as '\r', hard as '\n')
  std::string bytes;          // the whole buffer
  int column = -1, row = -1;  // hardware cursor at the last key read, window-relative
  KeyRecord lastKey;
  size_t keysLeft = 0;
};

class EditRun {
 public:
  explicit EditRun(bool colour = true) : console({}, colour), session(console, false, files) {}

  EditOutcome Run(EditWindow window, std::string_view initial, size_t capacity, const Keys& keys) {
    // Exactly the capacity on the heap, so that a read past it is caught.
    std::vector<char> buffer(capacity, '\0');
    std::copy_n(initial.begin(), std::min(initial.size(), capacity), buffer.begin());
    console.AddKeys(keys);
    EditOutcome out;
    console.OnKeyRead([&](const MemoryConsole& c) {
      out.column = c.Screen().cursorColumn - window.left;
      out.row = c.Screen().cursorRow - window.top;
      if (onRead) onRead(c);
    });
    EditText(session, window, buffer);
    out.text = std::string(TextView(buffer));
    out.bytes = std::string(buffer.begin(), buffer.end());
    out.lastKey = session.LastKey;
    out.keysLeft = console.KeysLeft();
    return out;
  }

  MemoryConsole console;
  MemoryFileSystem files;
  Session session;
  std::function<void(const MemoryConsole&)> onRead;
};

}  // namespace tq::testing_support
