// The interpreter's commands on small macros given as source: what they type,
// what they leave in variables, and how the run ends.
#include "wpmacro/interpreter.h"

#include <gtest/gtest.h>

#include <map>

#include "wpmacro/assembler.h"
#include "wpmacro/prompt_display.h"

namespace tq::wpm {
namespace {

// Macros by name from source, assembled when first asked for.
class SourceMacros : public MacroLoader {
 public:
  explicit SourceMacros(std::map<std::string, std::string> sources)
      : sources_(std::move(sources)) {}
  LoadedMacro Load(std::string_view name) override {
    LoadedMacro out;
    out.name = std::string(name);
    const auto it = sources_.find(out.name);
    if (it == sources_.end()) {
      out.error = "cannot find the macro " + out.name;
      return out;
    }
    const Assembly a = Assemble(it->second);
    EXPECT_FALSE(a.error) << out.name << ": " << a.error->message;
    ProgramOrError built = BuildProgram(a.words);
    if (!built.program) {
      out.error = built.error;
      return out;
    }
    out.program = std::make_shared<const Program>(std::move(*built.program));
    return out;
  }

 private:
  std::map<std::string, std::string> sources_;
};

Words Text(std::string_view s) {
  return ScriptedKeys::Typed(s, false);
}

Words Then(Words a, const Words& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Case {
  const char* name;
  std::map<std::string, std::string> macros;  // runs "M"
  Words keys;
  Outcome outcome;
  Words typed;
  std::map<std::string, std::string> variables = {};
  const char* error = "";  // a part of the error, for kError
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class InterpreterCase : public ::testing::TestWithParam<Case> {};

TEST_P(InterpreterCase, Runs) {
  const Case& c = GetParam();
  SourceMacros loader(c.macros);
  ScriptedKeys keys(c.keys);
  Interpreter interpreter(loader, keys);
  interpreter.SetStepLimit(100000);
  const RunResult r = interpreter.Run("M");
  EXPECT_EQ(r.outcome, c.outcome) << r.error;
  EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
  EXPECT_EQ(interpreter.Typed(), c.typed);
  for (const auto& [name, value] : c.variables) {
    EXPECT_EQ(interpreter.Variable(name), value) << name;
  }
  EXPECT_EQ(keys.Left(), 0u);
}

const Words kEnter = {kEnterKey};

INSTANTIATE_TEST_SUITE_P(
    Commands, InterpreterCase,
    ::testing::Values(
        Case{"TextOutsideArgumentsIsTyped",
             {{"M", "ab{Enter}{Home}"}},
             {},
             Outcome::kEnded,
             {'a', 'b', 0x800A, 0x8008}},
        Case{"LayoutIsNotTyped",
             {{"M", "\t{ASSIGN}x~1~\n\t{RETURN}\nnot reached"}},
             {},
             Outcome::kEnded,
             {},
             {{"x", "1"}}},
        Case{"AStrayTildeIsTyped", {{"M", "{PROMPT}a~b~c"}}, {}, Outcome::kEnded, {'b', '~', 'c'}},
        Case{"LiteralTildeInsideAnArgument",
             {{"M", "{ASSIGN}1~A{~}B~{VAR 1}"}},
             {},
             Outcome::kEnded,
             {'A', '~', 'B'},
             {{"1", "A~B"}}},
        Case{"AssignNumberOrText",
             {{"M", "{ASSIGN}a~3+1~{ASSIGN}b~-CRT~{ASSIGN}c~2.250~{ASSIGN}d~{VARIABLE}a~*2~"}},
             {},
             Outcome::kEnded,
             {},
             {{"a", "4"}, {"b", "-CRT"}, {"c", "2.250"}, {"d", "8"}}},
        Case{"NamesInAnyCase",
             {{"M", "{ASSIGN}MenuPage~2~{VARIABLE}menupage~{GO}end~x{LABEL}END~"}},
             {},
             Outcome::kEnded,
             {'2'}},
        Case{"IfElse",
             {{"M", "{IF}1=2~a{ELSE}b{END IF}{IF}\"x\"=\"x\"~c{ELSE}d{END IF}"}},
             {},
             Outcome::kEnded,
             {'b', 'c'}},
        Case{"NestedIfSkipsWhole",
             {{"M", "{IF}0~{IF}1~a{ELSE}b{END IF}c{ELSE}d{END IF}e"}},
             {},
             Outcome::kEnded,
             {'d', 'e'}},
        Case{"While",
             {{"M",
               "{ASSIGN}i~0~{WHILE}{VARIABLE}i~<3~{VARIABLE}i~{ASSIGN}i~{VARIABLE}i~+1~"
               "{END WHILE}."}},
             {},
             Outcome::kEnded,
             {'0', '1', '2', '.'}},
        Case{"LenMidKtonNtok",
             {{"M",
               "{ASSIGN}t~C:\\CATEGORY~{ASSIGN}n~{LEN}{VARIABLE}t~~~"
               "{ASSIGN}m~{MID}{VARIABLE}t~~{VARIABLE}n~-8~8~~"
               "{ASSIGN}k~{KTON}7~-48~{ASSIGN}c~{NTOK}65~~{ASSIGN}o~{MID}abc~5~1~~"}},
             {},
             Outcome::kEnded,
             {},
             {{"n", "11"}, {"m", "CATEGORY"}, {"k", "7"}, {"c", "A"}, {"o", ""}}},
        Case{"NestReturnsAndGoesOn",
             {{"M", "a{NEST}N~c"}, {"N", "b{RETURN}x"}},
             {},
             Outcome::kEnded,
             {'a', 'b', 'c'}},
        Case{"ChainRunsWhenTheOutermostEndsAndTheLastWins",
             {{"M", "{CHAIN}A~{NEST}N~m"}, {"N", "{CHAIN}B~n"}, {"A", "a"}, {"B", "b"}},
             {},
             Outcome::kEnded,
             {'n', 'm', 'b'}},
        Case{"QuitEndsChainsToo", {{"M", "{CHAIN}A~{QUIT}x"}, {"A", "a"}}, {}, Outcome::kQuit, {}},
        Case{"TextReadsUpToEnter",
             {{"M", "{TEXT}9~Number: ~{VAR 9}"}},
             Then(Text("12"), kEnter),
             Outcome::kEnded,
             {'1', '2'},
             {{"9", "12"}}},
        Case{"CancelGoesToTheLabel",
             {{"M", "{ON CANCEL}c~{TEXT}9~?~x{LABEL}c~y"}},
             {'1', kCancelKey},
             Outcome::kEnded,
             {'y'}},
        Case{"CancelEndsNestedMacrosUpToTheHandler",
             {{"M", "{ON CANCEL}c~{NEST}N~x{LABEL}c~y"}, {"N", "{CHAR}k~?~n"}},
             {kCancelKey},
             Outcome::kEnded,
             {'y'}},
        Case{"CancelWithoutAHandlerEnds",
             {{"M", "{TEXT}9~?~x"}},
             {kCancelKey},
             Outcome::kCancelled,
             {}},
        Case{"CharTakesOneKey",
             {{"M", "{CHAR}k~?~{VARIABLE}k~"}},
             {'z'},
             Outcome::kEnded,
             {'z'},
             {{"k", "z"}}},
        Case{"OutOfKeys", {{"M", "{TEXT}9~?~"}}, {}, Outcome::kOutOfKeys, {}},
        Case{"UnknownCommandIsNamed",
             {{"M", "{FOR}i~1~2~1~{END FOR}"}},
             {},
             Outcome::kError,
             {},
             {},
             "{FOR}"},
        Case{"MissingMacroIsNamed", {{"M", "{NEST}GONE~"}}, {}, Outcome::kError, {}, {}, "GONE"},
        Case{"MissingLabelIsNamed",
             {{"M", "{GO}nowhere~"}},
             {},
             Outcome::kError,
             {},
             {},
             "no label nowhere"},
        Case{
            "UnclosedIfIsRefused", {{"M", "{IF}1~a"}}, {}, Outcome::kError, {}, {}, "never closed"},
        Case{"EndlessLoopEnds",
             {{"M", "{LABEL}a~{GO}a~"}},
             {},
             Outcome::kError,
             {},
             {},
             "without end"}),
    [](const auto& info) { return std::string(info.param.name); });

// Macros nested 64 deep run; the 65th stops the run with the limit's message
// (and a macro that nests itself is stopped so, not by the stack).
TEST(InterpreterNesting, SixtyFourDeepRunAndTheNextIsStopped) {
  struct Case {
    int depth;
    Outcome outcome;
    Words typed;
  };
  for (const Case& c : {Case{64, Outcome::kEnded, {'x'}}, Case{65, Outcome::kError, {}}}) {
    std::map<std::string, std::string> macros;
    const auto name = [](int level) {
      return level == 1 ? std::string("M") : "L" + std::to_string(level);
    };
    for (int level = 1; level < c.depth; ++level)
      macros[name(level)] = "{NEST}" + name(level + 1) + "~";
    macros[name(c.depth)] = "x";
    SourceMacros loader(macros);
    ScriptedKeys keys({});
    Interpreter interpreter(loader, keys);
    const RunResult r = interpreter.Run("M");
    EXPECT_EQ(r.outcome, c.outcome) << c.depth << ": " << r.error;
    EXPECT_EQ(interpreter.Typed(), c.typed) << c.depth;
    if (c.outcome == Outcome::kError) {
      EXPECT_NE(r.error.find("nested too deep"), std::string::npos) << r.error;
    }
  }
  SourceMacros itself(std::map<std::string, std::string>{{"M", "{NEST}M~"}});
  ScriptedKeys keys({});
  Interpreter interpreter(itself, keys);
  EXPECT_NE(interpreter.Run("M").error.find("nested too deep"), std::string::npos);
}

// Key words inside a message place and clear, they are not shown.
TEST(PromptDisplay, PositionsClearsAndTheStatusLine) {
  ScreenMemory screen;
  const auto fill = [&screen] {
    for (Cell& c : screen.cells) c.character = 'x';
  };
  fill();
  ShowMessage(screen, Then({0x8008, 0x800C, 0x8010, 0x8029, 0x8002}, Text("Hi")));
  EXPECT_EQ(screen.At(0, 0).character, ' ');   // cleared from the top left
  EXPECT_EQ(screen.At(41, 2).character, 'H');  // column 41, row 2, from 0
  EXPECT_EQ(screen.At(42, 2).character, 'i');
  EXPECT_EQ(screen.cursorColumn, 43);
  fill();
  ShowMessage(screen, Then({0x8010, 0x8001, 0x8016}, Then(Text("ab"), {0x800B})));
  EXPECT_EQ(screen.At(1, 22).character, 'a');
  EXPECT_EQ(screen.At(3, 22).character, ' ');  // {Del to EOL} after the text
  EXPECT_EQ(screen.At(0, 22).character, 'x');  // before the text: kept
  fill();
  ShowMessage(screen, Then(Text("Status"), {0x8011, 0x8016, 0x0129}));
  EXPECT_EQ(screen.At(0, 24).character, 'S');
  EXPECT_EQ(screen.At(6, 24).character, 0x82);  // é as CP437, the codes not shown
  EXPECT_EQ(screen.At(7, 24).character, ' ');   // the status line was cleared
  EXPECT_EQ(screen.At(0, 23).character, 'x');   // and nothing else
}

}  // namespace
}  // namespace tq::wpm
