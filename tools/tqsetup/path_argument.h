// A DOS path as given on tqsetup's command line: text in the terminal's
// charset, which Tquill.CFG must hold as the CP437 bytes that DOS and
// WordPerfect read ('Ö' as 99h, not as the two bytes of its UTF-8 form).
#pragma once

#include <string>
#include <string_view>

namespace tq::setup {

struct PathArgument {
  std::string cp437;  // the path's CP437 bytes, when `error` is empty
  std::string error;  // the refusal, naming the path and the character
};

// `charset` is the locale's (nl_langinfo(CODESET)); under the C locale, whose
// charset is ASCII, bytes past ASCII are taken as UTF-8, which is what a
// terminal sends them in today.
PathArgument PathArgumentToCp437(std::string_view text, std::string_view charset);

}  // namespace tq::setup
