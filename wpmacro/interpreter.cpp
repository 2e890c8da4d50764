/*
 * Plays macros on a stack of frames, one per running macro, each with its own position, open calls
 * and condition actions. Run fetches a word at a time for Execute, which types plain words, leaves
 * jumps and returns to RunsFlow, and reads arguments through Argument, which expands nested
 * commands as it goes. Two exceptions steer the rest: Raised looks down the stack for an action,
 * Stop ends the run with its outcome. Variables, screen and typed keys belong to the interpreter,
 * so nested and chained macros share them and they outlast a run.
 */
#include "wpmacro/interpreter.h"

#include <cctype>

#include "wpmacro/expression.h"
#include "wpmacro/prompt_display.h"
#include "wpoutput/macro_words.h"
#include "wpoutput/wp_charset.h"

namespace tq::wpm {

namespace {

// How deep macros and subroutines go together in WordPerfect, the main macro
// counted.
constexpr size_t kLevelLimit = 30;

namespace cmd = macro::cmd;
using macro::IsCommand, macro::IsLayout, macro::IsVar, macro::NameOfWord;

// The name of the variable a {VAR n} word stands for: "5" for {VAR 5}.
Words VarNameOf(uint16_t w) {
  return Words{static_cast<uint16_t>(macro::VarName(w))};
}

Words NumberWords(int64_t n) {
  Words out;
  for (char c : std::to_string(n)) out.push_back(static_cast<uint8_t>(c));
  return out;
}

Words WordsOfText(std::string_view cp437) {
  Words out;
  for (const char ch : cp437) {
    const std::optional<WpCharacter> c = WpCharacterOf(static_cast<uint8_t>(ch));
    out.push_back(!c ? uint16_t{'?'} : static_cast<uint16_t>(c->set << 8 | c->index));
  }
  return out;
}

std::string AtWord(const std::string& where, size_t at) {
  return " in " + where + " at word " + std::to_string(at);
}

}  // namespace

// Ends the whole run from any depth. Run's inner handler catches just Raised, so a Stop passes
// every stored action by.
class Interpreter::Stop {
 public:
  Stop(Outcome outcome, std::string error = {}) : outcome(outcome), error(std::move(error)) {}
  Outcome outcome;
  std::string error;
};

// A condition that an action of {ON CANCEL}, {ON ERROR} or {ON NOT FOUND}
// may take up, thrown to the run's loop so that no frame is in use when the
// macros nested inside the one with the action end.
struct Interpreter::Raised {
  Condition condition;
  std::string message;
};

Words ScriptedKeys::Typed(std::string_view text, bool enter) {
  Words out = WordsOfText(text);
  if (enter) out.push_back(macro::key::kEnter);
  return out;
}

std::optional<uint16_t> ScriptedKeys::NextKey(const ScreenMemory& screen) {
  // Recorded before the check for a key left, so a read that finds none still leaves its screen.
  screens_.push_back(screen);
  if (next_ >= keys_.size()) return std::nullopt;
  return keys_[next_++];
}

Interpreter::Interpreter(MacroLoader& loader, KeySource& keys) : loader_(loader), keys_(keys) {}

RunResult Interpreter::Run(std::string_view macroName) {
  // A run that stopped may leave frames and a chain behind, so these are cleared; variables are
  // kept, which lets SetVariable prepare them beforehand.
  result_ = RunResult{};
  frames_.clear();
  chain_.reset();
  cancelKeyWorks_ = true;
  try {
    std::optional<std::string> next = std::string(macroName);
    for (;;) {
      std::optional<Raised> raised;
      try {
        if (next) {
          const std::string name = *next;
          // Emptied before Nest, which may throw: a name left here would be loaded again on the
          // next round.
          next.reset();
          Nest(name);
        } else if (frames_.empty()) {
          if (!chain_) break;
          next = std::move(chain_);
          // A moved-from optional still holds a value; without the reset the chain would start
          // again.
          chain_.reset();
        } else {
          Frame& frame = frames_.back();
          const Words& words = frame.program->words;
          if (frame.pc >= words.size() || words[frame.pc] == macro::kEndWord) {
            frames_.pop_back();
            continue;
          }
          if (++steps_ > stepLimit_) throw Stop(Outcome::kError, "the macros run without end");
          Execute(frame, words[frame.pc++]);
        }
      } catch (const Raised& r) {
        raised = r;
      }
      // An action may itself raise a condition, as {RETURN CANCEL} does. Such commands end a call
      // or a macro before they throw, so each round leaves a smaller stack and the loop ends.
      while (raised) {
        const Raised r = std::move(*raised);
        raised.reset();
        try {
          Raise(r.condition, r.message);
        } catch (const Raised& again) {
          raised = again;
        }
      }
    }
    result_.outcome = Outcome::kEnded;
  } catch (const Stop& stop) {
    result_.outcome = stop.outcome;
    result_.error = stop.error;
  }
  return result_;
}

void Interpreter::Execute(Frame& frame, uint16_t w) {
  if (IsLayout(w)) return;
  if (IsVar(w)) {
    Type(ValueOf(VarNameOf(w)));
    return;
  }
  if (!IsCommand(w)) {
    Type(Words{w});
    return;
  }
  // Kept because reading arguments moves frame.pc, while the jump table and the messages go by the
  // command's own position.
  const size_t at = frame.pc - 1;
  const Words& words = frame.program->words;
  if (RunsFlow(frame, w, Cursor{words, frame.pc, frame.name})) return;
  switch (w) {
    case cmd::kAssign: {
      // The name has to be read before the value, as both move pc. The text "3+1" is stored as the
      // one word '4'; a value that gives no number keeps its words, key words included.
      const Words name = Argument(frame);
      const Words value = Argument(frame);
      const std::optional<int64_t> n = AssignedNumber(TextOf(value));
      variables_[NameKey(name)] = n ? NumberWords(*n) : value;
      return;
    }
    case cmd::kCancelOff:
    case cmd::kCancelOn:
      cancelKeyWorks_ = w == cmd::kCancelOn;
      return;
    case cmd::kBell:
    case cmd::kDisplayOff:
    case cmd::kDisplayOn:
    case cmd::kStepOn:
    case cmd::kStepOff:
    case cmd::kMenuOff:
    case cmd::kMenuOn:
    case cmd::kEndIf:
      return;
    case cmd::kChain:
      chain_ = TextOf(Argument(frame));
      return;
    case cmd::kChar: {
      const Words name = Argument(frame);
      ShowMessage(screen_, Argument(frame));
      const uint16_t pressed = ReadKey();
      // Raised before the variable is set, so it keeps its old value. After {CANCEL OFF} the
      // Cancel key is stored like any other.
      if (pressed == macro::key::kCancel && cancelKeyWorks_) throw Raised{kCancelCondition, {}};
      variables_[NameKey(name)] = Words{pressed};
      return;
    }
    case cmd::kComment:
    case cmd::kLabel:
      // Skipped rather than read by Argument, so commands inside a comment are not expanded.
      frame.pc = SkipArgument(words, frame.pc);
      return;
    case cmd::kElse:
    case cmd::kEndWhile:
      frame.pc = frame.program->jump[at];
      return;
    case cmd::kIf:
    case cmd::kIfExists:
    case cmd::kWhile:
      if (!ConditionArgument(frame, w)) frame.pc = frame.program->jump[at];
      return;
    case cmd::kNest:
      Nest(TextOf(Argument(frame)));  // last: the frame moves with the stack
      return;
    case cmd::kOnCancel:
      SetAction(frame, kCancelCondition);
      return;
    case cmd::kOnError:
      SetAction(frame, kErrorCondition);
      return;
    case cmd::kOnNotFound:
      SetAction(frame, kNotFoundCondition);
      return;
    case cmd::kPrompt:
      ShowMessage(screen_, Argument(frame));
      return;
    case cmd::kSpeed:
    case cmd::kWait:
      NumberArgument(Cursor{words, frame.pc, frame.name}, w == cmd::kSpeed ? "{SPEED}" : "{WAIT}");
      return;
    case cmd::kText: {
      const Words name = Argument(frame);
      const Words prompt = Argument(frame);
      variables_[NameKey(name)] = ReadText(prompt);
      return;
    }
    case cmd::kVariable:
    case cmd::kLen:
    case cmd::kMid:
    case cmd::kKton:
    case cmd::kNtok:
    case cmd::kTilde: {
      // Outside an argument what they expand to is played as keys.
      Words out;
      ExpandCommand(Cursor{words, frame.pc, frame.name}, w, out);
      Type(out);
      return;
    }
    default:
      throw Stop(Outcome::kError, "{" + NameOfWord(w) + "}" + AtWord(frame.name, at) +
                                      " is not run by this interpreter");
  }
}

// The commands that change where the macros go, run alike from a macro's
// body and from a stored action. `at` reads their argument. The frame may be
// gone afterwards.
bool Interpreter::RunsFlow(Frame& frame, uint16_t w, Cursor at) {
  switch (w) {
    case cmd::kGo:
      GoTo(frame, Argument(at));
      return true;
    case cmd::kCall: {
      // The label is read first. From a macro's body that moves frame.pc past it, so the call
      // returns behind the argument; from a stored action frame.pc is untouched, and the call
      // returns to where the macro stood when the action ran.
      const Words label = Argument(at);
      EnterLevel();
      frame.calls.push_back(frame.pc);
      GoTo(frame, label);
      return true;
    }
    case cmd::kReturn:
      Return();
      return true;
    case cmd::kReturnCancel:
      Return();
      throw Raised{kCancelCondition, {}};
    case cmd::kReturnError:
    case cmd::kReturnNotFound: {
      const bool error = w == cmd::kReturnError;
      // Built before Return, which may destroy the frame and its name.
      std::string message = "{" + NameOfWord(w) + "} from " + frame.name + " found no " +
                            (error ? "{ON ERROR}" : "{ON NOT FOUND}") + " action";
      Return();
      throw Raised{error ? kErrorCondition : kNotFoundCondition, std::move(message)};
    }
    case cmd::kQuit:
      chain_.reset();
      throw Stop(Outcome::kQuit);
    case cmd::kRestart:
      // The calls go first: the erase moves the last frame to the front, after which `frame` may
      // no longer refer to it.
      frame.calls.clear();
      frames_.erase(frames_.begin(), frames_.end() - 1);
      return true;
    case cmd::kBreak: {
      // In a macro's body this is the {BREAK} itself. For a stored action it is the word before
      // the place where the macro would go on.
      const size_t here = frame.pc > 0 ? frame.pc - 1 : 0;
      const Program::Block* block = InnermostBlock(*frame.program, here);
      if (!block) {
        throw Stop(Outcome::kError,
                   "{BREAK}" + AtWord(frame.name, here) + " stands in no {IF} or {WHILE} block");
      }
      frame.pc = block->end;
      return true;
    }
    default:
      return false;
  }
}

// Counts the macros plus the open calls of each, before one is added: 28 macros with 1 open call
// make 29, so a 30th level is let in, and at 30 the run stops.
void Interpreter::EnterLevel() const {
  size_t levels = frames_.size();
  for (const Frame& f : frames_) levels += f.calls.size();
  if (levels >= kLevelLimit) {
    throw Stop(Outcome::kError,
               "more than " + std::to_string(kLevelLimit) + " levels of macros and subroutines");
  }
}

void Interpreter::Return() {
  Frame& frame = frames_.back();
  // Calls are kept by frame, so a {RETURN} in a nested macro cannot end a {CALL} of the macro that
  // started it.
  if (frame.calls.empty()) {
    frames_.pop_back();
    return;
  }
  frame.pc = frame.calls.back();
  frame.calls.pop_back();
}

// The argument is one action, kept unexpanded: its label is read when the
// condition arises, as WordPerfect runs it then.
void Interpreter::SetAction(Frame& frame, Condition condition) {
  const size_t at = frame.pc - 1;
  const Words& words = frame.program->words;
  const size_t start = frame.pc;
  const size_t end = SkipArgument(words, start);
  frame.pc = end;
  // Leaves out the argument's own '~', if it has one. With {GO}End~~ at words 10 to 15, end is 16
  // and close 15, so the action gets the five words {GO}End~.
  const size_t close = end > start && words[end - 1] == '~' ? end - 1 : end;
  Result<ConditionAction> action =
      ReadConditionAction(std::span<const uint16_t>(words).subspan(start, close - start));
  if (!action) {
    throw Stop(Outcome::kError,
               action.status()
                   .Wrapped("{" + NameOfWord(words[at]) + "}" + AtWord(frame.name, at))
                   .Message());
  }
  // Stored even when its words are empty: that means ignore the condition, while nullopt lets
  // Raise go on to the macro outside.
  frame.actions[condition] = std::move(*action);
}

void Interpreter::Raise(Condition condition, std::string message) {
  while (!frames_.empty() && !frames_.back().actions[condition]) frames_.pop_back();
  if (frames_.empty()) {
    if (condition == kCancelCondition) throw Stop(Outcome::kCancelled);
    throw Stop(Outcome::kError, std::move(message));
  }
  Frame& frame = frames_.back();
  // A copy: running the action may set another in its place.
  const Words action = frame.actions[condition]->words;
  // The macro goes on at its pc; if nested macros were ended, that is behind the {NEST} that
  // started them.
  if (action.empty()) return;  // the condition is ignored
  size_t pc = 1;
  const std::string where = frame.name;
  RunsFlow(frame, action[0], Cursor{action, pc, where});
}

bool Interpreter::ConditionArgument(Frame& frame, uint16_t command) {
  const size_t at = frame.pc - 1;
  const Words argument = Argument(frame);
  // Tests whether the variable was ever assigned; one holding empty text exists.
  if (command == cmd::kIfExists) return variables_.count(NameKey(argument)) != 0;
  const std::string text = TextOf(argument);
  const std::optional<bool> holds = EvaluateCondition(text);
  if (!holds) {
    throw Stop(Outcome::kError, "{" + NameOfWord(command) + "}" + AtWord(frame.name, at) + ": \"" +
                                    text + "\" is no condition (a whole number or a comparison)");
  }
  return *holds;
}

int64_t Interpreter::NumberArgument(Cursor at, const char* command) {
  const std::string text = TextOf(Argument(at));
  const std::optional<ExpressionValue> v = Evaluate(text);
  const int64_t* n = v ? std::get_if<int64_t>(&*v) : nullptr;
  if (n == nullptr) {
    throw Stop(Outcome::kError,
               std::string(command) + " in " + at.where + ": \"" + text + "\" is no number");
  }
  return *n;
}

Words Interpreter::Argument(Frame& frame) {
  return Argument(Cursor{frame.program->words, frame.pc, frame.name});
}

// Cursor comes by value but refers to the caller's pc, so each call leaves it behind the '~' and
// the next one reads the next argument.
Words Interpreter::Argument(Cursor at) {
  Words out;
  const Words& words = at.words;
  while (at.pc < words.size()) {
    const uint16_t w = words[at.pc];
    if (w == macro::kEndWord) return out;  // the macro ends inside the argument
    ++at.pc;
    if (w == '~') return out;
    if (IsLayout(w)) continue;
    if (IsVar(w)) {
      // Values are copied in, not scanned again: a '~' inside a value does not close the argument.
      const Words& v = ValueOf(VarNameOf(w));
      out.insert(out.end(), v.begin(), v.end());
    } else if (IsCommand(w)) {
      // Takes its own arguments, '~' included, from the same words: with var 5 holding abc,
      // {LEN}5~ adds '3' and reading goes on behind that '~'.
      ExpandCommand(at, w, out);
    } else {
      out.push_back(w);
    }
  }
  return out;
}

void Interpreter::ExpandCommand(Cursor at, uint16_t w, Words& out) {
  switch (w) {
    case cmd::kVariable: {
      const Words& v = ValueOf(Argument(at));
      out.insert(out.end(), v.begin(), v.end());
      return;
    }
    case cmd::kLen: {
      const Words n = NumberWords(static_cast<int64_t>(ValueOf(Argument(at)).size()));
      out.insert(out.end(), n.begin(), n.end());
      return;
    }
    case cmd::kMid: {
      const Words text = ValueOf(Argument(at));
      const int64_t offset = NumberArgument(at, "{MID}");
      const int64_t count = NumberArgument(at, "{MID}");
      const int64_t size = static_cast<int64_t>(text.size());
      if (offset < 0 || offset >= size || count <= 0) return;
      // Compared by subtraction because offset + count could overflow. With size 6, offset 4 and
      // count 5, 5 > 2 makes end 6, and the last two words are added.
      const int64_t end = count > size - offset ? size : offset + count;
      out.insert(out.end(), text.begin() + offset, text.begin() + end);
      return;
    }
    case cmd::kKton: {
      const Words key = Argument(at);
      if (key.empty()) throw Stop(Outcome::kError, "{KTON} in " + at.where + " of no key");
      const Words n = NumberWords(key[0]);
      out.insert(out.end(), n.begin(), n.end());
      return;
    }
    case cmd::kNtok: {
      const int64_t n = NumberArgument(at, "{NTOK}");
      // Checked before the narrowing, which would turn 65536 into 0, the end word.
      if (n < 0 || n > 0xFFFF) {
        throw Stop(Outcome::kError, "{NTOK} in " + at.where + ": " + std::to_string(n) +
                                        " is no key code (0 to 65535)");
      }
      out.push_back(static_cast<uint16_t>(n));
      return;
    }
    case cmd::kTilde:
      out.push_back('~');
      return;
    default:
      throw Stop(Outcome::kError, "{" + NameOfWord(w) + "} inside an argument in " + at.where +
                                      " is not run by this interpreter");
  }
}

void Interpreter::Nest(const std::string& name) {
  EnterLevel();
  Result<std::shared_ptr<const Program>> loaded = loader_.Load(name);
  // A macro that cannot be loaded raises the error condition in the macro that asked for it, whose
  // {ON ERROR} may take it up; too many levels, checked above, stop the run at once.
  if (!loaded) throw Raised{kErrorCondition, loaded.error()};
  result_.macros.push_back(name);
  Frame frame;
  frame.program = std::move(*loaded);
  frame.name = name;
  // push_back may move the frames, so a Frame reference held by a caller is not to be used from
  // here on.
  frames_.push_back(std::move(frame));
}

void Interpreter::Type(const Words& words) {
  typed_.insert(typed_.end(), words.begin(), words.end());
}

uint16_t Interpreter::ReadKey() {
  const std::optional<uint16_t> key = keys_.NextKey(screen_);
  if (!key) throw Stop(Outcome::kOutOfKeys, "a key was wanted and none was left");
  return *key;
}

// The text reaches its variable after this returns, so a Cancel that raises leaves the old value.
// After {CANCEL OFF} the key is passed over here, whereas {CHAR} stores it.
Words Interpreter::ReadText(const Words& prompt) {
  ShowMessage(screen_, prompt);
  Words text;
  for (;;) {
    const uint16_t pressed = ReadKey();
    if (pressed == macro::key::kEnter) return text;
    if (pressed == macro::key::kCancel) {
      if (cancelKeyWorks_) throw Raised{kCancelCondition, {}};
      continue;
    }
    if (pressed == macro::key::kBackspace) {
      if (text.empty()) continue;
      text.pop_back();
      if (screen_.cursorColumn > 0) --screen_.cursorColumn;
      screen_.At(screen_.cursorColumn, screen_.cursorRow).character = ' ';
      continue;
    }
    if (!CharacterByte(pressed)) continue;  // other keys do nothing here
    text.push_back(pressed);
    PutCharacter(screen_, pressed);
  }
}

void Interpreter::GoTo(Frame& frame, const Words& label) {
  // Labels are looked up in the running macro alone; a missing one stops the run without trying
  // {ON ERROR}.
  const auto it = frame.program->labels.find(NameKey(label));
  if (it == frame.program->labels.end()) {
    throw Stop(Outcome::kError, "no label " + TextOf(label) + " in " + frame.name);
  }
  frame.pc = it->second;
}

const Words& Interpreter::ValueOf(const Words& name) const {
  static const Words kEmpty;
  // Uses find, as operator[] would add the name and make {IF EXISTS} hold after a mere read.
  const auto it = variables_.find(NameKey(name));
  return it == variables_.end() ? kEmpty : it->second;
}

std::optional<std::string> Interpreter::Variable(std::string_view name) const {
  Words key;
  for (char c : name) key.push_back(static_cast<uint8_t>(c));
  const auto it = variables_.find(NameKey(key));
  if (it == variables_.end()) return std::nullopt;
  return TextOf(it->second);
}

void Interpreter::SetVariable(std::string_view name, std::string_view cp437Text) {
  Words key;
  for (char c : name) key.push_back(static_cast<uint8_t>(c));
  // Stored as given, without the reading {ASSIGN} does: "3+1" stays text here.
  variables_[NameKey(key)] = WordsOfText(cp437Text);
}

std::optional<std::string> MergedFile(const Words& typed) {
  // The first {Merge/Sort} followed by a merge choice wins; the name ends at {Enter} or with the
  // words. {Merge/Sort}, m, L, E, T, {Enter} gives LET.
  for (size_t i = 0; i + 1 < typed.size(); ++i) {
    if (typed[i] != macro::key::kMergeSort) continue;
    const uint16_t choice = typed[i + 1];
    if (choice != 'm' && choice != 'M' && choice != '1') continue;
    Words name;
    for (size_t j = i + 2; j < typed.size() && typed[j] != macro::key::kEnter; ++j)
      name.push_back(typed[j]);
    return TextOf(name);
  }
  return std::nullopt;
}

std::string TextOf(const Words& words) {
  std::string out;
  out.reserve(words.size());
  for (const uint16_t w : words) {
    if (const std::optional<uint8_t> b = CharacterByte(w)) out += static_cast<char>(*b);
  }
  return out;
}

}  // namespace tq::wpm
