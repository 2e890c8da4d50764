// Random gets and key streams through the read. At every key read and at the
// end it checks what must always hold: every text keeps its width, the cursor
// stands inside a get, Esc puts back every value, and a read that ends by any
// other key leaves every ranged value inside its range.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "entry/entry.h"
#include "platform/console/memory_console.h"

namespace {

using namespace tq;
using namespace tq::entry;

// Zeros follow the end of the input, so even an empty one makes a complete case: one text get at
// row 0, column 0, with no picture and no characters.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  int Below(int n) { return n <= 0 ? 0 : static_cast<int>((Byte() | Byte() << 8) % n); }
  bool Empty() const { return pos_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "read invariant broken: %s\n", what);
  std::abort();
}

// Text pictures are picked by remainder, so the length of the table decides which one a saved
// input gets; the same holds for the number pictures.
constexpr std::array<const char*, 12> kTextPictures = {
    "", "@!", "!XXXXX", "(999) 999-9999", "99999", "Y", "L", "AN#", "@! !X-X", "---", "@Z", "@"};
constexpr std::array<const char*, 8> kNumberPictures = {"99.999", "@Z 9999999", "@Z 9", "9,999.99",
                                                        ".99",    "9",          "@Z",   "#9.9-"};

// Kinds below 200 take a ready picture: 17 gives "Y" for a text (17 % 12 is 5) and "@Z 9999999"
// for a number (17 % 8 is 1). From 200 up the picture is 0 to 11 random signs, which need not make
// sense together.
std::string RandomPicture(Input& in, bool numeric) {
  const uint8_t kind = in.Byte();
  if (kind < 200) {
    return numeric ? kNumberPictures[kind % kNumberPictures.size()]
                   : kTextPictures[kind % kTextPictures.size()];
  }
  static constexpr char kLetters[] = "@!Z 9X.#ANLY-,()";
  std::string picture;
  const int length = in.Below(12);
  // The 1 taken off sizeof leaves out the closing NUL, so it never lands in a picture. The blank
  // is one of the signs, and FieldWidth splits a picture at it.
  for (int i = 0; i < length; ++i) picture.push_back(kLetters[in.Byte() % (sizeof kLetters - 1)]);
  return picture;
}

// The first byte shares out the kinds: 0-109 a typed character, 110-239 a key of the table,
// 240-255 any code. None of them yields Esc, so the only Esc is the one added at the end of the
// stream.
KeyRecord RandomKey(Input& in) {
  static constexpr std::array<uint16_t, 30> kKeys = {key::kLeft,
                                                     key::kRight,
                                                     key::kCtrlLeft,
                                                     key::kCtrlRight,
                                                     key::kUp,
                                                     key::kDown,
                                                     key::kPgUp,
                                                     key::kPgDn,
                                                     key::kHome,
                                                     key::kEnd,
                                                     key::kDel,
                                                     key::kBackspace,
                                                     key::kCtrlBackspace,
                                                     key::kCtrlEnd,
                                                     key::kEnter,
                                                     0x152,
                                                     0x177,
                                                     0x10F,
                                                     0x13C,
                                                     9,
                                                     20,
                                                     21,
                                                     23,
                                                     25,
                                                     3,
                                                     18,
                                                     0x14C,
                                                     0x103,
                                                     '.',
                                                     '-'};
  const uint8_t kind = in.Byte();
  if (kind < 110) {  // digits and letters, the keys the pictures judge
    const uint8_t c = in.Byte();
    // Every third byte value becomes a digit, so the numeric pictures get plenty to accept: 12
    // gives "2", while 13 gives 20h + 13, a "-".
    return MemoryConsole::Key(c % 3 == 0 ? static_cast<uint16_t>('0' + c % 10)
                                         : static_cast<uint16_t>(0x20 + c % 0x5F));
  }
  if (kind < 240) return MemoryConsole::Key(kKeys[in.Byte() % kKeys.size()]);
  KeyRecord k;  // anything at all, Esc excepted (it ends the stream)
  k.code = static_cast<uint16_t>(in.Byte() | (in.Byte() & 1) << 8);
  k.scan = in.Byte();
  // Swapped for a letter, not drawn again, so the number of bytes a key takes stays the same.
  if (k.code == key::kEsc) k.code = 'e';
  return k;
}

