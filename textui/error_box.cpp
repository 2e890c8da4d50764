// The modal error box: ErrorText in a framed, read-only editor window. With no
// terminal the message goes to standard error instead, so scripted runs still
// see why something failed.
#include <cstdio>

#include "textui/editor.h"
#include "textui/screen.h"
#include "textui/text.h"

namespace tq {
namespace {

constexpr std::string_view kErrorTitle = "Error!  Press F7 or ESC to resume";

}  // namespace

void Session::ShowErrorBox() {
  // The box lets the user put a file in place or take one away: whatever the
  // directories looked like before it is not trusted after it.
  if (!console_.HasTerminal()) {
    const std::string_view message = TextView(ErrorText);
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    LastKey = KeyRecord{key::kEsc, 0x01, 0};  // as if closed with Esc
    files_.ForgetListings();
    return;
  }
  EditWindow box;
  box.left = 10;
  box.right = 70;
  box.top = 5;
  box.bottom = 20;
  box.mode = kEditReadOnly;
  box.framed = 1;
  SetText(box.title, kErrorTitle);
  box.colours = errorColours_;
  EditText(*this, box, ErrorText);
  files_.ForgetListings();
}

}  // namespace tq
