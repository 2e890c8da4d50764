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
  // Takes the table by value and moves it in, so the loader owns its copy and the map in the test
  // case stays as it was.
  explicit SourceMacros(std::map<std::string, std::string> sources)
      : sources_(std::move(sources)) {}
  // Looks the name up exactly as given, case included, then takes its source through Assemble and
  // BuildProgram. Nothing is kept between calls: a name asked for twice is assembled twice, and a
  // source that no run asks for is never checked.
  Result<std::shared_ptr<const Program>> Load(std::string_view name) override {
    const auto it = sources_.find(std::string(name));
    if (it == sources_.end()) {
      // A missing macro is a result the tests want, not a mistake in them: MissingMacroIsNamed
      // looks for GONE in the run's error, and OnErrorRunsWhenAMacroIsMissing expects the {ON
      // ERROR} action to run instead.
      return Status::Described("cannot find the macro " + std::string(name), ENOENT);
    }
    Result<std::vector<uint16_t>> words = Assemble(it->second);
    if (!words) {
      // A source that does not assemble is a mistake in the test's own table. Recording a failure
      // here keeps it from passing for the error that a kError case is waiting for.
      ADD_FAILURE() << name << ": " << words.error();
      return words.status();
    }
    Result<Program> built = BuildProgram(std::move(*words));
    // No test failure is recorded for a program that assembles but cannot be built. The error goes
    // back to the caller, so that a case can expect it.
    if (!built) return built.status();
    // The program is const and shared, so the caller can hold on to it after this call without
    // copying it.
    return std::make_shared<const Program>(std::move(*built));
  }

 private:
  std::map<std::string, std::string> sources_;
};

// Turns plain text into the words of its keys. A case that needs Enter after the text adds it
// itself, as in Then(Text("12"), kEnter).
Words Text(std::string_view s) {
  return ScriptedKeys::Typed(s, false);
}

