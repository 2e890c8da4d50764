/*
 * Loads the terminfo entry of one terminal type, copies the strings, numbers, flags and key
 * sequences wanted from it into a TerminalCaps, and frees the entry again. The lookups read
 * curses' global cur_term, so the helpers work only between setupterm and the release at the end
 * of ReadTerminalCaps. Absent strings become empty ones, which is what the fallbacks test for.
 */
#include "platform/console/terminal_caps.h"

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace tq {

namespace {

std::string Capability(const char* name) {
  const char* s = tigetstr(name);
  // tigetstr gives null for an absent capability and -1 for a name that is no string capability;
  // both come back as "".
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  return s;
}

// A parameterised capability with one parameter filled in; empty when absent.
std::string FillIn(const char* name, int parameter) {
  const std::string capability = Capability(name);
  if (capability.empty()) return {};
  // The result lies in a buffer that curses reuses, so it is copied at once.
  const char* s = tiparm(capability.c_str(), parameter);
  return s ? std::string(s) : std::string();
}

// Drops terminfo padding ("$<5>"), which only tputs understands.
std::string WithoutPadding(std::string s) {
  for (size_t at; (at = s.find("$<")) != std::string::npos;) {
    size_t end = s.find('>', at);
    // An unclosed "$<" stays in the text; without the break the loop would find it forever.
    if (end == std::string::npos) break;
    s.erase(at, end - at + 1);
  }
  return s;
}

struct KeyCapability {
  const char* name;
  PcKey key;
  int modifiers;
};

// Rows whose name the terminal lacks are skipped when read. kcbt is back-tab, hence Tab with
// Shift.
constexpr KeyCapability kKeyCapabilities[] = {
    {"kf1", PcKey::kF1, 0},
    {"kf2", PcKey::kF2, 0},
    {"kf3", PcKey::kF3, 0},
    {"kf4", PcKey::kF4, 0},
    {"kf5", PcKey::kF5, 0},
    {"kf6", PcKey::kF6, 0},
    {"kf7", PcKey::kF7, 0},
    {"kf8", PcKey::kF8, 0},
    {"kf9", PcKey::kF9, 0},
    {"kf10", PcKey::kF10, 0},
    {"kf11", PcKey::kF11, 0},
    {"kf12", PcKey::kF12, 0},
    {"khome", PcKey::kHome, 0},
    {"kend", PcKey::kEnd, 0},
    {"kpp", PcKey::kPgUp, 0},
    {"knp", PcKey::kPgDn, 0},
    {"kich1", PcKey::kIns, 0},
    {"kdch1", PcKey::kDel, 0},
    {"kcuu1", PcKey::kUp, 0},
    {"kcud1", PcKey::kDown, 0},
    {"kcub1", PcKey::kLeft, 0},
    {"kcuf1", PcKey::kRight, 0},
    {"kcbt", PcKey::kTab, kModShift},
    {"kent", PcKey::kPadEnter, 0},
    {"kb2", PcKey::kPadCentre, 0},
    {"kpADD", PcKey::kPadPlus, 0},
    {"kpSUB", PcKey::kPadMinus, 0},
    {"kpMUL", PcKey::kPadStar, 0},
    {"kpDIV", PcKey::kPadSlash, 0},
    {"kLFT5", PcKey::kLeft, kModCtrl},
    {"kRIT5", PcKey::kRight, kModCtrl},
    {"kUP5", PcKey::kUp, kModCtrl},
    {"kDN5", PcKey::kDown, kModCtrl},
    {"kHOM5", PcKey::kHome, kModCtrl},
    {"kEND5", PcKey::kEnd, kModCtrl},
    {"kPRV5", PcKey::kPgUp, kModCtrl},
    {"kNXT5", PcKey::kPgDn, kModCtrl},
    {"kDC5", PcKey::kDel, kModCtrl},
};

}  // namespace

bool BehindMultiplexer(std::string_view terminalType, bool multiplexerVariables) {
  // rfind from position 0 is a prefix test: "screen-256color" matches, "xterm-screen" does not.
  return multiplexerVariables || terminalType.rfind("screen", 0) == 0 ||
         terminalType.rfind("tmux", 0) == 0;
}

std::optional<TerminalCaps> ReadTerminalCaps(const std::string& terminalType, int fd) {
  if (terminalType.empty()) return std::nullopt;
  TERMINAL* before = cur_term;
  int error = 0;
  // With an error pointer given, setupterm returns on failure instead of printing a message and
  // ending the program.
  if (setupterm(terminalType.c_str(), fd, &error) != OK) {
    set_curterm(before);
    return std::nullopt;
  }
  TERMINAL* mine = cur_term;
  std::optional<TerminalCaps> caps;
  // Without cup, caps stays nullopt, but control still reaches the release below.
  if (!Capability("cup").empty()) {
    caps.emplace();
    caps->colours = tigetnum("colors");
    caps->colourPairs = tigetnum("pairs");
    caps->clear = WithoutPadding(Capability("clear"));
    if (caps->clear.empty()) caps->clear = "\x1b[H\x1b[2J";
    for (const char* name : {"rmcup", "sgr0", "cnorm", "rmkx"}) {
      caps->reset += WithoutPadding(Capability(name));
    }
    // Absent numbers come back negative, which leaves the 24 by 80 defaults standing.
    if (tigetnum("lines") > 0) caps->defaultRows = tigetnum("lines");
    if (tigetnum("cols") > 0) caps->defaultColumns = tigetnum("cols");
    auto text = [](const char* name) { return WithoutPadding(Capability(name)); };
    caps->enterScreen = text("smcup");
    caps->leaveScreen = text("rmcup");
    caps->keypadOn = text("smkx");
    caps->keypadOff = text("rmkx");
    caps->cursorHidden = text("civis");
    caps->cursorShown = text("cnorm");
    caps->bellSound = text("bel");
    if (caps->bellSound.empty()) caps->bellSound = "\a";
    TerminalStrings& d = caps->drawing;
    d.cursorAddress = text("cup");
    d.columnAddress = text("hpa");
    d.rowAddress = text("vpa");
    d.cursorRight = text("cuf");
    d.carriageReturn = text("cr");
    d.plain = text("sgr0");
    d.bold = text("bold");
    d.underline = text("smul");
    d.reverse = text("rev");
    d.blink = text("blink");
    d.foreground = text("setaf");
    d.background = text("setab");
    // Replaced as a pair, since the two families number colours differently: red is 1 for setaf
    // but 4 for setf. pcColourNumbers records which numbering applies.
    if (d.foreground.empty() || d.background.empty()) {
      d.foreground = text("setf");
      d.background = text("setb");
      d.pcColourNumbers = true;
    }
    d.defaultColours = text("op");
    d.autoMarginsOff = text("rmam");
    d.autoMarginsOn = text("smam");
    d.eraseCharacters = text("ech");
    d.clearToLineEnd = text("el");
    d.scrollRegion = text("csr");
    d.scrollForward = text("ind");
    d.scrollReverse = text("ri");
    d.insertCharacter = text("ich1");
    if (d.insertCharacter.empty()) d.insertCharacter = WithoutPadding(FillIn("ich", 1));
    // acsc is a table of character pairs, not output, so no padding is removed from it.
    d.lineDrawing = {Capability("acsc"), text("smacs"), text("rmacs")};
    // Some terminals draw lines only once told which set is the alternate one.
    caps->enterScreen += text("enacs");
    // tigetflag gives -1 for a name that is no flag, so a plain truth test would take that for
    // yes.
    d.erasesInBackground = tigetflag("bce") > 0;
    d.autoMargins = tigetflag("am") > 0;
    d.wrapIsDeferred = tigetflag("xenl") > 0;
    d.movesInAttributes = tigetflag("msgr") > 0;
    for (const KeyCapability& k : kKeyCapabilities) {
      std::string bytes = Capability(k.name);
      if (!bytes.empty()) caps->keys.push_back({bytes, k.key, k.modifiers});
    }
  }
  // The earlier terminal is made current before this one is freed, so cur_term doesn't point at
  // freed memory. The caps hold copies and outlive the entry.
  set_curterm(before);
  del_curterm(mine);
  return caps;
}

}  // namespace tq
