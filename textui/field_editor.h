// The state of one EditText call and the operations on it; shared by the key
// handling (editor.cpp) and the word wrap (editor_wrap.cpp). Not for callers.
#pragma once

#include <cstdint>
#include <span>

#include "textui/editor.h"
#include "textui/screen.h"

namespace tq::detail {

inline constexpr uint8_t kHardReturn = 0x0A;
inline constexpr uint8_t kSoftReturn = 0x0D;
inline constexpr uint8_t kBlank = 0x20;

class FieldEditor {
 public:
  FieldEditor(Session& session, EditWindow& editWindow, std::span<char> text);
  void Run();

  // Where the cursor stands and how long the text is; lets a harness check the
  // editor's invariants from a key-read hook while it runs.
  int Cursor() const { return cursor_; }
  int Length() const { return length_; }

 private:
  // Word wrap from the cursor's line onward. `tracked`, when given, is an index
  // that must stay on its character when a soft return is inserted before it.
  void Wrap(int* tracked = nullptr);
  // The byte at index i of the text; 0 at and past its end, so nothing past
  // the buffer is ever read.
  uint8_t At(int i) const {
    return i >= 0 && i < length_ ? static_cast<uint8_t>(text_[static_cast<size_t>(i)]) : 0;
  }
  int LineStartOf(int i) const;
  int LineEndOf(int i) const;
  void ComputeRowColumn();
  void Reflow();
  bool InsertSoftReturn(int position, int* tracked);
  void DeleteRange(int from, int to);

  void Redraw();
  void RedrawAll();
  void RedrawCursorLine();
  void DrawLine(int windowRow, int start, int maxCharacters);

  void Dispatch(KeyRecord& key);
  void Type(KeyRecord& key);
  void Command(const KeyRecord& key);
  void HomeKey();

  void LineStart();
  void LineEnd(bool mayRewrap = true);
  void NextLine();
  void PreviousLine();
  void ToGoal();
  void PageDown(bool withGoal);
  void PageUp(bool withGoal);

  bool Editable() const { return editWindow_.mode == kEditCapitals; }

  Session& session_;
  EditWindow& editWindow_;
  std::span<char> text_;
  int capacity_;
  int length_;
  // Text area, window-relative; a window too small for one is drawn without text.
  int firstColumn_, lastColumn_, firstRow_, lastRow_, width_;
  bool hasTextArea_;
  int cursor_ = 0;
  int row_ = 0, column_ = 0;
  int top_ = 0;
  int goal_ = 0;
  bool recompute_ = true, fullRedraw_ = false, keepGoal_ = false, exit_ = false;
};

}  // namespace tq::detail