// Works out the width apart from the read, for the cursor check. A text is as wide as its string,
// whatever its picture. A number is as wide as its mask, the part after the first blank when the
// picture starts with "@": "@Z 9999999" gives 7, "99.999" gives 6, and "@Z", with no mask, gives
// 10.
int FieldWidth(const Get& get) {
  if (get.text) return static_cast<int>(get.text->size());
  std::string mask = get.picture;
  if (!mask.empty() && mask[0] == '@') {
    const size_t blank = mask.find(' ');
    mask = blank == std::string::npos ? "" : mask.substr(blank + 1);
  }
  return mask.empty() ? 10 : static_cast<int>(mask.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  // One to six gets.
  const int count = 1 + in.Below(6);
  // Stable storage: the gets point into these.
  std::vector<std::string> texts(static_cast<size_t>(count));
  // Both vectors have a place for every get, and the one of the other kind stays empty or zero.
  // The checks can therefore run over every index without asking which kind it is.
  std::vector<double> numbers(static_cast<size_t>(count));
  std::vector<Get> gets;
  for (int i = 0; i < count; ++i) {
    Get get;
    // Nothing keeps the gets apart or inside the right edge: they may overlap, share a place or
    // run off the row.
    get.row = in.Below(kScreenRows);
    get.column = in.Below(kScreenColumns);
    const bool numeric = in.Byte() & 1;
    get.picture = RandomPicture(in, numeric);
    if (numeric) {
      static constexpr std::array<double, 8> kValues = {0, 5, 99.999, 0.001, -5, 123.4, 1e30, 42};
      numbers[i] = kValues[in.Byte() % kValues.size()];
      get.number = &numbers[i];
      // The starting value need not fit: 0, -5, 123.4 and 1e30 lie outside the range, while 0.001
      // and 99.999 are its very ends.
      if (in.Byte() & 1) get.range = Range{0.001, 99.999};
    } else {
      // Zero to 20 printable characters, drawn without regard to the picture, so a text may start
      // with characters its picture would not take.
      const int width = in.Below(21);
      for (int k = 0; k < width; ++k)
        texts[i].push_back(static_cast<char>(0x20 + in.Byte() % 0x5F));
      get.text = &texts[i];
    }
    gets.push_back(get);
  }
  // These copies must be made before the read, which edits the values through the pointers in the
  // gets.
  const std::vector<std::string> textsBefore = texts;
  const std::vector<double> numbersBefore = numbers;

  std::vector<KeyRecord> keys;
  while (!in.Empty() && keys.size() < 300) keys.push_back(RandomKey(in));
  keys.push_back(MemoryConsole::Key(23));  // Ctrl-W: ends unless a range refuses
  // When a range refuses the Ctrl-W, this Esc must still end the read, so running out of keys is a
  // failure in every case.
  keys.push_back(MemoryConsole::Key(key::kEsc));

  MemoryConsole console(keys);
  EntryScreen screen(console);
  // Runs at each key read, so it judges what the keys before it did to the texts and the cursor.
  console.OnKeyRead([&](const MemoryConsole& c) {
    for (int i = 0; i < count; ++i) {
      if (texts[i].size() != textsBefore[i].size()) Fail("a text changed its width");
    }
    const ScreenMemory& s = c.Screen();
    bool inside = false;
    for (const Get& get : gets) {
      const int width = FieldWidth(get);
      // A get at column 10 with width 5 allows columns 10 to 14. An empty text has width 0 but
      // still needs one column for the cursor to stand on. As gets may overlap, being inside one
      // of them is enough.
      if (s.cursorRow == get.row && s.cursorColumn >= get.column &&
          s.cursorColumn < get.column + std::max(width, 1)) {
        inside = true;
      }
    }
    if (!inside) Fail("cursor outside every get");
  });

  ReadResult result;
  try {
    result = screen.Read(gets);
  } catch (const ScriptExhausted&) {
    Fail("the read did not end on Esc");
  }
  // The two endings promise different things: after Esc the old values count, even those outside
  // their range; after any other ending the ranges count, and changed values are expected.
  if (result.escaped()) {
    if (texts != textsBefore) Fail("Esc did not put back a text");
    for (int i = 0; i < count; ++i) {
      // Compared bit for bit: a value put back is the very same one.
      if (std::memcmp(&numbers[i], &numbersBefore[i], sizeof(double)) != 0) {
        Fail("Esc did not put back a number");
      }
    }
  } else {
    for (const Get& get : gets) {
      // Both ends belong to the range. Gets without one, texts among them, are passed over.
      if (get.range && get.number &&
          (*get.number < get.range->low || *get.number > get.range->high))
        Fail("the read ended with a value out of range");
    }
  }
  return 0;
}