// Joins two word lists, a first. Since a is taken by value, the append works on a copy and a
// shared list such as kEnter is not changed.
Words Then(Words a, const Words& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One macro run and what must come of it. The last two members have defaults, so a row may stop
// after typed; a row that gives an error must still write {} for variables to reach it, because
// the members are filled in order.
struct Case {
  // Also becomes the name of the test, so it must be unique within its suite and hold only letters
  // and digits, as GoogleTest requires of parameter names.
  const char* name;
  std::map<std::string, std::string> macros;  // runs "M"
  // Every key listed must be used up by the run. Spare keys fail the case.
  Words keys;
  Outcome outcome;
  // The whole of what the run types, in order, also when it ends early:
  // BreakOutsideABlockIsRefused still expects the 'a' typed before the error.
  Words typed;
  // Only the variables named here are compared. Others that the run sets go unnoticed, so a row
  // should list each one it is about.
  std::map<std::string, std::string> variables = {};
  const char* error = "";  // a part of the error, for kError
};

// GoogleTest finds this function through the namespace of Case, so it has to stay beside the
// struct. Without it a failure would print the bytes of the struct instead of the case's name.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// Empty because each run builds its own loader, keys and interpreter. It exists to carry the
// parameter and to let both tables below share one test body.
class InterpreterCase : public ::testing::TestWithParam<Case> {};

// Runs macro "M" of the case with its scripted keys, then compares the outcome, the error, the
// typed words, the variables and the keys left over. These are EXPECT checks, so one failing run
// shows all its differences at once.
TEST_P(InterpreterCase, Runs) {
  const Case& c = GetParam();
  SourceMacros loader(c.macros);
  // Declared before the interpreter and so destroyed after it. The same object is asked at the end
  // how many keys are left, which works because the interpreter reads from it and not from a copy.
  ScriptedKeys keys(c.keys);
  Interpreter interpreter(loader, keys);
  // EndlessLoopEnds jumps back to its own label for ever and must be stopped with an error. The
  // limit has to stay well above what the other cases need, or they would be stopped too.
  interpreter.SetStepLimit(100000);
  const RunResult r = interpreter.Run("M");
  EXPECT_EQ(r.outcome, c.outcome) << r.error;
  // An empty string is found in any text, so a row without an error part passes here whatever the
  // run reports. The outcome check above is what catches an unexpected error in such a row.
  EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
  EXPECT_EQ(interpreter.Typed(), c.typed);
  for (const auto& [name, value] : c.variables) {
    EXPECT_EQ(interpreter.Variable(name), value) << name;
  }
  // Catches a run that ends before it has read its input. In OnCancelGoRunsTheJump both the '1'
  // and the Cancel after it must be taken, though neither is typed.
  EXPECT_EQ(keys.Left(), 0u);
}

// A list of one key rather than a bare word, since Then joins two lists.
const Words kEnter = {macro::key::kEnter};

// Flow of control, typing and input. In the chain case M sets A as the chain, then nests N, which
// sets B and types n; back in M, m is typed, and only when M ends does the chain run. B has
// replaced A by then, so the result is n, m, b. In NestedIfSkipsWhole the false outer {IF} must
// pass over the inner {ELSE} and {END IF} and stop at its own {ELSE}, giving d and e. Taking the
// first {ELSE} it met would type b.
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
        Case{"CancelWithoutAHandlerEnds",
             {{"M", "{TEXT}9~?~x"}},
             {macro::key::kCancel},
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

// One row for each command whose argument kind WordPerfect's command list
// fixes, each written so that reading the argument as the other kind (a text
// for a name, a label for an action, logical for bitwise) gives another
// result.
INSTANTIATE_TEST_SUITE_P(
    ArgumentKinds, InterpreterCase,
    ::testing::Values(
        Case{"AssignNameIsExpanded",
             {{"M", "{ASSIGN}n~x~{ASSIGN}{VARIABLE}n~~C:\\TQUILL\\-CRT1.PF~"}},
             {},
             Outcome::kEnded,
             {},
             {{"x", "C:\\TQUILL\\-CRT1.PF"}}},
        Case{"VariableNameIsExpanded",
             {{"M", "{ASSIGN}a~b~{ASSIGN}b~c~{VARIABLE}{VARIABLE}a~~"}},
             {},
             Outcome::kEnded,
             {'c'}},
        Case{"LenTakesAName",
             {{"M", "{ASSIGN}9~23~{ASSIGN}n~{LEN}9~~"}},
             {},
             Outcome::kEnded,
             {},
             {{"n", "2"}}},
        // The text of var 9 names the variable measured.
        Case{"LenOfAVarIsTheLengthOfTheVariableItNames",
             {{"M",
               "{ASSIGN}9~23~{ASSIGN}n~{LEN}{VAR 9}~~{ASSIGN}23~abcd~{ASSIGN}m~{LEN}{VAR 9}~~"}},
             {},
             Outcome::kEnded,
             {},
             {{"n", "0"}, {"m", "4"}}},
        Case{"MidTakesANameAndCountsFromZero",
             {{"M",
               "{ASSIGN}9~23~{ASSIGN}a~{MID}9~0~1~~{ASSIGN}b~{MID}9~1~5~~"
               "{ASSIGN}t~C:\\CATEGORY~{ASSIGN}c~{MID}t~{LEN}t~-8~8~~{ASSIGN}d~{MID}t~20~1~~"}},
             {},
             Outcome::kEnded,
             {},
             {{"a", "2"}, {"b", "3"}, {"c", "CATEGORY"}, {"d", ""}}},
        Case{"MidOffsetThatIsNoNumberIsRefused",
             {{"M", "{ASSIGN}9~23~{ASSIGN}a~{MID}9~x~1~~"}},
             {},
             Outcome::kError,
             {},
             {},
             "\"x\" is no number"},
        // {KTON} reads its argument's first word, not a variable of that name.
        Case{"KtonTakesTheFirstWordOfItsArgument",
             {{"M", "{ASSIGN}Ch~5~{ASSIGN}a~{KTON}{VARIABLE}Ch~~~{ASSIGN}b~{KTON}Ch~~"}},
             {},
             Outcome::kEnded,
             {},
             {{"a", "53"}, {"b", "67"}}},
        Case{"KtonOfNothingIsRefused",
             {{"M", "{ASSIGN}a~{KTON}{VARIABLE}none~~~"}},
             {},
             Outcome::kError,
             {},
             {},
             "{KTON}"},
        Case{"NtokTakesANumber",
             {{"M", "{ASSIGN}n~64~{ASSIGN}c~{NTOK}{VARIABLE}n~+1~~{NTOK}32768~"}},
             {},
             Outcome::kEnded,
             {0x8000},
             {{"c", "A"}}},
        // The last key code is a key like any other; the one past it is none.
        Case{"NtokOfTheLastKeyCodeTypesIt", {{"M", "{NTOK}65535~"}}, {}, Outcome::kEnded, {0xFFFF}},
        Case{"NtokPastTheLastKeyCodeIsRefused",
             {{"M", "{NTOK}65536~"}},
             {},
             Outcome::kError,
             {},
             {},
             "65536 is no key code"},
        Case{"NtokOfATextIsRefused",
             {{"M", "{NTOK}A~~"}},
             {},
             Outcome::kError,
             {},
             {},
             "\"A\" is no number"},
        Case{"AndOrNotAreBitwise",
             {{"M", "{IF}2&1~a{ELSE}b{END IF}{IF}!1~c{ELSE}d{END IF}{IF}(4092&36)=36~e{END IF}"}},
             {},
             Outcome::kEnded,
             {'b', 'c', 'e'}},
        Case{"AConditionThatIsNoNumberIsRefused",
             {{"M", "{IF}\"x\"~a{END IF}"}},
             {},
             Outcome::kError,
             {},
             {},
             "is no condition"},
        Case{"IfExistsTakesAName",
             {{"M",
               "{ASSIGN}v~~{ASSIGN}n~v~{IF EXISTS}{VARIABLE}n~~a{ELSE}b{END IF}"
               "{IF EXISTS}w~c{ELSE}d{END IF}"}},
             {},
             Outcome::kEnded,
             {'a', 'd'}},
        Case{"GoLabelIsExpanded",
             {{"M", "{ASSIGN}t~e~{GO}{VARIABLE}t~~x{LABEL}e~y"}},
             {},
             Outcome::kEnded,
             {'y'}},
        Case{"CallReturnsToTheWordAfterIt",
             {{"M", "{CALL}s~b{QUIT}{LABEL}s~a{RETURN}"}},
             {},
             Outcome::kQuit,
             {'a', 'b'}},
        Case{"OnCancelGoRunsTheJump",
             {{"M", "{ON CANCEL}{GO}e~~{TEXT}9~?~x{LABEL}e~y"}},
             {'1', macro::key::kCancel},
             Outcome::kEnded,
             {'y'}},
        // A bare name is no action: WordPerfect's syntax gives it no reading.
        Case{"OnCancelWithTextIsRefused",
             {{"M", "{ON CANCEL}e~{TEXT}9~?~x{LABEL}e~y"}},
             {},
             Outcome::kError,
             {},
             {},
             "text is no action"},
        Case{"OnCancelWithTwoCommandsIsRefused",
             {{"M", "{ON CANCEL}{GO}e~{QUIT}~{LABEL}e~"}},
             {},
             Outcome::kError,
             {},
             {},
             "more than one command"},
        Case{"OnCancelEmptyIgnoresTheCancel",
             {{"M", "{ON CANCEL}~{NEST}N~z"}, {"N", "{CHAR}k~?~n"}},
             {macro::key::kCancel},
             Outcome::kEnded,
             {'z'}},
        Case{"OnCancelCallReturnsToWhereTheCancelWas",
             {{"M", "{ON CANCEL}{CALL}h~~{CHAR}k~?~b{QUIT}{LABEL}h~a{RETURN}"}},
             {macro::key::kCancel},
             Outcome::kQuit,
             {'a', 'b'}},
        Case{"OnCancelQuit",
             {{"M", "{CHAIN}A~{ON CANCEL}{QUIT}~{CHAR}k~?~x"}, {"A", "a"}},
             {macro::key::kCancel},
             Outcome::kQuit,
             {}},
        Case{"CancelEndsNestedMacrosUpToTheAction",
             {{"M", "{ON CANCEL}{GO}c~~{NEST}N~x{LABEL}c~y"}, {"N", "{CHAR}k~?~n"}},
             {macro::key::kCancel},
             Outcome::kEnded,
             {'y'}},
        Case{"ReturnCancelRunsTheCallersAction",
             {{"M", "{ON CANCEL}{GO}c~~{NEST}N~x{LABEL}c~y"}, {"N", "{RETURN CANCEL}n"}},
             {},
             Outcome::kEnded,
             {'y'}},
        // The macro that returns is ended first: its own action is not the
        // caller's.
        Case{"ReturnCancelSkipsTheReturningMacrosOwnAction",
             {{"M", "{ON CANCEL}{GO}c~~{NEST}N~x{LABEL}c~y"},
              {"N", "{ON CANCEL}{GO}n~~{RETURN CANCEL}z{LABEL}n~w"}},
             {},
             Outcome::kEnded,
             {'y'}},
        // The action's label is read when the condition arises.
        Case{"OnErrorRunsWhenAMacroIsMissing",
             {{"M", "{ASSIGN}t~x~{ON ERROR}{GO}{VARIABLE}t~~~{ASSIGN}t~e~{NEST}GONE~x{LABEL}e~y"}},
             {},
             Outcome::kEnded,
             {'y'}},
        Case{"OnNotFoundRunsOnReturnNotFound",
             {{"M", "{ON NOT FOUND}{GO}e~~{NEST}N~x{LABEL}e~y"}, {"N", "{RETURN NOT FOUND}"}},
             {},
             Outcome::kEnded,
             {'y'}},
        Case{"ReturnErrorWithoutAnActionEndsWithAnError",
             {{"M", "{NEST}N~x"}, {"N", "{RETURN ERROR}"}},
             {},
             Outcome::kError,
             {},
             {},
             "{RETURN ERROR}"},
        Case{"BreakLeavesTheInnermostBlock",
             {{"M",
               "{WHILE}1~{IF}1~a{BREAK}b{END IF}c{BREAK}d{END WHILE}e"
               "{ON CANCEL}{BREAK}~{IF}1~{CHAR}k~?~f{END IF}g"}},
             {macro::key::kCancel},
             Outcome::kEnded,
             {'a', 'c', 'e', 'g'}},
        // An {IF} that has just closed is no longer around the {BREAK}.
        Case{"BreakRightAfterAClosedIfLeavesTheLoop",
             {{"M", "{WHILE}1~{IF}1~a{END IF}{BREAK}b{END WHILE}c"}},
             {},
             Outcome::kEnded,
             {'a', 'c'}},
        Case{"BreakOutsideABlockIsRefused",
             {{"M", "a{BREAK}b"}},
             {},
             Outcome::kError,
             {'a'},
             {},
             "no {IF} or {WHILE}"},
        Case{"RestartLeavesNoCallerToReturnTo",
             {{"M", "{NEST}N~m"}, {"N", "{RESTART}n"}},
             {},
             Outcome::kEnded,
             {'n'}},
        Case{"CancelOffMakesCancelAKey",
             {{"M", "{CANCEL OFF}{CHAR}k~?~{VARIABLE}k~{CANCEL ON}{CHAR}j~?~x"}},
             {macro::key::kCancel, macro::key::kCancel},
             Outcome::kCancelled,
             {macro::key::kCancel}}),
    [](const auto& info) { return std::string(info.param.name); });

// WordPerfect runs macros and subroutines 30 levels deep, the main macro
// counted: a {NEST} or {CALL} past that ends the run.
TEST(InterpreterLevels, ThirtyLevelsOfNestAndCallRunAndTheThirtyFirstIsRefused) {
  // {NEST}M~ starts the macro again and {CALL}top~ jumps to a subroutine within it. Both go
  // through the same depths, so that each is shown to count towards the one limit.
  for (const char* call : {"{NEST}M~", "{CALL}top~"}) {
    // One depth below the limit, the limit itself and one above, so that a limit wrong by one in
    // either direction fails.
    for (int depth : {29, 30, 31}) {
      // S is level 1 and sets d to 1, so the first M, at level 2, sees d = 1, and M at level n
      // sees d = n - 1. It goes deeper while d < depth - 1. For depth 30 the M at level 30 sees 29
      // < 29, which is false, and stops there. For depth 31 it sees 29 < 30 and asks for level 31.
      SourceMacros loader(
          {{"S", "{ASSIGN}d~1~{NEST}M~"},
           {"M", std::string("{LABEL}top~{IF}{VARIABLE}d~<") + std::to_string(depth - 1) +
                     "~{ASSIGN}d~{VARIABLE}d~+1~" + call + "{END IF}."}});
      // The macros read no input, so the key list is empty.
      ScriptedKeys keys({});
      Interpreter interpreter(loader, keys);
      // S and the first M are two levels; each pass adds one.
      const RunResult r = interpreter.Run("S");
      if (depth <= 30) {
        EXPECT_EQ(r.outcome, Outcome::kEnded) << call << depth << r.error;
      } else {
        EXPECT_EQ(r.outcome, Outcome::kError) << call << depth;
        // The outcome alone would also accept some other error, such as a macro that fails to
        // load, so the message must name the limit.
        EXPECT_NE(r.error.find("30 levels"), std::string::npos) << r.error;
      }
    }
  }
}

// Key words inside a message place and clear, they are not shown.
TEST(PromptDisplay, PositionsClearsAndTheStatusLine) {
  // One screen serves all three messages, and it is filled again before each so that nothing from
  // the message before can satisfy a check.
  ScreenMemory screen;
  // Fills the screen with a character that no message here contains. A cell that was cleared then
  // reads ' ' and a cell that was left alone reads 'x'. Only the characters are reset; the cursor
  // stays where the last message left it.
  const auto fill = [&screen] {
    for (Cell& c : screen.cells) c.character = 'x';
  };
  fill();
  // {Home} and {Del to EOP} clear the screen from its top left corner. {^P} then takes the next
  // two words as column and row, held in their low bytes: 0x8029 is column 41 and 0x8002 is row 2.
  ShowMessage(screen, Then({0x8008, 0x800C, 0x8010, 0x8029, 0x8002}, Text("Hi")));
  EXPECT_EQ(screen.At(0, 0).character, ' ');   // cleared from the top left
  EXPECT_EQ(screen.At(41, 2).character, 'H');  // column 41, row 2, from 0
  EXPECT_EQ(screen.At(42, 2).character, 'i');
  // Two characters written from column 41 leave the cursor at 41 + 2 = 43.
  EXPECT_EQ(screen.cursorColumn, 43);
  fill();
  // 0x8001 and 0x8016 after {^P} give column 1 and row 22. The text fills columns 1 and 2, so the
  // 0x800B behind it clears from column 3 onwards.
  ShowMessage(screen, Then({0x8010, 0x8001, 0x8016}, Then(Text("ab"), {0x800B})));
  EXPECT_EQ(screen.At(1, 22).character, 'a');
  EXPECT_EQ(screen.At(3, 22).character, ' ');  // {Del to EOL} after the text
  EXPECT_EQ(screen.At(0, 22).character, 'x');  // before the text: kept
  fill();
  // With no {^P} in it, this message goes to row 24. The word 0x8016 was a row in the message
  // before, but here it follows 0x8011 and must neither move the text nor take up a cell.
  ShowMessage(screen, Then(Text("Status"), {0x8011, 0x8016, 0x0129}));
  EXPECT_EQ(screen.At(0, 24).character, 'S');
  // The six letters of Status fill columns 0 to 5. The next character lands in column 6 only if
  // the two key words between them take no room.
  EXPECT_EQ(screen.At(6, 24).character, 0x82);  // é as CP437, the codes not shown
  EXPECT_EQ(screen.At(7, 24).character, ' ');   // the status line was cleared
  EXPECT_EQ(screen.At(0, 23).character, 'x');   // and nothing else
}

}  // namespace
}  // namespace tq::wpm
