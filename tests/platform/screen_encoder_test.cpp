#include "platform/console/screen_encoder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <string>

namespace tq {
namespace {

// xterm's sequences as its terminfo entry gives them.
TerminalStrings Xterm() {
  TerminalStrings t;
  // The %i makes both parameters count from one, so row 5, column 10 is sent as 6;11. The
  // cursorRight string has no %i because it takes a distance, not a position.
  t.cursorAddress = "\x1b[%i%p1%d;%p2%dH";
  t.columnAddress = "\x1b[%i%p1%dG";
  t.rowAddress = "\x1b[%i%p1%dd";
  t.cursorRight = "\x1b[%p1%dC";
  t.carriageReturn = "\r";
  t.plain = "\x1b[m";
  t.bold = "\x1b[1m";
  t.underline = "\x1b[4m";
  t.reverse = "\x1b[7m";
  t.blink = "\x1b[5m";
  // Three ranges: colours below 8 become 30 and up, 8 to 15 become 90 and up, higher ones use the
  // 38;5 form. Colour 7 gives 37 and colour 15 gives 97.
  t.foreground = "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
  t.background = "\x1b[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m";
  t.defaultColours = "\x1b[39;49m";
  t.autoMarginsOff = "\x1b[?7l";
  t.autoMarginsOn = "\x1b[?7h";
  t.autoMargins = true;
  // After a character in the last column the cursor stays there until the next one, so the bottom
  // right cell can be written without scrolling the screen.
  t.wrapIsDeferred = true;
  t.movesInAttributes = true;
  return t;
}

// Takes the column before the row, as At does, while MoveTo takes the row first. The column just
// counts up and never goes on to the next row, so the text has to fit.
void Put(ScreenMemory& s, int column, int row, std::string_view text, uint8_t attribute) {
  for (char c : text) s.At(column++, row) = Cell{static_cast<uint8_t>(c), attribute};
}

// ... with the sequences that erase and scroll.
void WithErasing(TerminalStrings& t) {
  t.eraseCharacters = "\x1b[%p1%dX";
  t.clearToLineEnd = "\x1b[K";
  // Both rows are sent counting from one and belong to the region: rows 3 to 12 become 4;13.
  t.scrollRegion = "\x1b[%i%p1%d;%p2%dr";
  t.scrollForward = "\n";
  t.scrollReverse = "\x1bM";
  t.erasesInBackground = true;
}

// A terminal that wraps as soon as its last column is written and cannot
// turn that off, as TERM=ansi describes it.
void Ansi(TerminalStrings& t) {
  t.wrapIsDeferred = false;
  t.autoMarginsOff.clear();
  t.autoMarginsOn.clear();
  t.insertCharacter = "\x1b[@";
}

// xterm's line-drawing set.
const LineDrawing kXtermLines{"``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x1b(0",
                              "\x1b(B"};

// Twenty cells of one letter per row, different on every row.
std::string RowText(int row) {
  return std::string(20, static_cast<char>('a' + row));
}
// Ten full rows make scrolling pay, since redrawing nine moved rows would take 180 letters. As no
// two rows are alike, a moved row matches just one old row.
void DistinctRows(ScreenMemory& s) {
  for (int r = 3; r <= 12; ++r) Put(s, 0, r, RowText(r), 0x07);
}

// The function changed edits the screen that shown left, so it need not fill in the rest. The
// field terminal comes last with an empty default, so most rows leave it out and keep plain Xterm
// strings.
struct Case {
  const char* name;
  TerminalPalette palette;
  std::function<void(ScreenMemory&)> shown;    // on the terminal first
  std::function<void(ScreenMemory&)> changed;  // then changed to this
  std::string bytes;                           // what the change sends
  std::function<void(TerminalStrings&)> terminal = {};
};

class ScreenEncoderTest : public ::testing::Test {
 protected:
  // The glyphs' widths come from the locale, as in the programs.
  void SetUp() override { std::setlocale(LC_CTYPE, "C.UTF-8"); }
};

TEST_F(ScreenEncoderTest, SendsWhatChangedInTheShortestForm) {
  const auto blank = [](ScreenMemory&) {};
  const Case kCases[] = {
      {"nothing changed", TerminalPalette::kSixteen,
       [](ScreenMemory& s) { Put(s, 3, 4, "abc", 0x1F); }, blank, ""},
      {"one cell", TerminalPalette::kSixteen, blank,
       [](ScreenMemory& s) {
         s.At(10, 5) = Cell{0x01, 0x07};
       },
       "\x1b[6;11H\x1b[37m\x1b[40m\xE2\x98\xBA"},
      {"a run from the cursor", TerminalPalette::kSixteen, blank,
       [](ScreenMemory& s) { Put(s, 0, 0, "ABC", 0x07); }, "\x1b[37m\x1b[40mABC"},
      {"attribute change mid-run: only the colours that differ", TerminalPalette::kSixteen, blank,
       [](ScreenMemory& s) {
         Put(s, 0, 0, "AB", 0x07);
         Put(s, 2, 0, "C", 0x1F);
         Put(s, 3, 0, "D", 0x17);
       },
       "\x1b[37m\x1b[40mAB\x1b[97m\x1b[44mC\x1b[37mD"},
      {"a gap in the same attribute is written again", TerminalPalette::kSixteen,
       [](ScreenMemory& s) { Put(s, 0, 2, "xyz", 0x07); },
       [](ScreenMemory& s) { Put(s, 0, 2, "AyC", 0x07); }, "\x1b[3d\x1b[37m\x1b[40mAyC"},
      {"a gap in another attribute is moved over", TerminalPalette::kSixteen,
       [](ScreenMemory& s) {
         Put(s, 0, 2, "x", 0x07);
         Put(s, 1, 2, "y", 0x1F);
         Put(s, 2, 2, "z", 0x07);
       },
       [](ScreenMemory& s) {
         Put(s, 0, 2, "A", 0x07);
         Put(s, 2, 2, "C", 0x07);
       },
       "\x1b[3d\x1b[37m\x1b[40mA\x1b[3GC"},
      {"row jumps: address, or row address in the same column", TerminalPalette::kSixteen,
       [](ScreenMemory& s) { Put(s, 0, 0, " ", 0x07); },
       [](ScreenMemory& s) {
         Put(s, 4, 1, "A", 0x07);
         Put(s, 0, 3, "B", 0x07);
         Put(s, 1, 7, "C", 0x07);
       },
       "\x1b[2;5H\x1b[37m\x1b[40mA\x1b[4;1HB\x1b[8dC"},
      {"the last cell of the screen, then an absolute move", TerminalPalette::kSixteen, blank,
       [](ScreenMemory& s) {
         Put(s, 79, 24, "Z", 0x07);
         Put(s, 79, 23, "Y", 0x07);
       },
       "\x1b[24;80H\x1b[37m\x1b[40mY\x1b[25;80HZ"},
      {"the last cell where writing it would scroll", TerminalPalette::kSixteen, blank,
       [](ScreenMemory& s) { Put(s, 79, 24, "Z", 0x07); },
       "\x1b[25;80H\x1b[?7l\x1b[37m\x1b[40mZ\x1b[?7h",
       [](TerminalStrings& t) { t.wrapIsDeferred = false; }},
      {"... and where the wrap cannot be turned off: left alone", TerminalPalette::kSixteen, blank,
       [](ScreenMemory& s) { Put(s, 79, 24, "Z", 0x07); }, "",
       [](TerminalStrings& t) {
         t.wrapIsDeferred = false;
         t.autoMarginsOff.clear();
       }},
      {"... and where it can insert a cell: pushed into place from its left",
       TerminalPalette::kSixteen, blank, [](ScreenMemory& s) { Put(s, 78, 24, "YZ", 0x07); },
       "\x1b[25;79H\x1b[37m\x1b[40mY\x1b[79GZ\x1b[79G\x1b[@Y", Ansi},
      {"wrapping at once: after the last column an absolute move", TerminalPalette::kSixteen, blank,
       [](ScreenMemory& s) {
         Put(s, 79, 3, "A", 0x07);
         Put(s, 0, 4, "B", 0x07);
       },
       "\x1b[4;80H\x1b[37m\x1b[40mA\x1b[5;1HB", Ansi},
      {"16 colours: bright, blink and the PC's colour order", TerminalPalette::kSixteen, blank,
       [](ScreenMemory& s) {
         Put(s, 0, 0, "a", 0x84);  // blinking red on black
         Put(s, 1, 0, "b", 0x3E);  // yellow on cyan
       },
       "\x1b[5m\x1b[31m\x1b[40ma\x1b[m\x1b[93m\x1b[46mb"},
      {"8 colours: bold for bright, grey on black as the terminal's own", TerminalPalette::kEight,
       blank,
       [](ScreenMemory& s) {
         Put(s, 0, 0, "a", 0x1E);
         Put(s, 1, 0, "b", 0x07);
         Put(s, 2, 0, "c", 0x0F);
         Put(s, 3, 0, "d", 0x01);
       },
       "\x1b[1m\x1b[33m\x1b[44ma\x1b[mb\x1b[1mc\x1b[m\x1b[34m\x1b[40md"},
      {"monochrome: reverse, underline, bold, hidden", TerminalPalette::kMono, blank,
       [](ScreenMemory& s) {
         Put(s, 0, 0, "a", 0x70);
         Put(s, 1, 0, "b", 0x01);
         Put(s, 2, 0, "c", 0x0F);
         Put(s, 3, 0, "d", 0x00);  // a plain blank: what the cleared terminal shows
         Put(s, 4, 0, "e", 0x08);  // a bold blank
         Put(s, 5, 0, "f", 0x07);
       },
       "\x1b[7ma\x1b[m\x1b[4mb\x1b[m\x1b[1mc\x1b[5G \x1b[mf"},
      {"monochrome: attributes that look alike send nothing", TerminalPalette::kMono,
       [](ScreenMemory& s) { Put(s, 0, 0, "ab", 0x07); },
       [](ScreenMemory& s) { Put(s, 0, 0, "ab", 0x02); }, ""},
      {"a terminal that draws moves in the attributes gets plain ones first",
       TerminalPalette::kSixteen, blank,
       [](ScreenMemory& s) {
         Put(s, 0, 0, "a", 0x1F);
         Put(s, 0, 1, "b", 0x1F);
       },
       "\x1b[97m\x1b[44ma\x1b[m\x1b[2;1H\x1b[97m\x1b[44mb",
       [](TerminalStrings& t) { t.movesInAttributes = false; }},
      {"a run of blanks erased, then a move past it", TerminalPalette::kSixteen,
       [](ScreenMemory& s) {
         Put(s, 0, 2, "abcdefghijkl", 0x07);
         Put(s, 20, 2, "Z", 0x07);
       },
       [](ScreenMemory& s) {
         Put(s, 0, 2, "            ", 0x07);
         Put(s, 20, 2, "Y", 0x07);
       },
       "\x1b[3d\x1b[37m\x1b[40m\x1b[20X\x1b[21GY", WithErasing},
      {"blanks to the end of the line cleared", TerminalPalette::kSixteen,
       [](ScreenMemory& s) { Put(s, 70, 1, "abc", 0x1F); },
       [](ScreenMemory& s) { Put(s, 70, 1, "   ", 0x07); }, "\x1b[2;71H\x1b[37m\x1b[40m\x1b[K",
       WithErasing},
      {"... written where erasing loses the background colour", TerminalPalette::kSixteen,
       [](ScreenMemory& s) { Put(s, 70, 1, "abc", 0x1F); },
       [](ScreenMemory& s) { Put(s, 70, 1, "   ", 0x07); }, "\x1b[2;71H\x1b[37m\x1b[40m   ",
       [](TerminalStrings& t) {
         WithErasing(t);
         t.erasesInBackground = false;
       }},
      {"rows moved up are scrolled into place", TerminalPalette::kSixteen, DistinctRows,
       [](ScreenMemory& s) {
         for (int r = 3; r < 12; ++r) Put(s, 0, r, RowText(r + 1), 0x07);
         Put(s, 0, 12, "new" + std::string(17, ' '), 0x07);
       },
       "\x1b[4;13r\x1b[13;1H\n\x1b[1;25r\x1b[13;1H\x1b[37m\x1b[40mnew\x1b[K", WithErasing},
      {"rows moved down are scrolled into place", TerminalPalette::kSixteen, DistinctRows,
       [](ScreenMemory& s) {
         for (int r = 4; r <= 12; ++r) Put(s, 0, r, RowText(r - 1), 0x07);
         Put(s, 0, 3, "new" + std::string(17, ' '), 0x07);
       },
       "\x1b[4;13r\x1b[4;1H\x1bM\x1b[1;25r\x1b[4;1H\x1b[37m\x1b[40mnew\x1b[K", WithErasing},
      {"a row that moved is drawn where scrolling costs more", TerminalPalette::kSixteen,
       [](ScreenMemory& s) {
         Put(s, 0, 3, "ab", 0x07);
         Put(s, 0, 4, "cd", 0x07);
       },
       [](ScreenMemory& s) {
         Put(s, 0, 3, "cd", 0x07);
         Put(s, 0, 4, "  ", 0x07);
       },
       "\x1b[4d\x1b[37m\x1b[40mcd\x1b[5;1H\x1b[K", WithErasing},
  };
  for (const Case& c : kCases) {
    TerminalStrings strings = Xterm();
    if (c.terminal) c.terminal(strings);
    ScreenEncoder encoder(strings, c.palette);
    ScreenMemory screen;
    for (Cell& cell : screen.cells) cell = Cell{' ', 0x07};
    if (c.palette == TerminalPalette::kSixteen) {
      // Blanks in explicit colours are drawn too: start from a drawn screen.
      std::string first;
      encoder.Cleared();
      encoder.Update(screen, kScreenRows, kScreenColumns, first);
    } else {
      encoder.Cleared();
    }
    c.shown(screen);
    std::string drawn;
    encoder.Update(screen, kScreenRows, kScreenColumns, drawn);
    // Home in plain attributes, as after a clear, whatever drawing that took.
    std::string home;
    encoder.Plain(home);
    encoder.MoveTo(0, 0, home);
    c.changed(screen);
    std::string out;
    encoder.Update(screen, kScreenRows, kScreenColumns, out);
    EXPECT_EQ(out, c.bytes) << c.name;
    std::string again;
    encoder.Update(screen, kScreenRows, kScreenColumns, again);
    EXPECT_EQ(again, "") << c.name << ": drawn twice";
  }
}

// A full redraw on a cleared terminal: cleared in the blank most cells show
// where erasing takes the background, so that only the rest is drawn.
TEST_F(ScreenEncoderTest, ClearsInTheCommonestBlank) {
  ScreenMemory screen;
  for (Cell& cell : screen.cells) cell = Cell{' ', 0x1F};
  Put(screen, 0, 0, "ab", 0x70);
  // The blank after z is the last cell of the screen and already matches the cleared colour, so
  // only z has to be drawn.
  Put(screen, 78, 24, "z ", 0x1F);
  struct Terminal {
    const char* name;
    bool erasesInBackground;
    int rows, columns;
    const char* cleared;  // what Clear sends
  } const kTerminals[] = {
      {"background erase", true, 25, 80, "\x1b[m\x1b[97m\x1b[44m\x1b[H\x1b[2J"},
      {"no background erase", false, 25, 80, "\x1b[m\x1b[H\x1b[2J"},
      {"a larger terminal: the cells past the screen stay plain", true, 30, 100,
       "\x1b[m\x1b[H\x1b[2J"},
  };
  for (const Terminal& t : kTerminals) {
    TerminalStrings strings = Xterm();
    WithErasing(strings);
    strings.erasesInBackground = t.erasesInBackground;
    ScreenEncoder encoder(strings, TerminalPalette::kSixteen);
    encoder.SetTerminalSize(t.rows, t.columns);
    std::string out;
    // Of the 2000 cells, 1997 are blanks in 1Fh, so that colour is set before the clear where the
    // erase can take it. Otherwise the clear is done in plain attributes.
    encoder.Clear("\x1b[H\x1b[2J", screen, out);
    EXPECT_EQ(out, t.cleared) << t.name;
    std::string drawn;
    encoder.Update(screen, kScreenRows, kScreenColumns, drawn);
    if (t.erasesInBackground && t.rows == 25) {
      EXPECT_EQ(drawn, "\x1b[30m\x1b[47mab\x1b[25;79H\x1b[97m\x1b[44mz") << t.name;
    } else {
      // A loose lower bound: clearing a line takes three bytes, and each of the 25 rows needs at
      // least that.
      EXPECT_GT(drawn.size(), 25u * 3) << t.name << ": every row's blanks drawn or erased";
    }
    std::string again;
    encoder.Update(screen, kScreenRows, kScreenColumns, again);
    EXPECT_EQ(again, "") << t.name;
  }
}

TEST_F(ScreenEncoderTest, CursorPlacementTakesTheCheapestMove) {
  ScreenEncoder encoder(Xterm(), TerminalPalette::kSixteen);
  encoder.Cleared();
  struct Move {
    int row, column;
    const char* bytes;
  } const kMoves[] = {
      {0, 0, ""},               // there already
      {3, 7, "\x1b[4;8H"},      // anywhere: the address
      {3, 0, "\r"},             // the row's start
      {3, 12, "\x1b[13G"},      // along the row
      {9, 12, "\x1b[10d"},      // down the column
      {24, 79, "\x1b[25;80H"},  // the last cell
  };
  // The table is one path: each entry's bytes depend on where the entry before it left the cursor.
  // A carriage return is enough for 3,0 only because the cursor is already in row 3.
  for (const Move& m : kMoves) {
    std::string out;
    encoder.MoveTo(m.row, m.column, out);
    EXPECT_EQ(out, m.bytes) << m.row << "," << m.column;
  }
  // After the last column the cursor waits to wrap, where terminals differ:
  // an absolute move, not a carriage return.
  ScreenMemory screen;
  // Column 79 of row 3, so that drawing it leaves the cursor waiting to wrap.
  screen.At(79, 3) = Cell{'x', 0x07};
  std::string drawn;
  encoder.Update(screen, kScreenRows, kScreenColumns, drawn);
  std::string back;
  encoder.MoveTo(3, 0, back);
  EXPECT_EQ(back, "\x1b[4;1H");
  // Once something else has written, nothing is taken for granted: an
  // absolute move, and attributes set from plain.
  encoder.Forget();
  std::string out;
  encoder.MoveTo(24, 0, out);
  EXPECT_EQ(out, "\x1b[25;1H");
  out.clear();
  encoder.Plain(out);
  EXPECT_EQ(out, "\x1b[m");
  out.clear();
  encoder.Plain(out);
  EXPECT_EQ(out, "") << "plain already";
}

TEST_F(ScreenEncoderTest, SmallTerminalDrawsWhatFitsAndTheNotice) {
  ScreenEncoder encoder(Xterm(), TerminalPalette::kMono);
  encoder.SetTerminalSize(3, 10);
  encoder.Cleared();
  ScreenMemory screen;
  Put(screen, 0, 0, "0123456789ABCDEF", 0x07);
  Put(screen, 0, 1, "x", 0x07);
  std::string out;
  // Asks for two of the three rows, which keeps row 2 free for the notice. Of the 16 characters in
  // row 0, the ten that fit are sent.
  encoder.Update(screen, 2, 10, out);
  // After the last column the cursor's place is the terminal's business.
  EXPECT_EQ(out, "0123456789\x1b[2;1Hx");
  out.clear();
  encoder.Notice(2, "The terminal is small", out);
  // Cut at the width; the last cell is written, as the terminal defers the wrap.
  EXPECT_EQ(out, "\x1b[3;1H\x1b[7mThe termin");
}

TEST_F(ScreenEncoderTest, GlyphsAreUtf8OfSingleWidth) {
  const std::array<std::string, 256> glyphs = ScreenEncoder::Utf8Glyphs();
  EXPECT_EQ(glyphs[0x00], " ");
  EXPECT_EQ(glyphs['A'], "A");
  EXPECT_EQ(glyphs[0x01], "\xE2\x98\xBA");  // the face
  EXPECT_EQ(glyphs[0xB3], "\xE2\x94\x82");  // the box line
  EXPECT_EQ(glyphs[0xE1], "\xC3\x9F");      // sharp s
  // One cell must move the cursor one column. An empty glyph would leave it behind and shift the
  // rest of a run.
  for (int code = 0; code < 256; ++code) EXPECT_FALSE(glyphs[code].empty()) << code;
}

// A terminal of another charset than UTF-8 gets its own bytes, lines through
// its line-drawing set where the charset has none, ASCII where it has no such
// set either; never a control byte.
TEST_F(ScreenEncoderTest, GlyphsInTheTerminalsCharset) {
  const LineDrawing none;
  struct Glyph {
    const char* charset;
    const LineDrawing* lines;
    uint8_t code;
    std::string glyph;
  } const kGlyphs[] = {
      {"ISO-8859-1", &kXtermLines, 0x90, "\xC9"},  // E acute
      {"ISO-8859-1", &kXtermLines, 0x82, "\xE9"},  // e acute
      {"ISO-8859-1", &kXtermLines, 0x15, "\xA7"},  // section sign
      {"ISO-8859-1", &kXtermLines, 0xF8, "\xB0"},  // degree: the charset's, not the set's
      {"ISO-8859-1", &kXtermLines, 0xCD, "\x1b(0q\x1b(B"},
      {"ISO-8859-1", &kXtermLines, 0xBA, "\x1b(0x\x1b(B"},
      {"ISO-8859-1", &kXtermLines, 0xC9, "\x1b(0l\x1b(B"},
      {"ISO-8859-1", &kXtermLines, 0xBC, "\x1b(0j\x1b(B"},
      {"ISO-8859-1", &kXtermLines, 0xC5, "\x1b(0n\x1b(B"},
      {"ISO-8859-1", &kXtermLines, 0xB1, "\x1b(0a\x1b(B"},
      {"ISO-8859-1", &kXtermLines, 0x00, " "},
      {"ISO-8859-1", &none, 0xCD, "="},
      {"ISO-8859-1", &none, 0xC4, "-"},
      {"ISO-8859-1", &none, 0xBA, "|"},
      {"ISO-8859-1", &none, 0xC9, "+"},
      {"ISO-8859-1", &none, 0xDB, "#"},
      {"ISO-8859-1", &none, 0x01, "?"},  // the face: no form at all
      {"ANSI_X3.4-1968", &none, 0xB3, "|"},
      {"ANSI_X3.4-1968", &none, 'A', "A"},
  };
  for (const Glyph& g : kGlyphs) {
    EXPECT_EQ(Cp437Glyphs(g.charset, *g.lines)[g.code], g.glyph)
        << g.charset << " " << int(g.code) << (g.lines->on.empty() ? " no lines" : " lines");
  }
  for (const char* charset : {"ISO-8859-1", "ISO-8859-15", "ANSI_X3.4-1968"}) {
    for (const LineDrawing* lines : {&none, &kXtermLines}) {
      const std::array<std::string, 256> glyphs = Cp437Glyphs(charset, *lines);
      for (int code = 0; code < 256; ++code) {
        std::string text = glyphs[code];
        if (!lines->on.empty() && text.rfind(lines->on, 0) == 0) text = text.substr(3, 1);
        ASSERT_EQ(text.size(), 1u) << charset << " " << code;
        const unsigned char b = static_cast<unsigned char>(text[0]);
        EXPECT_TRUE(b >= 0x20 && (b < 0x7F || b >= 0xA0)) << charset << " " << code;
      }
    }
  }
}

// A whole screen of boxes and accented text on a Latin-1 terminal: none of
// the bytes an 8-bit terminal acts on (90h starts a device control string,
// 9Bh a control sequence), where UTF-8 would have held both.
TEST_F(ScreenEncoderTest, Latin1TerminalNeverGetsC1Bytes) {
  ScreenMemory screen;
  for (int code = 0; code < 256; ++code)
    screen.At(code % kScreenColumns, code / kScreenColumns) = Cell{uint8_t(code), 0x07};
  Put(screen, 0, 5, "\xC9\xCD\xCD\xBB", 0x1F);
  Put(screen, 0, 6, "\xBA\x90T\x90\xBA", 0x1F);
  Put(screen, 0, 7, "\xC8\xCD\xBE\xBC", 0x1F);
  for (const bool lines : {false, true}) {
    TerminalStrings strings = Xterm();
    strings.charset = "ISO-8859-1";
    if (lines) strings.lineDrawing = kXtermLines;
    ScreenEncoder encoder(strings, TerminalPalette::kSixteen);
    std::string out;
    encoder.Clear("\x1b[H\x1b[2J", screen, out);
    encoder.Update(screen, kScreenRows, kScreenColumns, out);
    for (unsigned char b : out) ASSERT_FALSE(b >= 0x80 && b < 0xA0) << int(b);
    // A run of lines in one visit to the line-drawing set.
    const std::string box = lines ? "\x1b(0lqqk\x1b(B" : "+==+";
    EXPECT_NE(out.find(box), std::string::npos) << lines;
    EXPECT_NE(out.find("\xC9T\xC9"), std::string::npos) << lines;
  }
}

TEST_F(ScreenEncoderTest, LineModeTextInTheTerminalsCharset) {
  EXPECT_EQ(Cp437TextForTerminal("MONTR\x90"
                                 "AL \xC4 \x90T\x90\r\n\t\a\b",
                                 "ISO-8859-1"),
            "MONTR\xC9"
            "AL - \xC9T\xC9\r\n\t\a\b");
  EXPECT_EQ(Cp437TextForTerminal("\x82\xB3", "UTF-8"), "\xC3\xA9\xE2\x94\x82");
}

}  // namespace
}  // namespace tq
