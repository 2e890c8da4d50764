// The editor's text structure: lines, the cursor's row and column, and the word
// wrap that breaks lines with soft returns from the cursor's line onward.
#include <algorithm>
#include <cstring>

#include "textui/field_editor.h"
#include "textui/text.h"

namespace tq::detail {

int FieldEditor::LineStartOf(int i) const {
  while (i > 0 && At(i - 1) >= kBlank) --i;
  return i;
}

int FieldEditor::LineEndOf(int i) const {
  while (i < length_ && At(i) >= kBlank) ++i;
  return i;
}

void FieldEditor::ComputeRowColumn() {
  int lineEnds = 0;
  for (int i = 0; i < cursor_; ++i) {
    if (At(i) < kBlank) ++lineEnds;
  }
  row_ = firstRow_ + lineEnds;
  column_ = firstColumn_ + (cursor_ - LineStartOf(cursor_));
}

void FieldEditor::Reflow() {
  Wrap();
  // The wrap may move the cursor's character onto another line; the row and
  // column follow it so that the next redraw and page count are right.
  ComputeRowColumn();
}

void FieldEditor::DeleteRange(int from, int to) {
  if (to <= from) return;
  char* data = text_.data();
  std::memmove(data + from, data + to, static_cast<size_t>(length_ - to));
  std::fill(data + length_ - (to - from), data + length_, '\0');
  length_ -= to - from;
}

bool FieldEditor::InsertSoftReturn(int position, int* tracked) {
  // Only where the text keeps its NUL: a soft return never pushes a character
  // out of the buffer.
  if (length_ >= capacity_ - 1) return false;
  char* data = text_.data();
  std::memmove(data + position + 1, data + position, static_cast<size_t>(length_ - position + 1));
  data[position] = static_cast<char>(kSoftReturn);
  ++length_;
  if (position <= cursor_) ++cursor_;
  if (tracked && position <= *tracked) ++*tracked;
  return true;
}

void FieldEditor::Wrap(int* tracked) {
  if (width_ < 1) return;
  char* data = text_.data();
  int p = LineStartOf(cursor_);
  for (;;) {
    // Scan one line's width; a hard return or the end of the text ends the wrap.
    int q = p;
    int removedSoftReturn = -1;  // column of the last soft return turned into a blank
    for (int column = firstColumn_; column <= lastColumn_; ++column, ++q) {
      if (q >= length_ || At(q) == kHardReturn) return;
      if (At(q) == kSoftReturn) {
        data[q] = static_cast<char>(kBlank);
        removedSoftReturn = column;
      }
    }
    // Break at the last blank of the line, searching back from the last column.
    int i = q - 1;
    int breakColumn = lastColumn_;
    bool found = false;
    for (;;) {
      if (At(i) == kBlank) {
        found = true;
        break;
      }
      if (breakColumn == firstColumn_) break;
      --i;
      --breakColumn;
    }
    int next;
    if (found) {
      data[i] = static_cast<char>(kSoftReturn);
      next = i + 1;
    } else {
      // One word fills the line: split it in front of its last character. In a
      // one-column area that would make no progress, so it splits after it.
      const int position = width_ >= 2 ? q - 1 : q;
      // A full buffer keeps the line whole; it is shown cut at the window's edge.
      if (!InsertSoftReturn(position, tracked)) return;
      next = position + 1;
      breakColumn = lastColumn_;
    }
    if (breakColumn != lastColumn_ && breakColumn == removedSoftReturn) return;
    p = next;
  }
}

}  // namespace tq::detail
