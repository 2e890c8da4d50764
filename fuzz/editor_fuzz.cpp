// Random buffers, windows and key streams through the field editor. After every
// key read and at the end it checks what must always hold: the cursor within
// the text, the text within its buffer, nothing drawn outside the window, the
// screen restored on exit, and only the window's own exit keys ending it.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/console/memory_console.h"
#include "tests/support/memory_file_system.h"
#include "textui/field_editor.h"
#include "textui/text.h"

namespace {

using namespace tq;

// Draws never fail: once the bytes run out, Byte gives 0 for good, so a window or key begun near
// the end of the input is still completed, with zeros. The data is only pointed to, not owned.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  // Takes two bytes, so n may go up to 65536 with every value still reachable. For n of 0 or less
  // it gives 0 and uses up no input.
  int Below(int n) { return n <= 0 ? 0 : static_cast<int>((Byte() | Byte() << 8) % n); }
  bool Empty() const { return pos_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// The abort is what makes the fuzzer keep the input as a crash; the message goes out first because
// nothing runs afterwards.
[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "editor invariant broken: %s\n", what);
  std::abort();
}

// The first byte shares out the kinds of key: 0-99 text, 100-219 a command, 220-239 the keypad
// signs, 240-255 any code at all.
KeyRecord RandomKey(Input& in) {
  // Home stands here three times, so that repeated presses such as Home Home turn up often. Esc,
  // F1 and F7 are in the table too, so many runs end well before the key stream does.
  static constexpr std::array<uint16_t, 26> kCommands = {key::kLeft,
                                                         key::kRight,
                                                         key::kCtrlLeft,
                                                         key::kCtrlRight,
                                                         key::kUp,
                                                         key::kDown,
                                                         key::kPgUp,
                                                         key::kPgDn,
                                                         key::kHome,
                                                         key::kEnd,
                                                         key::kBackspace,
                                                         key::kDel,
                                                         key::kCtrlBackspace,
                                                         key::kCtrlEnd,
                                                         key::kCtrlPgDn,
                                                         key::kEnter,
                                                         key::kCtrlEnter,
                                                         key::kF1,
                                                         key::kF7,
                                                         key::kEsc,
                                                         key::kHome,
                                                         key::kHome,
                                                         0x13C,
                                                         0x09,
                                                         0x00,
                                                         0x1FF};
  const uint8_t kind = in.Byte();
  if (kind < 100) {  // mostly text, blanks included, so lines wrap
    const uint8_t ch = in.Byte();
    // One byte value in four gives a blank; the others fall within 20h-7Eh. 65 is no multiple of 4
    // and gives 20h + 65 = 61h, an "a".
    return MemoryConsole::Key(ch % 4 == 0 ? ' ' : static_cast<uint16_t>(0x20 + ch % 0x5F));
  }
  if (kind < 220) return MemoryConsole::Key(kCommands[in.Byte() % kCommands.size()]);
  if (kind < 240) {  // keypad minus or plus, Num Lock on or off
    const uint8_t b = in.Byte();
    // Bit 0 picks the sign together with its matching scan code, and bit 1 Num Lock: 3 is the
    // keypad plus with Num Lock on. The character code alone would not tell the keypad from the
    // main keys.
    return KeyRecord{static_cast<uint16_t>(b & 1 ? '+' : '-'),
                     b & 1 ? key::kScanKeypadPlus : key::kScanKeypadMinus,
                     static_cast<uint8_t>(b & 2 ? kShiftNumLock : 0)};
  }
  // Anything at all.
  KeyRecord k;
  // One bit of the second byte is kept, so codes stay within 0-1FFh; scan and shift are left
  // unbounded and need not agree with the code.
  k.code = static_cast<uint16_t>(in.Byte() | (in.Byte() & 1) << 8);
  k.scan = in.Byte();
  k.shift = in.Byte();
  return k;
}

// Each far edge is its near edge plus a draw below the room that is left, so left <= right and top
// <= bottom hold and the window stays on the screen. At the last column the draw is Below(1),
// which is 0, and the window is one cell wide.
EditWindow RandomWindow(Input& in) {
  EditWindow w;
  w.mode = in.Byte() & 1 ? kEditReadOnly : kEditCapitals;
  if (in.Byte() & 1) {
    // One unframed row.
    w.left = in.Below(kScreenColumns);
    w.right = w.left + in.Below(kScreenColumns - w.left);
    w.top = w.bottom = in.Below(kScreenRows);
  } else {
    // Framed, any size that fits on the screen, down to a single cell.
    w.framed = 1;
    w.left = in.Below(kScreenColumns);
    w.right = w.left + in.Below(kScreenColumns - w.left);
    w.top = in.Below(kScreenRows);
    w.bottom = w.top + in.Below(kScreenRows - w.top);
    // The title has 0 to 60 characters whatever the width of the window, so a title longer than
    // its frame is tried as well.
    const int titleLength = in.Below(61);
    for (int i = 0; i < titleLength; ++i) w.title[static_cast<size_t>(i)] = 'T';
  }
  w.colours = ColourSet{0x17, 0x20, 0x1F, 0x71};
  return w;
}

// States the exit rules apart from the editor, so the key that ended a run can be judged against
// the window alone.
bool IsExitKey(const EditWindow& w, uint16_t code) {
  const int firstRow = w.framed ? 1 : 0;
  // Rows count from the window's top, and a frame takes one at each end: top 5 and bottom 9 leave
  // rows 1 to 3. The max keeps one row for a frame too low to hold text, so lastRow is 0 only for
  // an unframed single row.
  const int lastRow = std::max(w.bottom - w.top - (w.framed ? 1 : 0), firstRow);
  if (code == key::kEsc || code == key::kF1 || code == key::kF7) return true;
  if (lastRow == 0 && (code == key::kCtrlEnter || code == key::kUp || code == key::kDown)) {
    return true;
  }
  // A single text row is enough here, framed or not, so a framed window up to three rows high also
  // ends on PgUp and PgDn.
  return firstRow == lastRow && (code == key::kPgUp || code == key::kPgDn);
}

}  // namespace

