#include "platform/console/terminal_charset.h"

#include <iconv.h>
#include <langinfo.h>

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/cp437.h"

namespace tq {

namespace {

// One conversion, opened once for a table's worth of characters.
class Converter {
 public:
  Converter(const std::string& to, const std::string& from)
      : cd_(iconv_open(to.c_str(), from.c_str())) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // The whole of `in` converted, or nullopt.
  std::optional<std::string> operator()(std::string_view in) {
    if (!ok()) return std::nullopt;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char buffer[32];
    char* from = const_cast<char*>(in.data());
    size_t fromLeft = in.size();
    char* to = buffer;
    size_t toLeft = sizeof buffer;
    if (iconv(cd_, &from, &fromLeft, &to, &toLeft) == static_cast<size_t>(-1) || fromLeft != 0)
      return std::nullopt;
    if (iconv(cd_, nullptr, nullptr, &to, &toLeft) == static_cast<size_t>(-1)) return std::nullopt;
    return std::string(buffer, static_cast<size_t>(to - buffer));
  }

 private:
  iconv_t cd_;
};

// A byte an 8-bit terminal may act on: C0, DEL, and C1, which a terminal of a
// single-byte charset can take for CSI (9Bh) or DCS (90h).
bool IsControlByte(unsigned char b) {
  return b < 0x20 || (b >= 0x7F && b < 0xA0);
}

// One cell's worth of the charset: one byte that is no control.
bool IsOneCell(const std::optional<std::string>& s) {
  return s && s->size() == 1 && !IsControlByte(static_cast<unsigned char>((*s)[0]));
}

// The VT100 line-drawing character that comes closest to a CP437 code; 0 for
// none. Double and mixed lines become single ones of the same shape.
char LineDrawingOf(uint8_t code) {
  switch (code) {
    case 0xC4:
    case 0xCD:
      return 'q';
    case 0xB3:
    case 0xBA:
      return 'x';
    case 0xDA:
    case 0xC9:
    case 0xD5:
    case 0xD6:
      return 'l';
    case 0xBF:
    case 0xBB:
    case 0xB7:
    case 0xB8:
      return 'k';
    case 0xC0:
    case 0xC8:
    case 0xD3:
    case 0xD4:
      return 'm';
    case 0xD9:
    case 0xBC:
    case 0xBD:
    case 0xBE:
      return 'j';
    case 0xC3:
    case 0xC6:
    case 0xC7:
    case 0xCC:
      return 't';
    case 0xB4:
    case 0xB5:
    case 0xB6:
    case 0xB9:
      return 'u';
    case 0xC1:
    case 0xCA:
    case 0xCF:
    case 0xD0:
      return 'v';
    case 0xC2:
    case 0xCB:
    case 0xD1:
    case 0xD2:
      return 'w';
    case 0xC5:
    case 0xCE:
    case 0xD7:
    case 0xD8:
      return 'n';
    case 0xB0:
    case 0xB1:
    case 0xB2:
      return 'a';  // the checkerboard
    case 0xDB:
      return '0';  // the solid block
    case 0xF8:
      return 'f';
    case 0xF1:
      return 'g';
    case 0xF3:
      return 'y';
    case 0xF2:
      return 'z';
    case 0xE3:
      return '{';
    case 0x9C:
      return '}';
    case 0xF9:
    case 0xFA:
      return '~';
    default:
      return 0;
  }
}

// The plain ASCII form of a line or block character; 0 for none.
char AsciiStandIn(uint8_t code) {
  switch (LineDrawingOf(code)) {
    case 'q':
      return code == 0xCD ? '=' : '-';
    case 'x':
      return '|';
    case 'l':
    case 'k':
    case 'm':
    case 'j':
    case 't':
    case 'u':
    case 'v':
    case 'w':
    case 'n':
      return '+';
    case 'a':
    case '0':
      return '#';
    default:
      break;
  }
  return code >= 0xDC && code <= 0xDF ? '#' : 0;
}

std::string Utf8Of(char32_t cp) {
  std::string s;
  AppendUtf8(s, cp);
  return s;
}

std::array<std::string, 256> Utf8Glyphs() {
  std::array<std::string, 256> glyphs;
  for (int code = 0; code < 256; ++code) {
    char32_t cp = Cp437ToUnicode(static_cast<uint8_t>(code));
    if (cp == 0) cp = U' ';
    if (wcwidth(static_cast<wchar_t>(cp)) != 1) cp = U'?';
    AppendUtf8(glyphs[static_cast<size_t>(code)], cp);
  }
  return glyphs;
}

// What the terminal sends for VT100 line-drawing character `c`, when it
// draws it in one cell.
std::optional<char> TerminalLineCharacter(const LineDrawing& lines, char c) {
  if (lines.on.empty() || lines.off.empty()) return std::nullopt;
  for (size_t i = 0; i + 1 < lines.map.size(); i += 2) {
    if (lines.map[i] != c) continue;
    const unsigned char sent = static_cast<unsigned char>(lines.map[i + 1]);
    if (IsControlByte(sent)) return std::nullopt;
    return static_cast<char>(sent);
  }
  return std::nullopt;
}

}  // namespace

bool IsUtf8Charset(std::string_view charset) {
  auto lower = [](std::string_view s) {
    std::string out;
    for (char c : s) {
      if (c != '-' && c != '_')
        out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return out;
  };
  return lower(charset) == "utf8";
}

std::string LocaleCharset() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  if (current && std::strcmp(current, "C") == 0 && !std::setlocale(LC_CTYPE, "")) {
    // A locale the environment names but the system lacks: what it says of
    // the terminal's charset still holds.
    const char* named = nullptr;
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* value = std::getenv(name);
      if (value && *value) {
        named = value;
        break;
      }
    }
    const std::string_view n = named ? named : "";
    const size_t dot = n.find('.');
    if (dot != std::string_view::npos) {
      const std::string_view codeset = n.substr(dot + 1, n.find('@') - dot - 1);
      if (IsUtf8Charset(codeset)) {
        std::setlocale(LC_CTYPE, "C.UTF-8");
        return "UTF-8";
      }
      if (Converter(std::string(codeset), "UTF-8").ok()) return std::string(codeset);
    }
  }
  const char* codeset = nl_langinfo(CODESET);
  const std::string charset = codeset && *codeset ? codeset : "ANSI_X3.4-1968";
  // Only a UTF-8 LC_CTYPE stays (the glyphs' widths are asked of it). Under
  // any other the character classes would take CP437 bytes for letters of
  // that charset; the charset itself is used by its name.
  if (!IsUtf8Charset(charset)) std::setlocale(LC_CTYPE, "C");
  return charset;
}

