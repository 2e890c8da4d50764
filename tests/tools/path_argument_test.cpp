/*
 * Runs PathArgumentToCp437 over a table of typed paths and terminal charsets, checking that each
 * gives either CP437 bytes with no error, or no bytes and an error.
 */
#include "tools/tqsetup/path_argument.h"

#include <gtest/gtest.h>

#include <string>

namespace tq::setup {
namespace {

TEST(PathArgumentTest, TypedTextBecomesCp437OrIsRefused) {
  struct Case {
    const char* name;
    std::string text;
    const char* charset;
    std::string cp437;  // empty: refused
    std::string error;  // a part of the refusal
  };
  // Byte D6 is Ö in ISO-8859-1 and becomes 99 in CP437; under UTF-8 the same byte, followed by R,
  // is a broken sequence and is refused.
  const Case cases[] = {
      {"ascii", "C:\\FORMS\\", "UTF-8", "C:\\FORMS\\", ""},
      {"utf-8 letter", "C:\\F\xC3\x96RMS\\", "UTF-8", "C:\\F\x99RMS\\", ""},
      {"utf-8 under the C locale", "C:\\F\xC3\x96RMS\\", "ANSI_X3.4-1968", "C:\\F\x99RMS\\", ""},
      {"latin-1 terminal", "C:\\F\xD6RMS\\", "ISO-8859-1", "C:\\F\x99RMS\\", ""},
      {"no CP437 form", "C:\\F\xE2\x80\xA6\\", "UTF-8", "",
       "holds '\xE2\x80\xA6' (U+2026), which the office's DOS code page (437) has no character"},
      {"euro sign", "C:\\\xE2\x82\xAC\\", "UTF-8", "", "(U+20AC)"},
      {"not utf-8", "C:\\F\xD6RMS\\", "UTF-8", "", "is not text of the terminal's charset"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PathArgument path = PathArgumentToCp437(c.text, c.charset);
    EXPECT_EQ(path.cp437, c.cp437);
    if (c.error.empty()) {
      EXPECT_EQ(path.error, "");
    } else {
      // Only a fragment is looked for, so the wording around it may change without failing the
      // case.
      EXPECT_NE(path.error.find(c.error), std::string::npos) << path.error;
    }
  }
}

}  // namespace
}  // namespace tq::setup
