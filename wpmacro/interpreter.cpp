#include "wpmacro/interpreter.h"

#include <cctype>

#include "wpmacro/expression.h"
#include "wpmacro/macro_names.h"
#include "wpmacro/prompt_display.h"
#include "wpoutput/wp_charset.h"

namespace tq::wpm {

namespace {

namespace cmd {
constexpr uint16_t kAssign = 0xFC01, kBell = 0xFC02, kCancelOff = 0xFC05, kCancelOn = 0xFC06,
                   kChain = 0xFC09, kChar = 0xFC0A, kComment = 0xFC0B, kDisplayOff = 0xFC0C,
                   kDisplayOn = 0xFC0D, kElse = 0xFC0E, kEndIf = 0xFC10, kEndWhile = 0xFC11,
                   kGo = 0xFC14, kIf = 0xFC15, kLabel = 0xFC16, kNest = 0xFC18, kOnCancel = 0xFC1B,
                   kPrompt = 0xFC1F, kQuit = 0xFC20, kReturn = 0xFC22, kSpeed = 0xFC26,
                   kStepOn = 0xFC27, kText = 0xFC28, kWait = 0xFC2A, kWhile = 0xFC2B,
                   kStepOff = 0xFC2D, kMenuOff = 0xFC30, kMenuOn = 0xFC31, kVariable = 0xFC34,
                   kMid = 0xFC36, kNtok = 0xFC37, kKton = 0xFC38, kLen = 0xFC39, kTilde = 0xFC3A;
}  // namespace cmd

constexpr size_t kNestingLimit = 64;

bool IsLayout(uint16_t w) {
  return w == 0x0009 || w == 0x000A || w == 0x000D;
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

int64_t NumberOf(const Words& words) {
  const std::optional<ExpressionValue> v = Evaluate(TextOf(words));
  const int64_t* n = v ? std::get_if<int64_t>(&*v) : nullptr;
  return n != nullptr ? *n : 0;
}

struct CancelPressed {};

}  // namespace

class Interpreter::Stop {
 public:
  Stop(Outcome outcome, std::string error = {}) : outcome(outcome), error(std::move(error)) {}
  Outcome outcome;
  std::string error;
};

Words ScriptedKeys::Typed(std::string_view text, bool enter) {
  Words out = WordsOfText(text);
  if (enter) out.push_back(kEnterKey);
  return out;
}

std::optional<uint16_t> ScriptedKeys::NextKey(const ScreenMemory& screen) {
  screens_.push_back(screen);
  if (next_ >= keys_.size()) return std::nullopt;
  return keys_[next_++];
}

Interpreter::Interpreter(MacroLoader& loader, KeySource& keys) : loader_(loader), keys_(keys) {}

RunResult Interpreter::Run(std::string_view macroName) {
  result_ = RunResult{};
  frames_.clear();
  chain_.reset();
  try {
    Nest(std::string(macroName));
    for (;;) {
      if (frames_.empty()) {
        if (!chain_) break;
        const std::string next = *chain_;
        chain_.reset();
        Nest(next);
        continue;
      }
      Frame& frame = frames_.back();
      const Words& words = frame.program->words;
      if (frame.pc >= words.size() || words[frame.pc] == 0x0000) {
        frames_.pop_back();
        continue;
      }
      if (++steps_ > stepLimit_) throw Stop(Outcome::kError, "the macros run without end");
      const uint16_t w = words[frame.pc++];
      try {
        Execute(frame, w);
      } catch (const CancelPressed&) {
        Cancel();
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
  if (w >= kVarBase && w <= kVarBase + 9) {
    Type(ValueOf(Words{static_cast<uint16_t>('0' + (w - kVarBase))}));
    return;
  }
  if (!IsCommand(w)) {
    Type(Words{w});
    return;
  }
  const size_t at = frame.pc - 1;
  const Words& words = frame.program->words;
  switch (w) {
    case cmd::kAssign: {
      const Words name = Argument(frame);
      const Words value = Argument(frame);
      const std::optional<int64_t> n = AssignedNumber(TextOf(value));
      variables_[NameKey(name)] = n ? NumberWords(*n) : value;
      return;
    }
    case cmd::kBell:
    case cmd::kCancelOff:
    case cmd::kCancelOn:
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
      const uint16_t key = ReadKey();
      if (key == kCancelKey) throw CancelPressed{};
      variables_[NameKey(name)] = Words{key};
      return;
    }
    case cmd::kComment:
    case cmd::kLabel:
      frame.pc = SkipArgument(words, frame.pc);
      return;
    case cmd::kElse:
    case cmd::kEndWhile:
      frame.pc = frame.program->jump[at];
      return;
    case cmd::kGo:
      GoTo(frame, Argument(frame));
      return;
    case cmd::kIf:
    case cmd::kWhile:
      if (!ConditionHolds(TextOf(Argument(frame)))) frame.pc = frame.program->jump[at];
      return;
    case cmd::kNest:
      Nest(TextOf(Argument(frame)));  // last: the frame moves with the stack
      return;
    case cmd::kOnCancel:
      frame.cancelLabel = Argument(frame);
      return;
    case cmd::kPrompt:
      ShowMessage(screen_, Argument(frame));
      return;
    case cmd::kQuit:
      chain_.reset();
      throw Stop(Outcome::kQuit);
    case cmd::kReturn:
      frames_.pop_back();
      return;
    case cmd::kSpeed:
    case cmd::kWait:
      Argument(frame);
      return;
    case cmd::kText: {
      const Words name = Argument(frame);
      const Words prompt = Argument(frame);
      variables_[NameKey(name)] = ReadText(prompt);
      return;
    }
    case cmd::kVariable:
      Type(ValueOf(Argument(frame)));
      return;
    case cmd::kTilde:
      Type(Words{'~'});
      return;
    default:
      throw Stop(Outcome::kError, "{" + NameOfWord(w) + "} in " + frame.name + " at word " +
                                      std::to_string(at) + " is not run by this interpreter");
  }
}

Words Interpreter::Argument(Frame& frame) {
  Words out;
  const Words& words = frame.program->words;
  while (frame.pc < words.size()) {
    const uint16_t w = words[frame.pc];
    if (w == 0x0000) return out;  // the macro ends inside the argument
    ++frame.pc;
    if (w == '~') return out;
    if (IsLayout(w)) continue;
    if (w >= kVarBase && w <= kVarBase + 9) {
      const Words& v = ValueOf(Words{static_cast<uint16_t>('0' + (w - kVarBase))});
      out.insert(out.end(), v.begin(), v.end());
    } else if (IsCommand(w)) {
      ExpandCommand(frame, w, out);
    } else {
      out.push_back(w);
    }
  }
  return out;
}

void Interpreter::ExpandCommand(Frame& frame, uint16_t w, Words& out) {
  switch (w) {
    case cmd::kVariable: {
      const Words& v = ValueOf(Argument(frame));
      out.insert(out.end(), v.begin(), v.end());
      return;
    }
    case cmd::kLen: {
      const Words n = NumberWords(static_cast<int64_t>(Argument(frame).size()));
      out.insert(out.end(), n.begin(), n.end());
      return;
    }
    case cmd::kMid: {
      const Words text = Argument(frame);
      const int64_t offset = NumberOf(Argument(frame));
      const int64_t count = NumberOf(Argument(frame));
      const int64_t size = static_cast<int64_t>(text.size());
      if (offset < 0 || offset >= size || count <= 0) return;
      const int64_t end = count > size - offset ? size : offset + count;
      out.insert(out.end(), text.begin() + offset, text.begin() + end);
      return;
    }
    case cmd::kKton: {
      const Words text = Argument(frame);
      const Words n = NumberWords(text.empty() ? 0 : text[0]);
      out.insert(out.end(), n.begin(), n.end());
      return;
    }
    case cmd::kNtok:
      out.push_back(static_cast<uint16_t>(NumberOf(Argument(frame))));
      return;
    case cmd::kTilde:
      out.push_back('~');
      return;
    default:
      throw Stop(Outcome::kError, "{" + NameOfWord(w) + "} inside an argument in " + frame.name +
                                      " is not run by this interpreter");
  }
}

void Interpreter::Nest(const std::string& name) {
  if (frames_.size() >= kNestingLimit) throw Stop(Outcome::kError, "macros nested too deep");
  LoadedMacro loaded = loader_.Load(name);
  if (!loaded.program) throw Stop(Outcome::kError, loaded.error);
  result_.macros.push_back(name);
  frames_.push_back(Frame{std::move(loaded.program), 0, name, std::nullopt});
}

void Interpreter::Type(const Words& words) {
  typed_.insert(typed_.end(), words.begin(), words.end());
}

uint16_t Interpreter::ReadKey() {
  const std::optional<uint16_t> key = keys_.NextKey(screen_);
  if (!key) throw Stop(Outcome::kOutOfKeys, "a key was wanted and none was left");
  return *key;
}

Words Interpreter::ReadText(const Words& prompt) {
  ShowMessage(screen_, prompt);
  Words text;
  for (;;) {
    const uint16_t key = ReadKey();
    if (key == kEnterKey) return text;
    if (key == kCancelKey) throw CancelPressed{};
    if (key == kBackspaceKey) {
      if (text.empty()) continue;
      text.pop_back();
      if (screen_.cursorColumn > 0) --screen_.cursorColumn;
      screen_.At(screen_.cursorColumn, screen_.cursorRow).character = ' ';
      continue;
    }
    if (!CharacterByte(key)) continue;  // other keys do nothing here
    text.push_back(key);
    PutCharacter(screen_, key);
  }
}

void Interpreter::Cancel() {
  while (!frames_.empty() && !frames_.back().cancelLabel) frames_.pop_back();
  if (frames_.empty()) throw Stop(Outcome::kCancelled);
  Frame& frame = frames_.back();
  if (frame.cancelLabel->empty()) return;  // {ON CANCEL}~: go on
  GoTo(frame, *frame.cancelLabel);
}

void Interpreter::GoTo(Frame& frame, const Words& label) {
  const auto it = frame.program->labels.find(NameKey(label));
  if (it == frame.program->labels.end()) {
    throw Stop(Outcome::kError, "no label " + TextOf(label) + " in " + frame.name);
  }
  frame.pc = it->second;
}

const Words& Interpreter::ValueOf(const Words& name) const {
  static const Words kEmpty;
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
  variables_[NameKey(key)] = WordsOfText(cp437Text);
}

std::optional<std::string> MergedFile(const Words& typed) {
  for (size_t i = 0; i + 1 < typed.size(); ++i) {
    if (typed[i] != 0x804C) continue;
    const uint16_t choice = typed[i + 1];
    if (choice != 'm' && choice != 'M' && choice != '1') continue;
    Words name;
    for (size_t j = i + 2; j < typed.size() && typed[j] != kEnterKey; ++j) name.push_back(typed[j]);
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
