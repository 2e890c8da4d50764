// A WordPerfect 5.1 macro interpreter for the commands our macros use, on an
// 80 x 25 screen of its own, with keys from a script or a keyboard and a
// record of every keystroke that WordPerfect would have typed into the
// document. It serves the tests of the product macros against the generated
// menus, and the menu preview command.
//
// Commands run: {ASSIGN} {BELL} {CHAIN} {CHAR} {;} {DISPLAY OFF} {DISPLAY ON}
// {ELSE} {END IF} {END WHILE} {GO} {IF} {LABEL} {NEST} {ON CANCEL} {PROMPT}
// {QUIT} {RETURN} {SPEED} {TEXT} {WAIT} {WHILE} {VARIABLE} {STEP ON}
// {STEP OFF}, and inside arguments {VARIABLE} {LEN} {MID} {KTON} {NTOK} {~}
// and {VAR n}. Any other command ends the run with an error that names it.
//
// Semantics taken from the working notes where WordPerfect's own behaviour is
// not certain (listed in the README):
//   - {CHAIN} runs its macro when the outermost macro ends; the last one wins;
//     {QUIT} ends everything, chains included;
//   - {NEST} runs a macro as a subroutine; {RETURN} ends the innermost macro;
//   - {ASSIGN} stores a number when its text holds an operator and evaluates
//     to one, the text otherwise (expression.h);
//   - {MID} counts its offset from 0;
//   - {KTON} of a text is the word of its first character;
//   - variable and label names are compared without regard to case;
//   - Cancel goes to the {ON CANCEL} label of the innermost macro that set
//     one, ending the macros nested inside it; without one the run ends.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "wpmacro/macro_loader.h"

namespace tq::wpm {

using Words = std::vector<uint16_t>;

inline constexpr uint16_t kEnterKey = 0x800A;
inline constexpr uint16_t kCancelKey = 0x8020;
inline constexpr uint16_t kBackspaceKey = 0x8050;

// The keys the user presses while macros run: one word each, as a macro
// writes them (a character, or a key word such as {Enter} 800Ah).
class KeySource {
 public:
  virtual ~KeySource() = default;
  // nullopt when no key will come: the run ends at once (a test that runs out
  // of keys fails rather than waits).
  virtual std::optional<uint16_t> NextKey(const ScreenMemory& screen) = 0;
};

class ScriptedKeys : public KeySource {
 public:
  explicit ScriptedKeys(Words keys) : keys_(std::move(keys)) {}
  // Characters of the text, one word each, then {Enter} when `enter`.
  static Words Typed(std::string_view text, bool enter = true);
  std::optional<uint16_t> NextKey(const ScreenMemory& screen) override;
  size_t Left() const { return keys_.size() - next_; }
  // The screen as it stood at each key read.
  const std::vector<ScreenMemory>& Screens() const { return screens_; }

 private:
  Words keys_;
  size_t next_ = 0;
  std::vector<ScreenMemory> screens_;
};

enum class Outcome {
  kEnded,      // the last macro ended
  kQuit,       // {QUIT}
  kCancelled,  // Cancel with no {ON CANCEL} to go to
  kOutOfKeys,  // a key was wanted and none came
  kError,      // a macro that cannot run: see `error`
};

struct RunResult {
  Outcome outcome = Outcome::kEnded;
  std::string error;
  // Every macro started, in order, by the name it was asked for.
  std::vector<std::string> macros;
};

class Interpreter {
 public:
  Interpreter(MacroLoader& loader, KeySource& keys);

  RunResult Run(std::string_view macroName);

  const ScreenMemory& Screen() const { return screen_; }
  // What WordPerfect would have typed into the document.
  const Words& Typed() const { return typed_; }
  // A variable's value as CP437 text (WordPerfect characters as their CP437
  // form), or nullopt when it was never assigned. "5" is {VAR 5}.
  std::optional<std::string> Variable(std::string_view name) const;
  void SetVariable(std::string_view name, std::string_view cp437Text);

  // A bound on the words run, so that a macro that loops for ever ends.
  void SetStepLimit(uint64_t steps) { stepLimit_ = steps; }

 private:
  // One running macro.
  struct Frame {
    std::shared_ptr<const Program> program;
    size_t pc = 0;
    std::string name;
    std::optional<Words> cancelLabel;  // set by {ON CANCEL}
  };
  class Stop;

  void Execute(Frame& frame, uint16_t word);
  Words Argument(Frame& frame);
  void ExpandCommand(Frame& frame, uint16_t word, Words& out);
  void Nest(const std::string& name);
  void Type(const Words& words);
  uint16_t ReadKey();
  Words ReadText(const Words& prompt);
  void Cancel();
  void GoTo(Frame& frame, const Words& label);
  const Words& ValueOf(const Words& name) const;

  MacroLoader& loader_;
  KeySource& keys_;
  ScreenMemory screen_;
  Words typed_;
  std::map<std::string, Words> variables_;
  std::vector<Frame> frames_;
  std::optional<std::string> chain_;
  RunResult result_;
  uint64_t steps_ = 0;
  uint64_t stepLimit_ = 200'000'000;
};

// The file a typed merge starts: {Merge/Sort}, "m" or "1", the name up to
// {Enter}. nullopt when the keystrokes hold no merge.
std::optional<std::string> MergedFile(const Words& typed);

// Words to CP437 text: characters as themselves, WordPerfect characters as
// their CP437 form ('?' when it has none); other words are left out.
std::string TextOf(const Words& words);

}  // namespace tq::wpm
