/*
 * Edits one get's text in memory: keys change text_ and cursor_, and the get's variable changes
 * only through Store. ApplyKey takes each key. It passes typed characters through the picture or
 * the digit rule to Type, and editing keys to helpers that step over the template's literals.
 * changed_ decides whether Store writes the edited text or the original value. clearOnDigit_,
 * armed only in a numeric get, makes the first accepted digit or sign replace the whole field.
 * Store and Rearm must be given the get the buffer was built from.
 */
#include "entry/get_buffer.h"

#include <algorithm>

namespace tq::entry {

namespace {
bool IsTyped(int code) {
  return code >= 0x20 && code <= 0xFF && code != 0x7F;
}
}  // namespace

GetBuffer::GetBuffer(const Get& get) : picture_(Picture::Parse(get.picture)) {
  numeric_ = get.number != nullptr;
  if (numeric_) {
    originalNumber_ = *get.number;
    layout_ = NumericLayout::Of(picture_);
    Enter(FormatNumber(*get.number, layout_));
  } else if (get.text != nullptr) {
    originalText_ = *get.text;
    // The field is as wide as the text the variable holds now. With neither number nor text the
    // buffer stays empty, and ApplyKey returns at once for Width() 0.
    Enter(FormatText(*get.text, picture_, static_cast<int>(get.text->size())));
  }
}

void GetBuffer::Enter(const std::string& text) {
  text_ = text;
  entered_ = text;
  cursor_ = First();
  clearOnDigit_ = numeric_;
}

void GetBuffer::Store(const Get& get) const {
  // Unedited (or undone), the variable keeps its value exactly, not as the
  // picture shows it.
  if (!changed_) {
    // With the template "9.99" a value of 1.234 shows as 1.23, so parsing text_ here would lose
    // the last digit.
    if (numeric_) {
      *get.number = originalNumber_;
    } else if (get.text != nullptr) {
      *get.text = originalText_;
    }
  } else if (numeric_) {
    *get.number = NumberOfText(text_, layout_);
  } else if (get.text != nullptr) {
    *get.text = text_;
  }
}

void GetBuffer::Rearm(const Get& get) {
  // Neither changed_ nor entered_ is touched: the read checks the range again at the next attempt
  // to leave, and Ctrl-U still returns to the text the get was entered with.
  if (numeric_) text_ = FormatNumber(*get.number, layout_);
  cursor_ = First();
  clearOnDigit_ = numeric_;
}

bool GetBuffer::IsEditable(int position) const {
  if (position < 0 || position >= Width()) return false;
  if (numeric_) return layout_.mask[position] == '9' || layout_.mask[position] == '#';
  return picture_.IsEditable(position);
}

int GetBuffer::First() const {
  for (int i = 0; i < Width(); ++i) {
    if (IsEditable(i)) return i;
  }
  // 0 also stands for "none editable", so ApplyKey tests IsEditable(cursor_) before it types.
  return 0;
}

int GetBuffer::Next(int position) const {
  for (int i = position + 1; i < Width(); ++i) {
    if (IsEditable(i)) return i;
  }
  return -1;
}

int GetBuffer::Previous(int position) const {
  for (int i = std::min(position, Width()) - 1; i >= 0; --i) {
    if (IsEditable(i)) return i;
  }
  return -1;
}

int GetBuffer::OnEditable(int position) const {
  position = std::clamp(position, 0, std::max(Width() - 1, 0));
  if (IsEditable(position)) return position;
  const int before = Previous(position);
  if (before >= 0) return before;
  const int after = Next(position);
  return after >= 0 ? after : First();
}

std::vector<int> GetBuffer::Run(int position) const {
  std::vector<int> run;
  for (int i = position; i < Width(); ++i) {
    if (IsEditable(i)) {
      run.push_back(i);
    } else if (numeric_) {
      break;  // the point ends the integer part
    }
  }
  return run;
}

void GetBuffer::DeleteAt(int position) {
  const std::vector<int> run = Run(position);
  if (run.empty()) return;
  // The characters close up over the literals: in a text get with "99-99", deleting at 0 turns
  // "12-34" into "23-4 ".
  for (size_t k = 0; k + 1 < run.size(); ++k) text_[run[k]] = text_[run[k + 1]];
  text_[run.back()] = ' ';
  changed_ = true;
}

void GetBuffer::BlankFrom(int position) {
  for (int i = position; i < Width(); ++i) {
    if (IsEditable(i)) text_[i] = ' ';
  }
  changed_ = true;
}

void GetBuffer::Type(char c, bool insert) {
  if (insert) {
    const std::vector<int> run = Run(cursor_);
    // Runs from the right end so that each character is copied before it is overwritten; the last
    // one of the run drops out.
    for (size_t k = run.size(); k-- > 1;) text_[run[k]] = text_[run[k - 1]];
  }
  text_[cursor_] = c;
  changed_ = true;
}

void GetBuffer::ToDecimals() {
  if (layout_.pointPosition < 0) return;
  if (clearOnDigit_) BlankFrom(0);
  clearOnDigit_ = false;
  // Typed from the left, "12" in "999.99" stands as "12 .  "; formatting its value moves it to "
  // 12.00", and the cursor goes to position 4, the first decimal.
  text_ = FormatNumber(NumberOfText(text_, layout_), layout_);
  const int first = Next(layout_.pointPosition);
  if (first >= 0) cursor_ = first;
  changed_ = true;
}

// Words are split at blanks: the start of the word before the cursor.
int GetBuffer::WordLeft() const {
  int p = cursor_ - 1;
  while (p >= 0 && text_[p] == ' ') --p;
  while (p >= 0 && text_[p] != ' ') --p;
  return std::max(OnEditable(p + 1), First());
}

// Past the blanks that follow the word under the cursor; the last position
// when no word follows.
int GetBuffer::WordRight() const {
  int p = cursor_ + 1;
  while (p < Width() && text_[p] != ' ') ++p;
  while (p < Width() && text_[p] == ' ') ++p;
  return OnEditable(std::min(p, Width() - 1));
}

GetBuffer::KeyEffect GetBuffer::ApplyKey(int code, bool insert) {
  if (Width() == 0) return KeyEffect::kNone;
  if (IsTyped(code)) {
    const char c = static_cast<char>(code);
    if (numeric_ && (c == '.' || c == ',')) {
      ToDecimals();
      return KeyEffect::kEdited;
    }
    if (!IsEditable(cursor_)) return KeyEffect::kNone;
    const bool digitOrSign = c == '-' || (c >= '0' && c <= '9');
    const std::optional<char> accepted = numeric_
                                             ? (digitOrSign ? std::optional<char>(c) : std::nullopt)
                                             : picture_.Accept(cursor_, c);
    if (!accepted) return KeyEffect::kNone;  // refused silently
    // Clearing waits until the character is accepted, so a refused key leaves the old value
    // standing.
    if (clearOnDigit_) {
      BlankFrom(0);
      cursor_ = First();
      clearOnDigit_ = false;
    }
    Type(*accepted, insert);
    const int next = Next(cursor_);
    if (next < 0) return KeyEffect::kFilled;
    cursor_ = next;
    return KeyEffect::kEdited;
  }

  const int before = cursor_;
  const std::string old = text_;
  switch (code) {
    case code::kLeft:
      if (const int p = Previous(cursor_); p >= 0) cursor_ = p;
      break;
    case code::kRight:
      if (const int p = Next(cursor_); p >= 0) cursor_ = p;
      break;
    case code::kHome:
      cursor_ = First();
      break;
    case code::kEnd: {
      // Just after the last non-blank; from there, the last position.
      const size_t kept = text_.find_last_not_of(' ');
      const int afterText = kept == std::string::npos ? 0 : static_cast<int>(kept) + 1;
      const int target = OnEditable(std::min(afterText, Width() - 1));
      // In a free field of width 10 holding "ABC" and blanks, the first End goes to 3 and a second
      // one to 9.
      cursor_ = cursor_ != target ? target : OnEditable(Width() - 1);
      break;
    }
    case code::kCtrlLeft:
      cursor_ = WordLeft();
      break;
    case code::kCtrlRight:
      cursor_ = WordRight();
      break;
    case code::kDel:
      DeleteAt(cursor_);
      break;
    case code::kBackspace:
      if (const int p = Previous(cursor_); p >= 0) {
        cursor_ = p;
        DeleteAt(cursor_);
      }
      break;
    case code::kCtrlBackspace: {
      const int start = WordLeft();
      int count = 0;
      // Counted before the cursor moves: each DeleteAt pulls the rest of the run onto start, so
      // the same position is deleted once per editable position passed.
      for (int i = start; i < cursor_; ++i) count += IsEditable(i) ? 1 : 0;
      cursor_ = start;
      for (int k = 0; k < count; ++k) DeleteAt(cursor_);
      break;
    }
    case code::kCtrlY:
      BlankFrom(cursor_);
      break;
    case code::kCtrlT: {
      // The word right of the cursor and the one blank after it.
      int count = 0;
      int i = cursor_;
      for (; i < Width() && (!IsEditable(i) || text_[i] != ' '); ++i) {
        count += IsEditable(i) ? 1 : 0;
      }
      if (i < Width()) ++count;
      for (int k = 0; k < count; ++k) DeleteAt(cursor_);
      break;
    }
    case code::kCtrlU:
      text_ = entered_;
      cursor_ = First();
      clearOnDigit_ = numeric_;
      changed_ = false;
      // Returns before the line that disarms clearOnDigit_, since an undone numeric get must clear
      // on its first digit again.
      return KeyEffect::kEdited;
    default:
      return KeyEffect::kNone;
  }
  // After a movement or deletion the next digit goes into the text as it stands; an unknown code
  // has returned above and leaves the clearing armed.
  clearOnDigit_ = false;
  return cursor_ != before || text_ != old ? KeyEffect::kEdited : KeyEffect::kNone;
}

}  // namespace tq::entry
