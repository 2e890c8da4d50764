// The WordPerfect-style field editor: edits one text buffer inside a screen
// window with word wrap, until a key ends editing.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "textui/screen.h"

namespace tq {

struct EditWindow {
  Window window;                                 // opened by the editor
  int left = 0, right = 0, top = 0, bottom = 0;  // screen columns and rows, inclusive
  uint8_t mode = 0;                              // 0: editable, a-z typed as A-Z; 3: read only
  uint8_t framed = 0;                            // non-zero: frame and title; the text lies inside
  std::array<char, 61> title{};
  ColourSet colours{};
};

inline constexpr uint8_t kEditCapitals = 0;
inline constexpr uint8_t kEditReadOnly = 3;

// Edits `text` (its capacity is the span's size) in place; the key that ended
// editing is left in session.LastKey, Enter reported as 0Ah.
void EditText(Session& session, EditWindow& editWindow, std::span<char> text);

}  // namespace tq
