// The xBase data-entry layer of tqdata: say (text at a row and column in a
// colour pair), get (a field with a picture and an optional range), read (edit
// the gets of one screen until the user ends it), colour strings, the box
// characters of code page 437 and the program's key codes.
//
// Everything is drawn into the console's screen memory; the console shows it
// before every key is read. Positions are (row, column) from 0.
//
// Keys follow the Clipper conventions (see the help text of tqdata), with one
// deliberate difference: Esc is a true cancel. It ends the read and puts back
// every field of the screen as it was when the read began, where Clipper keeps
// the fields already left.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console.h"

namespace tq::entry {

// Key codes as the program sees them (xBase INKEY codes).
namespace code {
inline constexpr int kCtrlRight = 2;
inline constexpr int kPgDn = 3;
inline constexpr int kRight = 4;
inline constexpr int kUp = 5;
inline constexpr int kHome = 1;
inline constexpr int kEnd = 6;
inline constexpr int kDel = 7;
inline constexpr int kBackspace = 8;
inline constexpr int kTab = 9;
inline constexpr int kCtrlEnter = 10;
inline constexpr int kEnter = 13;
inline constexpr int kPgUp = 18;
inline constexpr int kLeft = 19;
inline constexpr int kCtrlT = 20;
inline constexpr int kCtrlU = 21;
inline constexpr int kIns = 22;
inline constexpr int kCtrlW = 23;
inline constexpr int kDown = 24;
inline constexpr int kCtrlY = 25;
inline constexpr int kCtrlLeft = 26;
inline constexpr int kEsc = 27;
inline constexpr int kF1 = 28;
inline constexpr int kCtrlHome = 29;
inline constexpr int kCtrlPgDn = 30;
inline constexpr int kCtrlPgUp = 31;
inline constexpr int kCtrlBackspace = 127;
inline constexpr int kShiftTab = 271;
inline constexpr int kNone = -1000;  // a key with no code of ours
// A typed character that code page 437 cannot hold: refused with a word.
inline constexpr int kRefusedCharacter = -1001;
}  // namespace code

// The program's code for a key record from the platform's key map: the
// character for keys that have one (Ctrl-C is 3, PgDn's code), the INKEY code
// for the others (F2 to F10 as -1 to -9), code::kNone for keys without one.
int InkeyCode(const KeyRecord& key, bool enhancedKeyboard = true);

// "W/N", "N/W", "GR+/N", "R/N", "W+/B": letters B=1 G=2 R=4 W=7 N=0, "+" bright
// foreground, "*" blink; nullopt for a string that is not a colour pair.
std::optional<uint8_t> ParseColour(std::string_view pair);

namespace colour {
inline constexpr uint8_t kWN = 0x07;       // "W/N": frames, labels, messages, prompts
inline constexpr uint8_t kNW = 0x70;       // "N/W": field contents, the paper
inline constexpr uint8_t kGRplusN = 0x0E;  // "GR+/N": the forms description message
inline constexpr uint8_t kRN = 0x04;       // "R/N": the signature screen note
}  // namespace colour

// Code page 437 box-drawing characters.
namespace box {
inline constexpr char kDoubleHorizontal = '\xCD';
inline constexpr char kDoubleVertical = '\xBA';
inline constexpr char kDoubleTopLeft = '\xC9';
inline constexpr char kDoubleTopRight = '\xBB';
inline constexpr char kDoubleBottomLeft = '\xC8';
inline constexpr char kDoubleBottomRight = '\xBC';
inline constexpr char kSingleHorizontal = '\xC4';
inline constexpr char kSingleVertical = '\xB3';
inline constexpr char kSingleTopLeft = '\xDA';
inline constexpr char kSingleTopRight = '\xBF';
inline constexpr char kSingleBottomLeft = '\xC0';
inline constexpr char kSingleBottomRight = '\xD9';
inline constexpr char kSingleTeeLeft = '\xC3';   // a rule's left end
inline constexpr char kSingleTeeRight = '\xB4';  // a rule's right end
}  // namespace box

// Inclusive range of a numeric get ("RANGE 0.001, 99.999").
struct Range {
  double low = 0;
  double high = 0;
};

// One field on the screen. A character get edits `*text`, whose length is the
// field's width (blank-padded); a numeric get edits `*number`, its width and
// decimals taken from the picture's template ("99.999": six wide, three
// decimals; "@Z 9999999": seven wide, none).
//
// Pictures: an optional function part ("@!" every letter a capital, "@Z" zero
// shown as blanks while the get is not being edited), a blank, then a template
// ("!" a capital, "X" any character, "9" a digit, "." the decimal point, any
// other character a literal that the cursor skips). Without a template every
// position takes any character. A template shorter than the field leaves the
// remaining positions free.
struct Get {
  int row = 0;
  int column = 0;
  std::string picture;
  std::string* text = nullptr;
  double* number = nullptr;
  std::optional<Range> range;
};

// The field's text as a get shows it when it is not being edited (a numeric
// value by its template: 5 in "99.999" is " 5.000"; zero with "@Z" is blanks).
std::string FormatGet(const Get& get);

// Row 0's word for a typed character outside code page 437.
inline constexpr std::string_view kRefusedCharacterMessage = "Character not available in DOS";

// What ended a read.
struct ReadResult {
  int lastKey = code::kEnter;  // kEnter (also: the last get filled or left by Enter),
                               // kPgDn, kPgUp, kCtrlW or kEsc
  bool escaped() const { return lastKey == code::kEsc; }
};

class EntryScreen {
 public:
  explicit EntryScreen(Console& console);

  Console& console() { return console_; }
  ScreenMemory& memory() { return console_.Screen(); }

  // say: the text from (row, column) in the attribute, cut at the screen edge.
  void Say(int row, int column, std::string_view text, uint8_t attribute);
  // `count` copies of one character.
  void Repeat(int row, int column, char character, int count, uint8_t attribute);
  // Blanks in "W/N" from (row, column) to the end of the row.
  void ClearToEnd(int row, int column = 0);
  void ClearRows(int firstRow, int lastRow);
  void ClearScreen();
  // A frame from (top, left) to (bottom, right), double or single lines.
  void Frame(int top, int left, int bottom, int right, bool doubleLine, uint8_t attribute);
  void PlaceCursor(int row, int column);

  // Shows the screen and waits for a key; returns its code (keys without a
  // code are skipped; a character refused by the keyboard is
  // code::kRefusedCharacter).
  int ReadCode();

  // Shows every get of the list as it stands (the show procedures).
  void ShowGets(const std::vector<Get>& gets);

  // Edits the gets in order until the user ends the read (see the file
  // comment). A range is checked when its get is left and, for every get,
  // again when the read ends by any key but Esc: a failing get shows the range
  // message on row 0 and the read goes on in it. A typed character that the
  // fields cannot hold shows kRefusedCharacterMessage there instead of
  // vanishing.
  ReadResult Read(std::vector<Get>& gets);

  // Insert mode, which carries from one read into the next; "Ins" on row 0 at
  // column 60 while it is on.
  bool InsertMode() const { return insert_; }

 private:
  Console& console_;
  bool insert_ = false;
};

}  // namespace tq::entry
