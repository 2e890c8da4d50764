// The edit buffer of the get being edited: its text as shown, the cursor, and
// every key that edits inside one field (movement, deletion, typing through the
// picture). Moving between gets and ending the read are the read's business.
#pragma once

#include <string>
#include <vector>

#include "entry/entry.h"
#include "entry/picture.h"

namespace tq::entry {

class GetBuffer {
 public:
  // Entering the get: the buffer shows its value, the cursor stands on the
  // first editable position, and a numeric get clears on its first digit.
  explicit GetBuffer(const Get& get);

  enum class KeyEffect {
    kNone,    // not a key of the field, or refused
    kEdited,  // the buffer or the cursor changed
    kFilled,  // a character went into the last position: the get is done
  };
  KeyEffect ApplyKey(int code, bool insert);

  // The value of the buffer into the get's variable.
  void Store(const Get& get) const;
  // After a refused value: the buffer shows the stored value again, the cursor
  // goes to the first position and the first digit clears the field again.
  void Rearm(const Get& get);

  const std::string& Text() const { return text_; }
  int Cursor() const { return cursor_; }
  int Width() const { return static_cast<int>(text_.size()); }
  bool Changed() const { return changed_; }
  bool Numeric() const { return numeric_; }
  int Decimals() const { return layout_.decimals; }

 private:
  bool IsEditable(int position) const;
  int First() const;
  int Next(int position) const;        // -1 when none
  int Previous(int position) const;    // -1 when none
  int OnEditable(int position) const;  // this or the nearest editable before it
  // The positions that a deletion at `position` shifts: the rest of the field,
  // or in a numeric get the rest of its integer or decimal part.
  std::vector<int> Run(int position) const;
  void DeleteAt(int position);
  void Type(char c, bool insert);
  void ToDecimals();
  void BlankFrom(int position);
  int WordLeft() const;
  int WordRight() const;
  void Enter(const std::string& text);

  Picture picture_;
  NumericLayout layout_;
  bool numeric_ = false;
  std::string text_;
  std::string entered_;  // the buffer when the get was entered, for Ctrl-U
  std::string originalText_;
  double originalNumber_ = 0;
  int cursor_ = 0;
  bool clearOnDigit_ = false;
  bool changed_ = false;
};

}  // namespace tq::entry
