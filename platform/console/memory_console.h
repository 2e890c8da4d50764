// A console in memory for tests: keys come from a script, the screen is read
// back as text and attributes, console output is collected. A test that runs
// out of scripted keys fails at once instead of blocking.
#pragma once

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/console/console.h"

namespace tq {

struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("the key script ran out") {}
};

class MemoryConsole final : public Console {
 public:
  explicit MemoryConsole(std::vector<KeyRecord> keys = {}, bool colour = true,
                         bool enhancedKeyboard = true);

  // Keys with a character code get scan 0; keys of 0x100 and above get their
  // scan code from the low byte.
  static KeyRecord Key(uint16_t code, uint8_t shift = kShiftNumLock);
  static std::vector<KeyRecord> Keys(std::initializer_list<uint16_t> codes);
  static std::vector<KeyRecord> Typed(std::string_view text);

  void AddKeys(const std::vector<KeyRecord>& keys);
  // Called before every key read with the screen as it stands; lets a test look
  // at a modal screen (an error box) while it is up.
  void OnKeyRead(std::function<void(const MemoryConsole&)> hook) { hook_ = std::move(hook); }

  bool HasTerminal() const override { return hasTerminal_; }
  bool IsColourDisplay() const override { return colour_; }
  bool IsEnhancedKeyboard() const override { return enhanced_; }
  ScreenMemory& Screen() override { return screen_; }
  const ScreenMemory& Screen() const { return screen_; }
  void EnterFullScreen() override { fullScreen_ = true; }
  void LeaveFullScreen() override { fullScreen_ = false; }
  bool InFullScreen() const override { return fullScreen_; }
  void Present() override { ++presents_; }
  void ClearTerminal() override { ++terminalClears_; }
  KeyRecord ReadKey() override;
  void ConsoleWrite(std::string_view bytes) override { output_.append(bytes); }
  bool StandardOutputIsTerminal() const override { return hasTerminal_ && stdoutIsTerminal_; }
  void ReleaseTerminal() override { ++releases_; }
  void ReclaimTerminal() override { ++reclaims_; }

  void SetHasTerminal(bool has) { hasTerminal_ = has; }
  // Standard output sent to a file while the screen is on the terminal.
  void SetStandardOutputIsTerminal(bool is) { stdoutIsTerminal_ = is; }

  // Row `row` as its 80 characters.
  std::string RowText(int row) const;
  std::string RowAttributes(int row) const;  // one byte per cell
  const std::string& Output() const { return output_; }
  size_t KeysLeft() const { return keys_.size(); }
  int Presents() const { return presents_; }
  int TerminalClears() const { return terminalClears_; }
  int Releases() const { return releases_; }
  int Reclaims() const { return reclaims_; }

 private:
  std::deque<KeyRecord> keys_;
  std::function<void(const MemoryConsole&)> hook_;
  ScreenMemory screen_;
  std::string output_;
  bool colour_;
  bool enhanced_;
  bool hasTerminal_ = true;
  bool stdoutIsTerminal_ = true;
  bool fullScreen_ = false;
  int presents_ = 0;
  int terminalClears_ = 0;
  int releases_ = 0;
  int reclaims_ = 0;
};

}  // namespace tq
