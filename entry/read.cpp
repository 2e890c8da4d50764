// The read: the gets of one screen edited in turn until a key ends it.
#include <algorithm>
#include <array>
#include <optional>

#include "entry/entry.h"
#include "entry/get_buffer.h"
#include "entry/picture.h"

namespace tq::entry {

namespace {

// The insert mark and the messages share row 0, so a message may cover the mark; Covered saves and
// restores it with the rest.
constexpr int kInsertRow = 0;
constexpr int kInsertColumn = 60;
constexpr int kMessageRow = 0;

// True when there is nothing to check: a text get or a get without a range. Both limits belong to
// the range.
bool InRange(const Get& get) {
  if (!get.range || get.number == nullptr) return true;
  return *get.number >= get.range->low && *get.number <= get.range->high;
}

// Needs get.range set, which a false InRange guarantees. The limits get as many decimals as the
// field itself.
std::string RangeMessage(const Get& get) {
  const int decimals = NumericLayout::Of(Picture::Parse(get.picture)).decimals;
  return "Range: " + PlainNumber(get.range->low, decimals) + " - " +
         PlainNumber(get.range->high, decimals);
}

// What the range message covered, put back by the next key.
struct Covered {
  int column = 0;
  std::array<Cell, kScreenColumns> cells{};
};

// The values of every get as the read found them: Esc puts them back.
struct Snapshot {
  std::vector<std::optional<std::string>> texts;
  std::vector<double> numbers;

  explicit Snapshot(const std::vector<Get>& gets) {
    for (const Get& get : gets) {
      // A get without text still takes a place, so that texts[i] and numbers[i] belong to gets[i].
      texts.push_back(get.text ? std::optional<std::string>(*get.text) : std::nullopt);
      numbers.push_back(get.number ? *get.number : 0);
    }
  }
  void Restore(std::vector<Get>& gets) const {
    for (size_t i = 0; i < gets.size(); ++i) {
      if (gets[i].text && texts[i]) *gets[i].text = *texts[i];
      if (gets[i].number) *gets[i].number = numbers[i];
    }
  }
};

}  // namespace

ReadResult EntryScreen::Read(std::vector<Get>& gets) {
  if (gets.empty()) return ReadResult{};
  // Must come before any editing, because each edit is stored in the get's variable at once.
  const Snapshot snapshot(gets);
  ShowGets(gets);
  auto showInsertMode = [this] {
    Say(kInsertRow, kInsertColumn, insert_ ? "Ins" : "   ", colour::kWN);
  };
  if (insert_) showInsertMode();

  const size_t last = gets.size() - 1;
  size_t current = 0;
  GetBuffer buffer(gets[current]);
  std::optional<Covered> message;

  auto showMessage = [&](std::string_view text) {
    Covered covered;
    // Right-aligned; a text wider than the screen starts at column 0 and Say cuts its end. The
    // cells are saved before Say overwrites them.
    covered.column = std::max(0, kScreenColumns - static_cast<int>(text.size()));
    for (int c = covered.column; c < kScreenColumns; ++c)
      covered.cells[c] = memory().At(c, kMessageRow);
    Say(kMessageRow, covered.column, text, colour::kWN);
    message = covered;
  };
  auto showRangeMessage = [&](const Get& get) { showMessage(RangeMessage(get)); };
  auto enter = [&](size_t index) {
    current = index;
    buffer = GetBuffer(gets[current]);
  };
  // Leaving the current get: a changed value outside its range keeps the
  // user in it.
  auto leave = [&] {
    // InRange looks at the variable, not the buffer, so the value is stored first; Rearm then
    // shows that stored value again in the template.
    buffer.Store(gets[current]);
    if (buffer.Changed() && !InRange(gets[current])) {
      showRangeMessage(gets[current]);
      buffer.Rearm(gets[current]);
      return false;
    }
    Say(gets[current].row, gets[current].column, FormatGet(gets[current]), colour::kNW);
    return true;
  };
  auto moveTo = [&](size_t index) {
    if (leave()) enter(index);
  };
  // Ending the read: every get must hold a value in its range, also those
  // never visited and those left unchanged.
  auto finish = [&](int key) -> std::optional<ReadResult> {
    // leave() judges only a changed value, so the loop then checks every get and goes back to the
    // first that fails. An empty result means the read goes on.
    if (!leave()) return std::nullopt;
    for (size_t i = 0; i < gets.size(); ++i) {
      if (!InRange(gets[i])) {
        enter(i);
        showRangeMessage(gets[i]);
        return std::nullopt;
      }
    }
    ShowGets(gets);
    return ReadResult{key};
  };

  while (true) {
    const Get& get = gets[current];
    Say(get.row, get.column, buffer.Text(), colour::kNW);
    PlaceCursor(get.row, get.column + buffer.Cursor());
    const int key = ReadCode();
    // The old message goes before the key is handled, so a message this key brings saves the real
    // screen contents.
    if (message) {
      for (int c = message->column; c < kScreenColumns; ++c)
        memory().At(c, kMessageRow) = message->cells[c];
      message.reset();
    }
    std::optional<ReadResult> ended;
    switch (key) {
      case code::kEsc:
        snapshot.Restore(gets);
        ShowGets(gets);
        return ReadResult{code::kEsc};
      case code::kPgDn:
      case code::kPgUp:
      case code::kCtrlW:
        ended = finish(key);
        break;
      case code::kEnter:
        if (current == last) {
          ended = finish(code::kEnter);
        } else {
          moveTo(current + 1);
        }
        break;
      case code::kDown:
      case code::kTab:
        // On the last get this enters the same get again: its value is stored and checked, and
        // Ctrl-U then goes back to that value.
        moveTo(std::min(current + 1, last));
        break;
      case code::kUp:
      case code::kShiftTab:
        // current is unsigned, so 0 - 1 would wrap to a huge index.
        moveTo(current == 0 ? 0 : current - 1);
        break;
      case code::kCtrlHome:
        moveTo(0);
        break;
      case code::kIns:
        insert_ = !insert_;
        showInsertMode();
        break;
      case code::kRefusedCharacter:
        showMessage(kRefusedCharacterMessage);
        break;
      default:
        switch (buffer.ApplyKey(key, insert_)) {
          case GetBuffer::KeyEffect::kNone:
            break;
          case GetBuffer::KeyEffect::kEdited:
            // Stored without a range check, which waits until the get is left; after Ctrl-U this
            // writes the original value back.
            buffer.Store(gets[current]);
            break;
          case GetBuffer::KeyEffect::kFilled:
            // Typing into the last position acts as Enter.
            if (current == last) {
              ended = finish(code::kEnter);
            } else {
              moveTo(current + 1);
            }
            break;
        }
    }
    if (ended) return *ended;
  }
}

}  // namespace tq::entry
