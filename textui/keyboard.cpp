// Key reading: the one place where the reported character and scan code become
// the key code the programs act on.
#include "platform/console/console.h"
#include "textui/screen.h"

namespace tq {

KeyRecord FormKeyCode(KeyRecord reported, bool enhancedKeyboard) {
  if (reported.code == 0 || (reported.code == 0xE0 && enhancedKeyboard)) {
    reported.code = static_cast<uint16_t>(0x100 + reported.scan);
  }
  return reported;
}

KeyRecord Session::ReadKey() {
  return FormKeyCode(console_.ReadKey(), enhancedKeyboard_);
}

bool IsKeypadPlusMinus(const KeyRecord& key) {
  return (key.scan == key::kScanKeypadMinus || key.scan == key::kScanKeypadPlus) &&
         (key.shift & kShiftNumLock) == 0;
}

}  // namespace tq
