// A WordPerfect 5.1 macro interpreter for the commands our macros use, on an
// 80 x 25 screen of its own, with keys from a script or a keyboard and a
// record of every keystroke that WordPerfect would have typed into the
// document. It serves the tests of the product macros against the generated
// menus, and the menu preview command.
//
// Commands run: {ASSIGN} {BELL} {BREAK} {CALL} {CANCEL OFF} {CANCEL ON}
// {CHAIN} {CHAR} {;} {DISPLAY OFF} {DISPLAY ON} {ELSE} {END IF} {END WHILE}
// {GO} {IF} {IF EXISTS} {LABEL} {MENU OFF} {MENU ON} {NEST} {ON CANCEL}
// {ON ERROR} {ON NOT FOUND} {PROMPT} {QUIT} {RESTART} {RETURN}
// {RETURN CANCEL} {RETURN ERROR} {RETURN NOT FOUND} {SPEED} {STEP ON}
// {STEP OFF} {TEXT} {WAIT} {WHILE} {VARIABLE}, and inside arguments
// {VARIABLE} {LEN} {MID} {KTON} {NTOK} {~} and {VAR n}. Any other command ends
// the run with an error that names it.
//
// Each argument is read as the kind that WordPerfect's own command list gives
// it: {LEN}var~, {MID}var~offset~count~, {IF EXISTS}var~, {VARIABLE}var~ and
// {ASSIGN}var~ take a variable's name (the argument expanded first, so
// {LEN}{VAR 9}~ is the length of the variable whose name var 9 holds);
// {KTON}key~ the first word of its argument; {NTOK}number~ a number;
// {ON CANCEL}action~, {ON ERROR}action~ and {ON NOT FOUND}action~ an action
// (condition_action.h), run as macro words when the condition arises. Where a
// macro gives a command something that syntax has no reading for (a condition
// that is no number, an offset that is no number, text as an action), the run
// ends with an error rather than a guess.
//
// Semantics taken from the working notes where WordPerfect's own behaviour is
// not certain (listed in the README):
//   - {CHAIN} runs its macro when the outermost macro ends; the last one wins;
//     {QUIT} ends everything, chains included;
//   - {NEST} runs a macro as a subroutine; {RETURN} ends the innermost {CALL},
//     or else the innermost macro; {RESTART} drops every return point, so
//     that the current macro is the last;
//   - {BREAK} leaves the innermost {IF} or {WHILE} block;
//   - macros and subroutines go 30 levels deep, the main macro counted;
//   - {ASSIGN} stores a number when its text holds an operator and evaluates
//     to one, the text otherwise (expression.h);
//   - {MID} counts its offset from 0;
//   - variable and label names are compared without regard to case;
//   - a condition (Cancel pressed, a macro not found, a {RETURN CANCEL} ...)
//     runs the action that the innermost macro with one for it set, ending
//     the macros nested inside that one; without any, Cancel ends the run
//     (kCancelled) and the others end it with an error.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console.h"
#include "wpmacro/condition_action.h"
#include "wpmacro/macro_loader.h"
#include "wpoutput/macro_keys.h"

namespace tq::wpm {

using Words = std::vector<uint16_t>;

// The keys the user presses while macros run: one word each, as a macro
// writes them (a character, or a key word such as {Enter}, macro::key::kEnter).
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
  kCancelled,  // Cancel with no {ON CANCEL} action to run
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
  enum Condition { kCancelCondition, kErrorCondition, kNotFoundCondition, kConditions };

  // One running macro.
  struct Frame {
    std::shared_ptr<const Program> program;
    size_t pc = 0;
    std::string name;
    std::vector<size_t> calls;  // where each open {CALL} goes back to
    std::array<std::optional<ConditionAction>, kConditions> actions;
  };
  // Words being read: a macro's body, or a stored action.
  struct Cursor {
    const Words& words;
    size_t& pc;
    const std::string& where;  // the macro, for messages
  };
  class Stop;
  struct Raised;

  void Execute(Frame& frame, uint16_t word);
  bool RunsFlow(Frame& frame, uint16_t word, Cursor at);
  Words Argument(Frame& frame);
  Words Argument(Cursor at);
  void ExpandCommand(Cursor at, uint16_t word, Words& out);
  int64_t NumberArgument(Cursor at, const char* command);
  bool ConditionArgument(Frame& frame, uint16_t command);
  void SetAction(Frame& frame, Condition condition);
  void Raise(Condition condition, std::string message);
  void EnterLevel() const;
  void Return();
  void Nest(const std::string& name);
  void Type(const Words& words);
  uint16_t ReadKey();
  Words ReadText(const Words& prompt);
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
  bool cancelKeyWorks_ = true;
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