std::array<std::string, 256> Cp437Glyphs(const std::string& charset, const LineDrawing& lines) {
  if (IsUtf8Charset(charset)) return Utf8Glyphs();
  std::array<std::string, 256> glyphs;
  Converter exact(charset, "UTF-8");
  Converter near(charset + "//TRANSLIT", "UTF-8");
  for (int code = 0; code < 256; ++code) {
    const uint8_t byte = static_cast<uint8_t>(code);
    std::string& glyph = glyphs[byte];
    const char32_t cp = Cp437ToUnicode(byte);
    if (cp == 0) {
      glyph = " ";
      continue;
    }
    const std::string utf8 = Utf8Of(cp);
    if (auto s = exact(utf8); IsOneCell(s)) {
      glyph = *s;
    } else if (const char line = LineDrawingOf(byte); line && TerminalLineCharacter(lines, line)) {
      glyph = lines.on + *TerminalLineCharacter(lines, line) + lines.off;
    } else if (const char ascii = AsciiStandIn(byte)) {
      glyph = std::string(1, ascii);
    } else if (auto t = near(utf8); IsOneCell(t) && *t != "?") {
      glyph = *t;
    } else {
      glyph = "?";
    }
  }
  return glyphs;
}

std::optional<std::array<char32_t, 128>> HighHalfOf(const std::string& charset) {
  if (IsUtf8Charset(charset)) return std::nullopt;
  Converter decode("UTF-32LE", charset);
  if (!decode.ok()) return std::nullopt;
  std::array<char32_t, 128> table{};
  for (int b = 0x80; b <= 0xFF; ++b) {
    const char byte = static_cast<char>(b);
    const auto s = decode(std::string_view(&byte, 1));
    char32_t cp = U'\uFFFD';  // no character on its own: refused when typed
    if (s && s->size() == 4) {
      cp = static_cast<char32_t>(
          static_cast<unsigned char>((*s)[0]) | static_cast<unsigned char>((*s)[1]) << 8 |
          static_cast<unsigned char>((*s)[2]) << 16 | static_cast<unsigned char>((*s)[3]) << 24);
    }
    table[static_cast<size_t>(b - 0x80)] = cp;
  }
  return table;
}

std::string Cp437TextForTerminal(std::string_view bytes, const std::string& charset) {
  if (IsUtf8Charset(charset)) return Cp437TextToUtf8(bytes);
  const std::array<std::string, 256> glyphs = Cp437Glyphs(charset, {});
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) {
    if (IsTeletypeControl(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      out += glyphs[c];
    }
  }
  return out;
}

}  // namespace tq
