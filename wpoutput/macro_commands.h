// WordPerfect 5.1's programming commands FC00h..FC3Fh in one table: each
// command's code, its name as the macro editor shows it (without braces), and
// the kind of each '~'-closed argument that WordPerfect's command list gives
// it. The writer, the assembler, the disassembler and the interpreter take
// their command words from here; every named constant below is looked up in
// the table by its name when it is compiled, so a constant cannot stand for
// another command than its name says.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tq::macro {

inline constexpr uint16_t kCommandBase = 0xFC00;

// What an argument is, as WordPerfect's command list writes it ({LEN}var~,
// {ON CANCEL}action~ ...). "Expanded" arguments have their {VARIABLE},
// {VAR n}, {LEN} ... replaced before they are read.
enum class ArgumentKind : uint8_t {
  kName,            // a variable's name (expanded), not its value
  kExpression,      // a number or a comparison; {ASSIGN} keeps a text as it is
  kLabel,           // a label's name (expanded)
  kMacroName,       // a macro file's name (expanded), .WPM when it has none
  kMessage,         // shown on the screen, with display codes
  kComment,         // kept in the macro, never read as commands
  kAction,          // one flow command with its own arguments, or nothing
  kKey,             // a key: the first word of the expanded argument
  kSystemVariable,  // the name of one of WordPerfect's own variables
  kListItem,        // one more item each, up to an empty argument
};

struct Command {
  uint16_t code;
  std::string_view name;
  std::array<ArgumentKind, 4> kinds;  // the first `count` are the arguments
  uint8_t count;
  // The arguments run on up to an empty one ({CASE}, {CASE CALL},
  // {FOR EACH}); `kinds` ends with kListItem.
  bool list;
};

namespace vocabulary {

template <class... Kinds>
constexpr Command Takes(uint16_t code, std::string_view name, Kinds... kinds) {
  return {code, name, {kinds...}, static_cast<uint8_t>(sizeof...(kinds)), false};
}

constexpr Command ListAfter(uint16_t code, std::string_view name, ArgumentKind first) {
  return {code, name, {first, ArgumentKind::kListItem}, 2, true};
}

}  // namespace vocabulary

inline constexpr std::array<Command, 64> kCommands = [] {
  using enum ArgumentKind;
  using vocabulary::ListAfter, vocabulary::Takes;
  return std::array<Command, 64>{{
      Takes(0xFC00, "INVALID"),
      Takes(0xFC01, "ASSIGN", kName, kExpression),
      Takes(0xFC02, "BELL"),
      Takes(0xFC03, "BREAK"),
      Takes(0xFC04, "CALL", kLabel),
      Takes(0xFC05, "CANCEL OFF"),
      Takes(0xFC06, "CANCEL ON"),
      ListAfter(0xFC07, "CASE", kExpression),
      ListAfter(0xFC08, "CASE CALL", kExpression),
      Takes(0xFC09, "CHAIN", kMacroName),
      Takes(0xFC0A, "CHAR", kName, kMessage),
      Takes(0xFC0B, ";", kComment),
      Takes(0xFC0C, "DISPLAY OFF"),
      Takes(0xFC0D, "DISPLAY ON"),
      Takes(0xFC0E, "ELSE"),
      Takes(0xFC0F, "END FOR"),
      Takes(0xFC10, "END IF"),
      Takes(0xFC11, "END WHILE"),
      Takes(0xFC12, "FOR", kName, kExpression, kExpression, kExpression),
      ListAfter(0xFC13, "FOR EACH", kName),
      Takes(0xFC14, "GO", kLabel),
      Takes(0xFC15, "IF", kExpression),
      Takes(0xFC16, "LABEL", kLabel),
      Takes(0xFC17, "LOOK", kName),
      Takes(0xFC18, "NEST", kMacroName),
      Takes(0xFC19, "NEXT"),
      Takes(0xFC1A, "SHELL MACRO", kMacroName),
      Takes(0xFC1B, "ON CANCEL", kAction),
      Takes(0xFC1C, "ON ERROR", kAction),
      Takes(0xFC1D, "ON NOT FOUND", kAction),
      Takes(0xFC1E, "PAUSE"),
      Takes(0xFC1F, "PROMPT", kMessage),
      Takes(0xFC20, "QUIT"),
      Takes(0xFC21, "RESTART"),
      Takes(0xFC22, "RETURN"),
      Takes(0xFC23, "RETURN CANCEL"),
      Takes(0xFC24, "RETURN ERROR"),
      Takes(0xFC25, "RETURN NOT FOUND"),
      Takes(0xFC26, "SPEED", kExpression),
      Takes(0xFC27, "STEP ON"),
      Takes(0xFC28, "TEXT", kName, kMessage),
      Takes(0xFC29, "STATE"),
      Takes(0xFC2A, "WAIT", kExpression),
      Takes(0xFC2B, "WHILE", kExpression),
      // A key (Ctrl-PgUp) rather than a command.
      Takes(0xFC2C, "Macro Commands"),
      Takes(0xFC2D, "STEP OFF"),
      Takes(0xFC2E, "ORIGINAL KEY"),
      Takes(0xFC2F, "IF EXISTS", kName),
      Takes(0xFC30, "MENU OFF"),
      Takes(0xFC31, "MENU ON"),
      Takes(0xFC32, "STATUS PROMPT", kMessage),
      Takes(0xFC33, "INPUT", kMessage),
      Takes(0xFC34, "VARIABLE", kName),
      Takes(0xFC35, "SYSTEM", kSystemVariable),
      Takes(0xFC36, "MID", kName, kExpression, kExpression),
      Takes(0xFC37, "NTOK", kExpression),
      Takes(0xFC38, "KTON", kKey),
      Takes(0xFC39, "LEN", kName),
      // A '~' that closes no argument.
      Takes(0xFC3A, "~"),
      Takes(0xFC3B, "PAUSE KEY", kKey),
      Takes(0xFC3C, "UNKNOWN"),
      Takes(0xFC3D, "OTHERWISE"),
      Takes(0xFC3E, "SHELL ASSIGN", kName, kExpression),
      Takes(0xFC3F, "SHELL VARIABLE", kName),
  }};
}();

