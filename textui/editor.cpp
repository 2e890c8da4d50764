// The field editor's cycle: redraw, read a key, act, until a key ends editing.
#include "textui/editor.h"

#include <algorithm>
#include <cstring>

#include "textui/field_editor.h"
#include "textui/text.h"

namespace tq {
namespace detail {

// Works out the text area in window coordinates, which start at 0; a frame takes one cell on each
// side. With left 10, right 30 and a frame, the text columns run from 1 to 19 and width_ is 19.
FieldEditor::FieldEditor(Session& session, EditWindow& editWindow, std::span<char> text)
    : session_(session),
      editWindow_(editWindow),
      text_(text),
      capacity_(static_cast<int>(text.size())),
      length_(static_cast<int>(TextLength(text))) {
  const bool framed = editWindow.framed != 0;
  firstColumn_ = framed ? 1 : 0;
  lastColumn_ = editWindow.right - editWindow.left - (framed ? 1 : 0);
  firstRow_ = framed ? 1 : 0;
  lastRow_ = editWindow.bottom - editWindow.top - (framed ? 1 : 0);
  // Must be decided before the limits are raised below, since afterwards the area looks at least
  // one cell large.
  hasTextArea_ = lastColumn_ >= firstColumn_ && lastRow_ >= firstRow_;
  // Keep the arithmetic sound for a window with no room for text; nothing is drawn then.
  lastColumn_ = std::max(lastColumn_, firstColumn_);
  lastRow_ = std::max(lastRow_, firstRow_);
  width_ = lastColumn_ - firstColumn_ + 1;
  column_ = goal_ = firstColumn_;
  row_ = firstRow_;
}

// Opens the window and repeats the cycle until a key handler sets exit_. The handlers change the
// text and cursor and ask for work through recompute_, fullRedraw_ and keepGoal_, which hold for
// one pass.
void FieldEditor::Run() {
  EditWindow& ew = editWindow_;
  ew.window = session_.OpenWindow(ew.left, ew.top, ew.right - ew.left + 1, ew.bottom - ew.top + 1,
                                  ew.colours.editText, true);
  if (ew.framed) {
    session_.DrawBorder(ew.window, ew.colours.frameText);
    const std::span<const char> title(ew.title.data(), ew.title.size());
    if (TextLength(title) > 0) {
      session_.GotoXY(ew.window, 1, 0);
      session_.WriteText(ew.window, title, ew.colours.frameText);
    }
  }
  try {
    KeyRecord key;
    while (!exit_) {
      if (recompute_) {
        Wrap();
        ComputeRowColumn();
      }
      // After a vertical move the goal column is kept, so a run of Up and Down keys returns to its
      // old column once a line is long enough.
      if (!keepGoal_) goal_ = column_;
      while (row_ > lastRow_ + top_) ++top_;
      while (row_ < firstRow_ + top_) --top_;
      // row_ counts lines of the text and row_ - top_ is the row in the window. The loops above
      // scroll just far enough: with lastRow_ 5 and row_ 7, top_ becomes 2 and the cursor stands
      // in row 5.
      Redraw();
      if (hasTextArea_) {
        // The cursor may stand one cell past the last column, behind the final character of a full
        // line.
        session_.GotoXY(ew.window, std::min(column_, lastColumn_ + 1), row_ - top_);
      } else {
        session_.GotoXY(ew.window, 0, 0);
      }
      session_.PlaceCursor(ew.window);
      // Cleared after drawing and before the key, so that what Dispatch sets survives until the
      // next pass.
      recompute_ = fullRedraw_ = keepGoal_ = false;
      key = session_.ReadKey();
      Dispatch(key);
    }
    session_.CloseWindow(ew.window);
    session_.LastKey = key;
  } catch (...) {
    // The window is closed on this path as well, but LastKey keeps its earlier value.
    session_.CloseWindow(ew.window);
    throw;
  }
}

// --- Redraw ----------------------------------------------------------------

void FieldEditor::DrawLine(int windowRow, int start, int maxCharacters) {
  Window& w = editWindow_.window;
  const uint8_t attribute = editWindow_.colours.editText;
  session_.GotoXY(w, firstColumn_, windowRow);
  // A negative start means the text has ended above this row, which is then just cleared.
  if (start >= 0) {
    const int count = std::min(LineEndOf(start) - start, maxCharacters);
    if (count > 0) {
      session_.WriteText(w, std::span<const char>(text_.data() + start, static_cast<size_t>(count)),
                         attribute);
    }
  }
  session_.ClearToLineEnd(w, attribute);
}

void FieldEditor::Redraw() {
  if (!hasTextArea_) return;
  if (recompute_ || fullRedraw_) {
    RedrawAll();
  } else {
    RedrawCursorLine();
  }
}

void FieldEditor::RedrawAll() {
  int start = LineStartOf(cursor_);
  // Steps back from the cursor's line to the line in the window's top row: start - 1 is the break
  // that ends the line above. With row_ 4, top_ 2 and firstRow_ 0 it goes back two lines.
  for (int back = row_ - top_ - firstRow_; back > 0 && start > 0; --back) {
    start = LineStartOf(start - 1);
  }
  for (int r = firstRow_; r <= lastRow_; ++r) {
    DrawLine(r, start, lastColumn_ - firstColumn_);
    if (start < 0) continue;
    const int end = LineEndOf(start);
    start = end < length_ ? end + 1 : -1;  // -1: the text has ended; clear the rest
  }
}

void FieldEditor::RedrawCursorLine() {
  const int r = row_ - top_;
  if (r < firstRow_ || r > lastRow_) return;
  DrawLine(r, LineStartOf(cursor_), width_);
}

// --- Keys ------------------------------------------------------------------

void FieldEditor::Dispatch(KeyRecord& key) {
  // The keypad's plus and minus share their codes with the typed characters, so they must be
  // picked out first or they would be inserted as text.
  if (IsKeypadPlusMinus(key)) {
    Command(key);
  } else if ((key.code >= 0x20 && key.code <= 0x7E) || key.code == key::kEnter) {
    Type(key);
  } else {
    Command(key);
  }
}

void FieldEditor::Type(KeyRecord& key) {
  if (editWindow_.mode == kEditReadOnly) return;
  uint8_t ch = static_cast<uint8_t>(key.code);
  if (key.code == key::kEnter) {
    key.code = key::kCtrlEnter;  // Enter is reported as 0Ah
    recompute_ = true;
    // lastRow_ is 0 for a one-row window without a frame; there Enter ends editing and inserts
    // nothing.
    if (lastRow_ == 0) {
      exit_ = true;
      return;
    }
    ch = kHardReturn;
  }
  if (editWindow_.mode == kEditCapitals && ch >= 'a' && ch <= 'z') ch = ch - 'a' + 'A';
  // The last byte stays free for the NUL.
  if (length_ >= capacity_ - 1) return;
  char* data = text_.data();
  // The extra byte carries the NUL along: with length 5 and cursor 2, the four bytes at 2 to 5
  // move up by one.
  std::memmove(data + cursor_ + 1, data + cursor_, static_cast<size_t>(length_ - cursor_ + 1));
  data[cursor_] = static_cast<char>(ch);
  ++cursor_;
  ++length_;
  // A line that has reached the right edge must be wrapped before row and column can be known
  // again.
  if (column_ >= lastColumn_) {
    recompute_ = true;
  } else {
    ++column_;
  }
}

void FieldEditor::Command(const KeyRecord& key) {
  switch (key.code) {
    case key::kLeft:
      if (cursor_ == 0) break;
      --cursor_;
      // The cursor goes to the end of the line above, whose column has to be worked out from the
      // text.
      if (column_ == firstColumn_) {
        recompute_ = true;
      } else {
        --column_;
      }
      break;
    case key::kRight:
      if (cursor_ >= length_) break;
      if (column_ == lastColumn_ && row_ == lastRow_) break;
      // Characters below the blank are line breaks. Passing one, or the right edge, leads to
      // another line, so the text is wrapped before the cursor moves and its position is computed
      // afterwards.
      if (At(cursor_) < kBlank || column_ >= lastColumn_) {
        Wrap();
        fullRedraw_ = true;
        cursor_ = std::min(cursor_ + 1, length_);
        ComputeRowColumn();
      } else {
        ++cursor_;
        ++column_;
      }
      break;
    case key::kCtrlRight:
      while (At(cursor_) > kBlank) ++cursor_, ++column_;
      if (At(cursor_) != kBlank || column_ >= lastColumn_ - 10) recompute_ = true;
      while (cursor_ < length_ && At(cursor_) <= kBlank) {
        if (At(cursor_) < kBlank) recompute_ = true;
        ++cursor_;
        ++column_;
      }
      break;
    case key::kCtrlLeft: {
      // A column left of the text area means that a line break was crossed, so the position is
      // computed anew.
      auto back = [&] {
        --cursor_;
        if (--column_ < firstColumn_) recompute_ = true;
      };
      if (At(cursor_) > kBlank) {
        while (cursor_ > 0 && At(cursor_) > kBlank) back();
      }
      while (cursor_ > 0 && At(cursor_) <= kBlank) back();
      while (cursor_ > 0 && At(cursor_) > kBlank) back();
      // The last loop stops on the blank before the word, or at the start of the text; one step
      // forward from the blank reaches the first letter. In "xx ab cd" with the cursor on d, it
      // stops at 2 and ends on 3, the a.
      if (At(cursor_) <= kBlank && At(cursor_ + 1) > kBlank) ++cursor_, ++column_;
      break;
    }
    case key::kUp:
      if (lastRow_ == 0) exit_ = true;
      PreviousLine();
      ToGoal();
      break;
    case key::kDown:
      if (lastRow_ == 0) exit_ = true;
      NextLine();
      ToGoal();
      break;
    case key::kPgUp:
      if (firstRow_ == lastRow_) {
        exit_ = true;
      } else {
        PageUp(false);
      }
      break;
    case key::kPgDn:
      if (firstRow_ == lastRow_) {
        exit_ = true;
      } else {
        PageDown(false);
      }
      break;
    case '-':
      if (IsKeypadPlusMinus(key)) PageUp(true);
      break;
    case '+':
      if (IsKeypadPlusMinus(key)) PageDown(true);
      break;
    case key::kEnd:
      LineEnd();
      break;
    case key::kHome:
      HomeKey();
      break;
    case key::kBackspace:
      if (!Editable() || cursor_ == 0) break;
      DeleteRange(cursor_ - 1, cursor_);
      --cursor_;
      if (column_ > firstColumn_) {
        --column_;
      } else {
        // Two lines joined; they are re-wrapped only when a later key asks for it.
        --row_;
        // The column is the distance from the start of the joined line: with firstColumn_ 1, line
        // start 10 and cursor 14 it is 5.
        column_ = firstColumn_ + (cursor_ - LineStartOf(cursor_));
        fullRedraw_ = true;
      }
      break;
    case key::kDel:
      if (!Editable() || cursor_ >= length_) break;
      // Deleting a line break joins two lines, which then need wrapping.
      if (At(cursor_) < kBlank) recompute_ = true;
      DeleteRange(cursor_, cursor_ + 1);
      break;
    case key::kCtrlBackspace: {
      if (!Editable()) break;
      int end = cursor_;
      while (At(end) > kBlank) ++end;
      if (At(end) < kBlank) {
        Wrap(&end);
        fullRedraw_ = true;
      }
      while (At(end) == kBlank) ++end;
      while (cursor_ > 0 && At(cursor_ - 1) > kBlank) --cursor_, --column_;
      // Removes the word under the cursor and the blanks after it: in "ab cd ef" with the cursor
      // on d, the range 3 to 6 goes and "ab ef" remains. The clamp keeps the range from running
      // backwards or past the text.
      DeleteRange(cursor_, std::clamp(end, cursor_, length_));
      break;
    }
    case key::kCtrlEnd:
      if (!Editable()) break;
      recompute_ = true;
      // The line break itself stays, so the next line is not pulled up.
      DeleteRange(cursor_, LineEndOf(cursor_));
      break;
    case key::kCtrlPgDn:
      if (!Editable()) break;
      fullRedraw_ = true;
      // Clears the buffer to its end, so nothing of the removed text remains behind the NUL.
      std::fill(text_.begin() + cursor_, text_.end(), '\0');
      length_ = cursor_;
      break;
    // Leaving undoes no edits, not even for Esc; the caller tells the keys apart by the session's
    // LastKey.
    case key::kEsc:
    case key::kF1:
    case key::kF7:
      recompute_ = true;
      exit_ = true;
      break;
    default:
      break;  // keys the editor does not know are ignored
  }
}

// Home is a prefix: Home and an arrow move within the screen or line, while Home, Home and Up or
// Down go to the start or end of the text. The keys are read here directly, so the screen is not
// redrawn between them.
void FieldEditor::HomeKey() {
  const KeyRecord second = session_.ReadKey();
  switch (second.code) {
    case key::kHome: {
      const KeyRecord third = session_.ReadKey();
      if (third.code == key::kUp) {
        Wrap();
        fullRedraw_ = true;
        cursor_ = 0;
        row_ = firstRow_;
        column_ = firstColumn_;
      } else if (third.code == key::kDown) {
        Wrap();
        // The row of the text's end depends on the wrapping, unlike that of its start, so it is
        // left to the next pass.
        recompute_ = true;
        cursor_ = length_;
      }
      break;
    }
    case key::kUp:
      PageUp(true);
      break;
    case key::kDown:
      PageDown(true);
      break;
    case key::kLeft:
      LineStart();
      break;
    case key::kRight:
      LineEnd();
      break;
    default:
      break;  // dropped, and not acted on
  }
}

// --- Cursor moves ----------------------------------------------------------

void FieldEditor::LineStart() {
  cursor_ = LineStartOf(cursor_);
  column_ = firstColumn_;
}

void FieldEditor::LineEnd(bool mayRewrap) {
  column_ = firstColumn_ + (cursor_ - LineStartOf(cursor_));
  while (At(cursor_) >= kBlank) ++cursor_, ++column_;
  // Typing can leave a line wider than the window. It is then wrapped from its start and the end
  // is looked for again.
  if (column_ > lastColumn_ && mayRewrap) {
    fullRedraw_ = true;
    LineStart();
    Reflow();
    LineEnd(false);  // the wrapped line fits; once is enough
  }
}

// Goes to the start of the next line by way of the current line's break. On the last line the
// cursor returns to that line's start and row_ stays the same.
void FieldEditor::NextLine() {
  Reflow();
  fullRedraw_ = true;
  LineEnd();
  if (cursor_ < length_) {
    ++cursor_;
    ++row_;
    column_ = firstColumn_;
  } else {
    LineStart();
  }
}

void FieldEditor::PreviousLine() {
  Reflow();
  fullRedraw_ = true;
  LineStart();
  if (cursor_ > 0) {
    // The character before a line's start is the break of the line above, so stepping onto it is
    // enough for LineStart to find that line.
    --cursor_;
    --row_;
    LineStart();
  }
}

void FieldEditor::ToGoal() {
  // Stops at the goal column or at the end of a shorter line.
  LineStart();
  while (At(cursor_) >= kBlank && column_ < goal_) ++cursor_, ++column_;
  keepGoal_ = true;
}

void FieldEditor::PageDown(bool withGoal) {
  Reflow();
  fullRedraw_ = true;
  // The first press goes to the window's bottom row: with lastRow_ 9 and the cursor in row 3, that
  // is 6 lines. From the bottom row it goes lastRow_ lines further, and Run scrolls.
  int n = lastRow_ - (row_ - top_);
  if (n == 0) n = lastRow_;
  for (int i = 0; i < n; ++i) NextLine();
  if (withGoal) {
    ToGoal();
  } else {
    LineEnd();
    // Ends at the start of the line, except on the last one, where the cursor stays at the end of
    // the text.
    if (cursor_ < length_) LineStart();
  }
}

void FieldEditor::PageUp(bool withGoal) {
  Reflow();
  fullRedraw_ = true;
  // The mirror of PageDown: first up to the window's top row, then lastRow_ lines at a time.
  // Without the goal, the cursor stays at the start of the line reached.
  int n = (row_ - top_) - firstRow_;
  if (n == 0) n = lastRow_;
  for (int i = 0; i < n; ++i) PreviousLine();
  if (withGoal) ToGoal();
}

}  // namespace detail

void EditText(Session& session, EditWindow& editWindow, std::span<char> text) {
  if (!session.console().HasTerminal()) {
    // No key can ever come: end at once, as if Esc were pressed, with the text untouched.
    session.LastKey = KeyRecord{key::kEsc, 0x01, 0};
    return;
  }
  // The editor works on the caller's buffer in place and keeps references to the session and
  // window, so it lives just for this call.
  detail::FieldEditor editor(session, editWindow, text);
  editor.Run();
}

}  // namespace tq
