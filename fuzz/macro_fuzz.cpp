// Arbitrary bytes as a macro file run by the interpreter (with a few keys and
// a small step bound), checked for argument kinds and laid out as the macro
// editor shows it, and as macro source through the assembler. Whatever the
// input, the run ends with an outcome, and what assembles disassembles (plain
// or laid out) to a source that assembles to the same words, layout aside.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "wpmacro/argument_check.h"
#include "wpmacro/assembler.h"
#include "wpmacro/disassembler.h"
#include "wpmacro/editor_layout.h"
#include "wpmacro/interpreter.h"
#include "wpmacro/macro_file.h"

namespace {

using namespace tq::wpm;

// Every name loads the one macro under test.
class OneMacro : public MacroLoader {
 public:
  explicit OneMacro(std::shared_ptr<const Program> program) : program_(std::move(program)) {}
  LoadedMacro Load(std::string_view name) override { return {program_, std::string(name), {}}; }

 private:
  std::shared_ptr<const Program> program_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  auto body = MacroBody(bytes);
  if (auto* words = std::get_if<std::vector<uint16_t>>(&body)) {
    CheckArgumentKinds(*words);
    DisassembleInEditorLayout(*words);
    ProgramOrError built = BuildProgram(*words);
    if (built.program) {
      OneMacro loader(std::make_shared<const Program>(std::move(*built.program)));
      ScriptedKeys keys({'1', tq::macro::key::kEnter, '+', tq::macro::key::kEnter,
                         tq::macro::key::kCancel, tq::macro::key::kEnter});
      Interpreter interpreter(loader, keys);
      interpreter.SetStepLimit(20000);
      interpreter.Run("FUZZ");
    }
  }

  const Assembly a = Assemble(bytes);
  if (!a.error) {
    const Assembly again = Assemble(Disassemble(a.words));
    // A 0000h word ends the disassembly, so compare up to the first one.
    size_t end = 0;
    while (end < a.words.size() && a.words[end] != 0) ++end;
    if (again.error || again.words.size() != end + 1 ||
        !std::equal(again.words.begin(), again.words.begin() + static_cast<long>(end),
                    a.words.begin())) {
      std::abort();
    }
    // Without layout words of its own, the laid-out source adds only layout.
    std::vector<uint16_t> bare(a.words.begin(), a.words.begin() + static_cast<long>(end));
    if (std::none_of(bare.begin(), bare.end(),
                     [](uint16_t w) { return w == 0x0009 || w == 0x000A || w == 0x000D; })) {
      Assembly laid = Assemble(DisassembleInEditorLayout(bare));
      if (laid.error) std::abort();
      std::erase_if(laid.words, [](uint16_t w) { return w == 0x0009 || w == 0x000A; });
      laid.words.pop_back();  // the end word
      if (laid.words != bare) std::abort();
    }
  }
  return 0;
}
