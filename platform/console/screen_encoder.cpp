#include "platform/console/screen_encoder.h"

#include <algorithm>
#include <cstring>

// Only for tiparm: no curses macros.
#define NCURSES_NOMACROS 1
#include <ncursesw/curses.h>

namespace tq {

namespace {

// What erasing a run of blanks is reckoned to cost in the move after it.
constexpr size_t kEraseMoveCost = 4;

// PC colour numbers 0-7 as ANSI colours (PC 1 is blue, ANSI 1 is red).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A parameterised terminfo string with its parameters filled in; empty when
// the terminal lacks the capability.
std::string FillIn(const std::string& capability, int a, int b = 0) {
  if (capability.empty()) return {};
  const char* s = tiparm(capability.c_str(), a, b);
  return s ? std::string(s) : std::string();
}

}  // namespace

ScreenEncoder::Style ScreenEncoder::StyleOf(uint8_t a, TerminalPalette palette) {
  Style s;
  switch (palette) {
    case TerminalPalette::kSixteen:
      s.foreground = static_cast<int8_t>(a & 0x0F);
      s.background = static_cast<int8_t>((a >> 4) & 7);
      break;
    case TerminalPalette::kEight:
      // Grey on black is the terminal's own colours, the cheapest to set.
      if ((a & 0x77) != 0x07) {
        s.foreground = static_cast<int8_t>(a & 7);
        s.background = static_cast<int8_t>((a >> 4) & 7);
      }
      if (a & 0x08) s.modes |= kBold;
      break;
    case TerminalPalette::kMono:
      // The monochrome adapter: 70h reverse, foreground 1 underlined, bit 3
      // bright (00h and 08h show nothing: see Hidden).
      if ((a & 0x77) == 0x70) {
        s.modes |= kReverse;
      } else if ((a & 0x07) == 0x01) {
        s.modes |= kUnderline;
      }
      if (a & 0x08) s.modes |= kBold;
      break;
  }
  if (a & 0x80) s.modes |= kBlink;
  return s;
}

bool ScreenEncoder::Hidden(uint8_t a, TerminalPalette palette) {
  return palette == TerminalPalette::kMono && (a & 0x77) == 0x00;
}

uint32_t ScreenEncoder::StyleIndex(const Style& style) {
  auto at = std::find(styles_.begin(), styles_.end(), style);
  if (at != styles_.end()) return static_cast<uint32_t>(at - styles_.begin());
  styles_.push_back(style);
  return static_cast<uint32_t>(styles_.size() - 1);
}

ScreenEncoder::ScreenEncoder(TerminalStrings strings, TerminalPalette palette)
    : strings_(std::move(strings)),
      palette_(palette),
      glyphs_(Cp437Glyphs(strings_.charset, strings_.lineDrawing)) {
  for (size_t code = 0; code < glyphs_.size(); ++code) {
    // A line-drawing character with switches too long to keep: plain '+'.
    if (glyphs_[code].size() > sizeof(Glyph::bytes)) glyphs_[code] = "+";
    Glyph& packed = packedGlyphs_[code];
    packed.size = static_cast<uint8_t>(std::min(glyphs_[code].size(), sizeof packed.bytes));
    std::copy_n(glyphs_[code].begin(), packed.size, packed.bytes);
    packed.lineDrawing = !strings_.lineDrawing.on.empty() &&
                         glyphs_[code].size() > strings_.lineDrawing.on.size() &&
                         glyphs_[code].rfind(strings_.lineDrawing.on, 0) == 0;
  }
  lastCellScrolls_ = strings_.autoMargins && !strings_.wrapIsDeferred;
  styles_.push_back(Style{});  // index 0: plain
  for (int a = 0; a < 256; ++a) {
    const uint8_t attribute = static_cast<uint8_t>(a);
    styleOf_[attribute] = StyleIndex(StyleOf(attribute, palette_));
    hidden_[attribute] = Hidden(attribute, palette_);
  }
  noticeStyle_ = StyleIndex(Style{kReverse, -1, -1});
  for (const Style& s : styles_) {
    foregroundOf_.push_back(s.foreground < 0 ? std::string()
                                             : Colour(strings_.foreground, s.foreground));
    backgroundOf_.push_back(s.background < 0 ? std::string()
                                             : Colour(strings_.background, s.background));
    std::string& full = fromPlainOf_.emplace_back(strings_.plain);
    AppendModes(s.modes, full);
    full += foregroundOf_.back();
    full += backgroundOf_.back();
  }
  SetTerminalSize(kScreenRows, kScreenColumns);
  addresses_.resize(kScreenRows * kScreenColumns);
  columnAddresses_.resize(kScreenColumns);
  rowAddresses_.resize(kScreenRows);
  rights_.resize(kScreenColumns + 1);
  erasures_.resize(kScreenColumns + 1);
  Cleared();
  Forget();
}

std::string ScreenEncoder::Colour(const std::string& capability, int pc) const {
  if (strings_.pcColourNumbers) return FillIn(capability, pc);
  return FillIn(capability, kAnsiColour[pc & 7] + (pc & 8));
}

void ScreenEncoder::SetTerminalSize(int rows, int columns) {
  terminalRows_ = rows;
  terminalColumns_ = columns;
  // About two region settings and a move.
  if (!strings_.scrollRegion.empty() && rows > 0) {
    scrollCost_ = static_cast<int>(2 * FillIn(strings_.scrollRegion, 0, rows - 1).size() +
                                   FillIn(strings_.cursorAddress, rows - 1, 0).size());
  }
}

void ScreenEncoder::Cleared() {
  shown_.fill(CellLook{' '});
  lastCellsValid_ = false;
  updatedRows_ = std::min(terminalRows_, kScreenRows);
  updatedColumns_ = std::min(terminalColumns_, kScreenColumns);
  cursorRow_ = 0;
  cursorColumn_ = 0;
  style_ = 0;
}

void ScreenEncoder::Clear(const std::string& clear, const ScreenMemory& screen, std::string& out) {
  CellLook blank = ' ';
  if (strings_.erasesInBackground && terminalRows_ == kScreenRows &&
      terminalColumns_ == kScreenColumns) {
    // The most frequent erasable blank, where it saves more than setting it.
    std::vector<int> counts(styles_.size());
    for (const Cell& cell : screen.cells) {
      const CellLook look = LookOf(cell);
      if (Erasable(look)) ++counts[look >> 8];
    }
    const auto most = std::max_element(counts.begin(), counts.end());
    const uint32_t style = static_cast<uint32_t>(most - counts.begin());
    if (*most > static_cast<int>(fromPlainOf_[style].size())) blank = ' ' | style << 8;
  }
  SetStyle(blank >> 8, out);
  out += clear;
  Cleared();
  shown_.fill(blank);
  style_ = blank >> 8;
}

void ScreenEncoder::Forget() {
  cursorRow_ = cursorColumn_ = kUnknown;
  style_ = kUnknown;
  updatedRows_ = updatedColumns_ = 0;
}

const std::string& ScreenEncoder::CursorAddress(int row, int column) {
  if (row < kScreenRows && column < kScreenColumns) {
    std::string& cached = addresses_[static_cast<size_t>(row * kScreenColumns + column)];
    if (cached.empty()) cached = FillIn(strings_.cursorAddress, row, column);
    return cached;
  }
  farAddress_ = FillIn(strings_.cursorAddress, row, column);
  return farAddress_;
}

void ScreenEncoder::AppendModes(uint8_t modes, std::string& out) const {
  if (modes & kBold) out += strings_.bold;
  if (modes & kUnderline) out += strings_.underline;
  if (modes & kReverse) out += strings_.reverse;
  if (modes & kBlink) out += strings_.blink;
}

void ScreenEncoder::SetStyle(uint32_t to, std::string& out) {
  if (style_ == to) return;
  if (style_ == kUnknown) {
    out += strings_.plain;
    style_ = 0;
    if (to == 0) return;
  }
  const Style& t = styles_[to];
  const Style& f = styles_[static_cast<size_t>(style_)];
  const std::string& fromPlain = fromPlainOf_[to];
  // Only what differs, where nothing has to be turned off, when that is
  // shorter than starting from plain.
  const bool toDefaultColour =
      (t.foreground < 0 && f.foreground >= 0) || (t.background < 0 && f.background >= 0);
  if ((f.modes & ~t.modes) == 0 && (!toDefaultColour || !strings_.defaultColours.empty())) {
    std::string& delta = delta_;
    delta.clear();
    AppendModes(static_cast<uint8_t>(t.modes & ~f.modes), delta);
    if (toDefaultColour) {
      delta += strings_.defaultColours;
      delta += foregroundOf_[to];
      delta += backgroundOf_[to];
    } else {
      if (t.foreground != f.foreground) delta += foregroundOf_[to];
      if (t.background != f.background) delta += backgroundOf_[to];
    }
    if (delta.size() < fromPlain.size()) {
      out += delta;
      style_ = to;
      return;
    }
  }
  out += fromPlain;
  style_ = to;
}

void ScreenEncoder::Plain(std::string& out) {
  SetStyle(0, out);
}

const std::string& ScreenEncoder::Filled(std::vector<std::string>& cache,
                                         const std::string& capability, int n) {
  if (n < 0 || static_cast<size_t>(n) >= cache.size()) {
    scratch_ = FillIn(capability, n);
    return scratch_;
  }
  std::string& cached = cache[static_cast<size_t>(n)];
  if (cached.empty()) cached = FillIn(capability, n);
  return cached;
}

void ScreenEncoder::MoveWithin(int row, int column, std::string& out) {
  if (row == cursorRow_ && column == cursorColumn_) return;
  const std::string* best = &CursorAddress(row, column);
  auto consider = [&best](const std::string& s) {
    if (!s.empty() && s.size() < best->size()) best = &s;
  };
  bool literal = false;
  if (row == cursorRow_) {
    if (column == 0) consider(strings_.carriageReturn);
    consider(Filled(columnAddresses_, strings_.columnAddress, column));
    if (column > cursorColumn_) {
      consider(Filled(rights_, strings_.cursorRight, column - cursorColumn_));
      // The cells in between written again, when they are in the attributes
      // already set: often shorter than any move.
      if (row < updatedRows_ && column <= updatedColumns_) {
        const CellLook* cells = &shown_[static_cast<size_t>(row * kScreenColumns)];
        literal_.clear();
        bool usable = true;
        for (int c = cursorColumn_; c < column && usable; ++c) {
          literal_ += glyphs_[cells[c] & 0xFF];
          usable = (cells[c] >> 8) == style_ && literal_.size() < best->size();
        }
        if (usable) {
          best = &literal_;
          literal = true;
        }
      }
    }
  } else if (column == cursorColumn_) {
    consider(Filled(rowAddresses_, strings_.rowAddress, row));
  }
  // Some terminals draw a move in the current attributes.
  if (!literal && !strings_.movesInAttributes && style_ != 0) SetStyle(0, out);
  out += *best;
  cursorRow_ = row;
  cursorColumn_ = column;
}

void ScreenEncoder::MoveTo(int row, int column, std::string& out) {
  MoveWithin(row, column, out);
}

bool ScreenEncoder::PutLastCell(int row, int column, CellLook look, std::string& out) {
  // Writing the bottom-right cell would scroll the terminal: the wrap is
  // turned off around it, or the glyph is written one cell to its left and
  // pushed into place by a cell inserted there, which then takes its own
  // glyph back. Where the terminal can do neither, the cell is left as it is.
  if (!strings_.autoMarginsOff.empty() && !strings_.autoMarginsOn.empty()) {
    MoveWithin(row, column, out);
    out += strings_.autoMarginsOff;
    SetStyle(look >> 8, out);
    out += glyphs_[look & 0xFF];
    out += strings_.autoMarginsOn;
    cursorRow_ = cursorColumn_ = kUnknown;
    return true;
  }
  if (strings_.insertCharacter.empty() || column == 0 || row >= kScreenRows ||
      column > kScreenColumns) {
    return false;
  }
  const CellLook left = shown_[static_cast<size_t>(row * kScreenColumns + column - 1)];
  MoveWithin(row, column - 1, out);
  SetStyle(look >> 8, out);
  out += glyphs_[look & 0xFF];
  cursorColumn_ = column;  // on the last column, short of the wrap
  MoveWithin(row, column - 1, out);
  out += strings_.insertCharacter;
  SetStyle(left >> 8, out);
  out += glyphs_[left & 0xFF];
  cursorColumn_ = column;
  return true;
}

bool ScreenEncoder::Put(int row, int column, CellLook look, std::string& out) {
  const bool lastCell = row == terminalRows_ - 1 && column == terminalColumns_ - 1;
  if (lastCellScrolls_ && lastCell) return PutLastCell(row, column, look, out);
  // Along a run the cursor is in place and the attributes are set: only the
  // glyph is appended.
  if (row != cursorRow_ || column != cursorColumn_) MoveWithin(row, column, out);
  if ((look >> 8) != style_) SetStyle(look >> 8, out);
  const Glyph& glyph = packedGlyphs_[look & 0xFF];
  if (glyph.lineDrawing && out.size() == lineDrawingEnd_) {
    const size_t on = strings_.lineDrawing.on.size(), off = strings_.lineDrawing.off.size();
    out.resize(out.size() - off);
    out.append(glyph.bytes + on, glyph.size - on);
  } else {
    out.append(glyph.bytes, glyph.size);
  }
  if (glyph.lineDrawing) lineDrawingEnd_ = out.size();
  // Past the last column the cursor waits to wrap or has wrapped: where it
  // is depends on the terminal, so the next move is an absolute one.
  if (++cursorColumn_ >= terminalColumns_) cursorRow_ = cursorColumn_ = kUnknown;
  return true;
}

bool ScreenEncoder::Erasable(CellLook look) const {
  if ((look & 0xFF) != ' ') return false;
  const Style& s = styles_[look >> 8];
  return (s.modes & (kUnderline | kReverse)) == 0 &&
         (s.background < 0 || strings_.erasesInBackground);
}

void ScreenEncoder::DrawRow(int row, const CellLook* now, int columns, std::string& out) {
  CellLook* shownRow = &shown_[static_cast<size_t>(row * kScreenColumns)];
  for (int c = 0; c < columns; ++c) {
    if (now[c] == shownRow[c]) continue;
    if (Erasable(now[c])) {
      // A run of blanks: erased where that is shorter than writing them.
      int end = c + 1;
      while (end < columns && now[end] == now[c]) ++end;
      const int n = end - c;
      // Past the 80 columns a wider terminal shows plain blanks.
      const bool toLineEnd =
          end == columns && (columns == terminalColumns_ || styles_[now[c] >> 8].background < 0);
      const std::string* erase = nullptr;
      if (toLineEnd && !strings_.clearToLineEnd.empty() &&
          static_cast<int>(strings_.clearToLineEnd.size()) < n) {
        erase = &strings_.clearToLineEnd;
      } else if (!strings_.eraseCharacters.empty()) {
        const std::string& e = Filled(erasures_, strings_.eraseCharacters, n);
        // ... where writing them would take the cursor past them, erasing
        // leaves it at their start: a move more, unless nothing follows.
        int next = end;
        while (next < columns && now[next] == shownRow[next]) ++next;
        const size_t move = next == columns ? 0 : kEraseMoveCost;
        if (static_cast<int>(e.size() + move) < n) erase = &e;
      }
      if (erase) {
        MoveWithin(row, c, out);
        SetStyle(now[c] >> 8, out);
        out += *erase;
        std::fill(shownRow + c, shownRow + end, now[c]);
        c = end - 1;
        continue;
      }
    }
    if (Put(row, c, now[c], out)) shownRow[c] = now[c];
  }
}

bool ScreenEncoder::Scroll(CellLook* now, const int* changed, int rows, int columns,
                           std::string& out) {
  if (strings_.scrollRegion.empty() || rows < 3) return false;
  int total = 0;
  for (int r = 0; r < rows; ++r) total += changed[r];
  if (total <= 2 * scrollCost_) return false;
  const size_t rowBytes = sizeof(CellLook) * static_cast<size_t>(columns);
  auto shownRow = [&](int r) { return &shown_[static_cast<size_t>(r * kScreenColumns)]; };
  // Rows without a change look as shown; only the others are in `now`.
  auto nowRow = [&](int r) -> const CellLook* {
    return changed[r] != 0 ? now + r * kScreenColumns : shownRow(r);
  };
  auto same = [&](const CellLook* a, const CellLook* b) {
    return std::memcmp(a, b, rowBytes) == 0;
  };
  constexpr int kLargestShift = 3;
  // The cells a scroll saves drawing: those of the rows that differ now and
  // are right after it.
  int bestGain = 0, bestShift = 0, bestFirst = 0, bestLast = 0;
  for (int shift = -kLargestShift; shift <= kLargestShift; ++shift) {
    // shift > 0: row r now shows what row r + shift showed (all moved up).
    if (shift == 0) continue;
    const std::string& line = shift > 0 ? strings_.scrollForward : strings_.scrollReverse;
    if (line.empty()) continue;
    int first = -1, gain = 0;
    for (int r = 0; r < rows; ++r) {
      // A region starts at a row that changed; rows that are right already
      // may lie inside it too.
      if (changed[r] == 0 && first < 0) continue;
      const int from = r + shift;
      if (from < 0 || from >= rows || !same(nowRow(r), shownRow(from))) {
        first = -1;
        continue;
      }
      if (first < 0) first = r, gain = 0;
      gain += changed[r];
      if (gain > bestGain) {
        bestGain = gain;
        bestShift = shift;
        bestFirst = first;
        bestLast = r;
      }
    }
  }
  if (bestShift == 0) return false;
  const int k = std::abs(bestShift);
  const int top = bestShift > 0 ? bestFirst : bestFirst - k;
  const int bottom = bestShift > 0 ? bestLast + k : bestLast;
  // The rows the scroll blanks are drawn again: a loss where they were right.
  int loss = 0;
  const int firstBlanked = bestShift > 0 ? bottom - k + 1 : top;
  for (int r = firstBlanked; r < firstBlanked + k; ++r) {
    if (changed[r] != 0) continue;
    for (int c = 0; c < columns; ++c) loss += nowRow(r)[c] != CellLook{' '};
  }
  if (bestGain - loss <= 2 * (scrollCost_ + 2 * k)) return false;
  // Every row into `now` before what is shown moves.
  for (int r = 0; r < rows; ++r) {
    if (changed[r] == 0) std::copy_n(shownRow(r), columns, now + r * kScreenColumns);
  }
  // The lines brought in are blank in plain attributes.
  SetStyle(0, out);
  out += FillIn(strings_.scrollRegion, top, bottom);
  cursorRow_ = cursorColumn_ = kUnknown;  // setting the region may home it
  MoveWithin(bestShift > 0 ? bottom : top, 0, out);
  for (int i = 0; i < k; ++i)
    out += bestShift > 0 ? strings_.scrollForward : strings_.scrollReverse;
  out += FillIn(strings_.scrollRegion, 0, terminalRows_ - 1);
  cursorRow_ = cursorColumn_ = kUnknown;
  const size_t stride = kScreenColumns;
  CellLook* base = shown_.data();
  if (bestShift > 0) {
    for (int r = top; r + k <= bottom; ++r)
      std::copy_n(base + (r + k) * stride, stride, base + r * stride);
    std::fill(base + (bottom - k + 1) * stride, base + (bottom + 1) * stride, CellLook{' '});
  } else {
    for (int r = bottom; r - k >= top; --r)
      std::copy_n(base + (r - k) * stride, stride, base + r * stride);
    std::fill(base + top * stride, base + (top + k) * stride, CellLook{' '});
  }
  return true;
}

void ScreenEncoder::Update(const ScreenMemory& screen, int rows, int columns, std::string& out) {
  lineDrawingEnd_ = std::string::npos;
  rows = std::clamp(rows, 0, kScreenRows);
  columns = std::clamp(columns, 0, kScreenColumns);
  updatedRows_ = rows;
  updatedColumns_ = columns;
  // Rows whose cells are those of the last update look as shown: most keys
  // change a few rows, and the others are passed over with one comparison.
  const bool sameCells = lastCellsValid_ && rows == lastRows_ && columns == lastColumns_;
  const size_t rowCells = static_cast<size_t>(columns);
  CellLook now[kScreenRows * kScreenColumns];
  int changed[kScreenRows];
  bool any = false;
  for (int row = 0; row < rows; ++row) {
    const Cell* cells = &screen.At(0, row);
    Cell* last = &lastCells_[static_cast<size_t>(row * kScreenColumns)];
    CellLook* looks = now + row * kScreenColumns;
    const CellLook* shownRow = &shown_[static_cast<size_t>(row * kScreenColumns)];
    changed[row] = 0;
    if (sameCells && std::memcmp(cells, last, rowCells * sizeof(Cell)) == 0) continue;
    std::copy_n(cells, rowCells, last);
    for (int c = 0; c < columns; ++c) {
      looks[c] = LookOf(cells[c]);
      changed[row] += looks[c] != shownRow[c];
    }
    any |= changed[row] != 0;
  }
  lastCellsValid_ = true;
  lastRows_ = rows;
  lastColumns_ = columns;
  if (!any) return;
  const bool scrolled = Scroll(now, changed, rows, columns, out);
  for (int row = 0; row < rows; ++row) {
    if (scrolled || changed[row] != 0) DrawRow(row, now + row * kScreenColumns, columns, out);
  }
}

void ScreenEncoder::Notice(int row, std::string_view text, std::string& out) {
  lineDrawingEnd_ = std::string::npos;
  const int n = std::min(static_cast<int>(text.size()), terminalColumns_);
  for (int i = 0; i < n; ++i) {
    Put(row, i, static_cast<uint8_t>(text[static_cast<size_t>(i)]) | noticeStyle_ << 8, out);
  }
}

}  // namespace tq