// The input is used up in a fixed order: capacity, buffer content, window, keys. Moving a draw
// changes what every saved input means.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const size_t capacity = 1 + static_cast<size_t>(in.Below(500));
  // Exactly the capacity on the heap: a read or write past it is caught. The
  // content comes from a seed so that the rest of the input drives the keys.
  std::vector<char> buffer(capacity);
  const bool withNul = in.Byte() & 1;
  // The three seed bytes reach only the low 24 bits, so the top byte stays 9Eh and the state is
  // never zero. Zero would stay zero through the shifts below and give the same byte for ever.
  uint32_t state =
      0x9E3779B9u ^ static_cast<uint32_t>(in.Byte() | in.Byte() << 8 | in.Byte() << 16);
  const int style = in.Byte() % 3;  // words, one long word, anything
  for (char& c : buffer) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    const uint8_t b = static_cast<uint8_t>(state >> 8);
    // The tests run in order, so 30 is a blank although 30 % 29 is 1; 59 gives a line feed and 40
    // a carriage return.
    if (style == 0) {
      c = static_cast<char>(b % 6 == 0    ? ' '
                            : b % 29 == 1 ? '\n'
                            : b % 37 == 3 ? '\r'
                                          : 'a' + b % 26);
    } else if (style == 1) {
      // With no blank anywhere, the wrap finds no gap between words to break at.
      c = 'W';
    } else {
      c = static_cast<char>(b);
    }
    // Chance NULs are replaced in both cases, so the text ends just where the next step puts its
    // one NUL, or else fills the whole buffer.
    if (withNul && c == '\0') c = 'x';
    if (!withNul && c == '\0') c = 'z';
  }
  // The NUL may fall on the first byte, which gives an empty text, or on the last. The characters
  // behind it stay as leftovers that must not count as text.
  if (withNul) buffer[static_cast<size_t>(in.Below(static_cast<int>(capacity)))] = '\0';
  const size_t initialLength = TextLength(buffer);
  // Without blanks and soft returns, which the wrap trades for each other.
  auto printing = [&buffer] {
    std::string kept;
    for (char c : TextView(buffer)) {
      if (c != ' ' && c != '\r') kept += c;
    }
    return kept;
  };
  // The lambda holds the buffer by reference, so this call takes the text before editing and the
  // one after Run the text as edited.
  const std::string initialPrinting = printing();

  EditWindow window = RandomWindow(in);
  std::vector<KeyRecord> keys;
  while (!in.Empty() && keys.size() < 400) keys.push_back(RandomKey(in));
  // Home Home takes two more keys, so three Esc always end editing.
  for (int i = 0; i < 3; ++i) keys.push_back(MemoryConsole::Key(key::kEsc));

  MemoryConsole console(keys);
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenColumns; ++c) {
      // Neighbouring cells differ in both values, so a stray write or a shifted restore shows. Row
      // 2, column 3 holds 17 and 3.
      console.Screen().At(c, r) = Cell{static_cast<uint8_t>(r * 7 + c), static_cast<uint8_t>(c)};
    }
  }
  // Copied before the session and the editor exist, so whatever either of them draws counts as a
  // change.
  const ScreenMemory before = console.Screen();
  MemoryFileSystem files;
  Session session(console, false, files);
  detail::FieldEditor editor(session, window, buffer);

  // Set only once the editor is built, since the lambda looks into it. It sees the state the
  // previous key left behind; the last key has no later read, so the checks on the text are made
  // again after Run.
  console.OnKeyRead([&](const MemoryConsole& c) {
    if (editor.Cursor() < 0 || editor.Cursor() > editor.Length()) Fail("cursor outside the text");
    if (editor.Length() != static_cast<int>(TextLength(buffer))) Fail("length out of step");
    // A buffer of 10 with its NUL at 4 may grow to 9 characters. One that began full, with no NUL,
    // may stay at 10.
    if (static_cast<size_t>(editor.Length()) > std::max(initialLength, capacity - 1)) {
      Fail("text grew into the last byte");
    }
    for (int r = 0; r < kScreenRows; ++r) {
      for (int col = 0; col < kScreenColumns; ++col) {
        // All four edges count as inside, so the frame itself may be drawn.
        const bool inside =
            col >= window.left && col <= window.right && r >= window.top && r <= window.bottom;
        if (!inside && !(c.Screen().At(col, r) == before.At(col, r))) {
          Fail("cell written outside the window");
        }
      }
    }
  });
  try {
    editor.Run();
  } catch (const ScriptExhausted&) {
    Fail("editing did not end on Esc");
  }
  if (editor.Cursor() < 0 || editor.Cursor() > editor.Length()) Fail("cursor outside the text");
  const size_t finalLength = TextLength(buffer);
  if (finalLength > std::max(initialLength, capacity - 1)) Fail("text grew into the last byte");
  if (finalLength == capacity && initialLength < capacity) Fail("NUL lost");
  // Even read-only text may be wrapped anew, so only what is neither blank nor carriage return is
  // compared. Line feeds are among the characters that must survive.
  if (window.mode == kEditReadOnly && printing() != initialPrinting) {
    Fail("read-only text changed beyond its line breaks");
  }
  if (!IsExitKey(window, session.LastKey.code)) Fail("ended on a key that does not end editing");
  // Compares the cells alone; where the cursor ends up is not judged.
  if (console.Screen().cells != before.cells) Fail("screen not restored");
  if (console.InFullScreen()) Fail("full-screen mode left on");
  return 0;
}
