// The assembler's checks of argument kinds, and the editor layout of -d: a
// table of sources that must warn, with the line named, and sources that
// must not.
#include "wpmacro/argument_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wpmacro/assembler.h"
#include "wpmacro/editor_layout.h"

namespace tq::wpm {
namespace {

std::vector<uint16_t> Words(const char* source) {
  const Result<std::vector<uint16_t>> a = Assemble(source);
  if (!a) {
    ADD_FAILURE() << source << ": " << a.error();
    return {};
  }
  return *a;
}

TEST(ArgumentCheck, WarnsWhereWordPerfectReadsAnotherKindAndNamesTheLine) {
  struct Case {
    const char* source;
    size_t line;          // 0: no warning
    const char* message;  // a part of it
  };
  const Case cases[] = {
      {"{ASSIGN}n~{LEN}{VAR 9}~~", 1, "{LEN} takes a variable's name: {VAR 9}"},
      {"a\nb\n{ASSIGN}c~{MID}{VARIABLE}t~~0~1~~", 3, "{MID} takes a variable's name: {VARIABLE}"},
      {"\n{IF EXISTS}{VAR 1}~{END IF}", 2, "{IF EXISTS}"},
      // Inside another command's argument the check still applies.
      {"{WHILE}{VARIABLE}Pos~<{LEN}{VAR 9}~~{END WHILE}", 1, "{LEN}"},
      {"{;}a\ncomment~\n{ON CANCEL}End~", 3, "text is no action"},
      {"{ON ERROR}{PROMPT}x~~", 1, "{PROMPT} is no action"},
      {"{ON NOT FOUND}{GO}a~{QUIT}~", 1, "more than one command"},
      {"{LEN}9~{MID}9~{VARIABLE}Pos~~1~{IF EXISTS}x~{END IF}", 0, ""},
      // The name may be built from a command's result, and the offset may
      // hold variables: neither is the name argument holding a text.
      {"{LEN}{MID}9~0~1~~{MID}t~{VARIABLE}n~-9~{VAR 3}~", 0, ""},
      {"{ON CANCEL}{GO}End~~{ON ERROR}~{ON NOT FOUND}\t{RETURN}\n~", 0, ""},
      {"{ON CANCEL}{CALL}{VARIABLE}x~~~", 0, ""},
      // A comment is never read as commands.
      {"{;}{LEN}{VAR 9}~", 0, ""},
  };
  for (const Case& c : cases) {
    const std::vector<MacroWarning> warnings = CheckArgumentKinds(Words(c.source));
    if (c.line == 0) {
      EXPECT_TRUE(warnings.empty()) << c.source << ": " << warnings.front().message;
      continue;
    }
    ASSERT_EQ(warnings.size(), 1u) << c.source;
    EXPECT_EQ(warnings[0].line, c.line) << c.source;
    EXPECT_NE(warnings[0].message.find(c.message), std::string::npos)
        << c.source << ": " << warnings[0].message;
  }
}

TEST(EditorLayout, OneCommandALineWithBlocksIndentedAndMessagesBrokenAtEachPlace) {
  const std::vector<uint16_t> words = Words(
      "{IF}\"{VAR 9}\"=\"1\"~{ASSIGN}1~C:\\X.PF~{ELSE}ab{RETURN}{END IF}"
      "{PROMPT}{^Q}{^P}{^A}{^B}1  One{^P}{^A}{^P}16  Row 16~{RETURN}");
  EXPECT_EQ(DisassembleInEditorLayout(words),
            "{IF}\"{VAR 9}\"=\"1\"~\n"
            "\t{ASSIGN}1~C:\\X.PF~\n"
            "{ELSE}\n"
            "\tab\n"
            "\t{RETURN}\n"
            "{END IF}\n"
            "{PROMPT}{^Q}\n"
            "\t{^P}{^A}{^B}1  One\n"
            "\t{^P}{^A}{^P}16  Row 16~\n"
            "{RETURN}\n");
  // What the layout adds is layout only: assembled again, the macro is the
  // same once the layout words are left out.
  std::vector<uint16_t> again = Words(DisassembleInEditorLayout(words).c_str());
  std::erase_if(again, [](uint16_t w) { return w == 0x0009 || w == 0x000A; });
  EXPECT_EQ(again, words);
}

TEST(EditorLayout, AMacroWithLayoutOfItsOwnIsShownAsWritten) {
  const char* source = "{IF}1~\n  x{END IF}{RETURN}";
  EXPECT_EQ(DisassembleInEditorLayout(Words(source)), source);
}

}  // namespace
}  // namespace tq::wpm