// The table is in code order, so a command is found by its code alone.
static_assert([] {
  for (size_t i = 0; i < kCommands.size(); ++i) {
    if (kCommands[i].code != kCommandBase + i) return false;
  }
  return true;
}());

constexpr bool IsCommand(uint16_t word) {
  return word >= kCommandBase && word < kCommandBase + kCommands.size();
}

// The row of a command word, or nullptr for a word that is none.
constexpr const Command* CommandOf(uint16_t word) {
  return IsCommand(word) ? &kCommands[word - kCommandBase] : nullptr;
}

// The arguments of a list command end with an empty one.
inline constexpr int kListArguments = -1;

// How many arguments a command word takes: kListArguments for a list, 0 for
// words that are no command.
constexpr int ArgumentCount(uint16_t word) {
  const Command* c = CommandOf(word);
  if (c == nullptr) return 0;
  return c->list ? kListArguments : c->count;
}

// Whether any argument of a command word is of that kind.
constexpr bool HasArgumentOfKind(uint16_t word, ArgumentKind kind) {
  const Command* c = CommandOf(word);
  if (c == nullptr) return false;
  for (size_t i = 0; i < c->count; ++i) {
    if (c->kinds[i] == kind) return true;
  }
  return false;
}

// The command of that name, exactly as the table spells it; a name that is
// in no row does not compile.
consteval uint16_t CommandNamed(std::string_view name) {
  for (const Command& c : kCommands) {
    if (c.name == name) return c.code;
  }
  throw "no command of that name";
}

// The commands our code names.
namespace cmd {
inline constexpr uint16_t kAssign = CommandNamed("ASSIGN");
inline constexpr uint16_t kBell = CommandNamed("BELL");
inline constexpr uint16_t kBreak = CommandNamed("BREAK");
inline constexpr uint16_t kCall = CommandNamed("CALL");
inline constexpr uint16_t kCancelOff = CommandNamed("CANCEL OFF");
inline constexpr uint16_t kCancelOn = CommandNamed("CANCEL ON");
inline constexpr uint16_t kChain = CommandNamed("CHAIN");
inline constexpr uint16_t kChar = CommandNamed("CHAR");
inline constexpr uint16_t kComment = CommandNamed(";");
inline constexpr uint16_t kDisplayOff = CommandNamed("DISPLAY OFF");
inline constexpr uint16_t kDisplayOn = CommandNamed("DISPLAY ON");
inline constexpr uint16_t kElse = CommandNamed("ELSE");
inline constexpr uint16_t kEndIf = CommandNamed("END IF");
inline constexpr uint16_t kEndWhile = CommandNamed("END WHILE");
inline constexpr uint16_t kGo = CommandNamed("GO");
inline constexpr uint16_t kIf = CommandNamed("IF");
inline constexpr uint16_t kLabel = CommandNamed("LABEL");
inline constexpr uint16_t kNest = CommandNamed("NEST");
inline constexpr uint16_t kOnCancel = CommandNamed("ON CANCEL");
inline constexpr uint16_t kOnError = CommandNamed("ON ERROR");
inline constexpr uint16_t kOnNotFound = CommandNamed("ON NOT FOUND");
inline constexpr uint16_t kPrompt = CommandNamed("PROMPT");
inline constexpr uint16_t kQuit = CommandNamed("QUIT");
inline constexpr uint16_t kRestart = CommandNamed("RESTART");
inline constexpr uint16_t kReturn = CommandNamed("RETURN");
inline constexpr uint16_t kReturnCancel = CommandNamed("RETURN CANCEL");
inline constexpr uint16_t kReturnError = CommandNamed("RETURN ERROR");
inline constexpr uint16_t kReturnNotFound = CommandNamed("RETURN NOT FOUND");
inline constexpr uint16_t kSpeed = CommandNamed("SPEED");
inline constexpr uint16_t kStepOn = CommandNamed("STEP ON");
inline constexpr uint16_t kText = CommandNamed("TEXT");
inline constexpr uint16_t kWait = CommandNamed("WAIT");
inline constexpr uint16_t kWhile = CommandNamed("WHILE");
inline constexpr uint16_t kStepOff = CommandNamed("STEP OFF");
inline constexpr uint16_t kIfExists = CommandNamed("IF EXISTS");
inline constexpr uint16_t kMenuOff = CommandNamed("MENU OFF");
inline constexpr uint16_t kMenuOn = CommandNamed("MENU ON");
inline constexpr uint16_t kVariable = CommandNamed("VARIABLE");
inline constexpr uint16_t kMid = CommandNamed("MID");
inline constexpr uint16_t kNtok = CommandNamed("NTOK");
inline constexpr uint16_t kKton = CommandNamed("KTON");
inline constexpr uint16_t kLen = CommandNamed("LEN");
inline constexpr uint16_t kTilde = CommandNamed("~");
}  // namespace cmd

}  // namespace tq::macro
