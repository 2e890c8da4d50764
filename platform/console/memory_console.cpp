/*
 * Serves scripted keys from a queue in order and copies screen rows out as raw bytes; the list and
 * text forms of a script both build their records through Key.
 */
#include "platform/console/memory_console.h"

namespace tq {

MemoryConsole::MemoryConsole(std::vector<KeyRecord> keys, bool colour, bool enhancedKeyboard)
    : keys_(keys.begin(), keys.end()), colour_(colour), enhanced_(enhancedKeyboard) {}

KeyRecord MemoryConsole::Key(uint16_t code, uint8_t shift) {
  KeyRecord k;
  k.code = code;
  // The code itself stays whole: 0x13B gets scan 0x3B, 0x41 gets 0.
  k.scan = code >= 0x100 ? static_cast<uint8_t>(code & 0xFF) : 0;
  k.shift = shift;
  return k;
}

std::vector<KeyRecord> MemoryConsole::Keys(std::initializer_list<uint16_t> codes) {
  std::vector<KeyRecord> out;
  for (uint16_t c : codes) out.push_back(Key(c));
  return out;
}

std::vector<KeyRecord> MemoryConsole::Typed(std::string_view text) {
  std::vector<KeyRecord> out;
  // Unsigned, since a sign-extended byte 0xE9 would become 0xFFE9 and get a scan code.
  for (unsigned char c : text) out.push_back(Key(c));
  return out;
}

void MemoryConsole::AddKeys(const std::vector<KeyRecord>& keys) {
  keys_.insert(keys_.end(), keys.begin(), keys.end());
}

KeyRecord MemoryConsole::ReadKey() {
  // Before the empty check, so the hook also runs on the read that throws, and keys it adds still
  // count.
  if (hook_) hook_(*this);
  if (keys_.empty()) throw ScriptExhausted();
  KeyRecord k = keys_.front();
  keys_.pop_front();
  return k;
}

std::string MemoryConsole::RowText(int row) const {
  std::string s;
  // A zero cell stays in as a NUL byte, keeping string index equal to column.
  for (int c = 0; c < kScreenColumns; ++c)
    s.push_back(static_cast<char>(screen_.At(c, row).character));
  return s;
}

std::string MemoryConsole::RowAttributes(int row) const {
  std::string s;
  for (int c = 0; c < kScreenColumns; ++c)
    s.push_back(static_cast<char>(screen_.At(c, row).attribute));
  return s;
}

}  // namespace tq
