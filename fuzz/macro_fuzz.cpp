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
#include "wpoutput/macro_words.h"

namespace {

using namespace tq::wpm;

// Every name loads the one macro under test.
class OneMacro : public MacroLoader {
 public:
  explicit OneMacro(std::shared_ptr<const Program> program) : program_(std::move(program)) {}
  tq::Result<std::shared_ptr<const Program>> Load(std::string_view) override { return program_; }

 private:
  std::shared_ptr<const Program> program_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const tq::Result<std::vector<uint16_t>> body = MacroBody(bytes);
  if (body) {
    CheckArgumentKinds(*body);
    DisassembleInEditorLayout(*body);
    tq::Result<Program> built = BuildProgram(*body);
    if (built) {
      OneMacro loader(std::make_shared<const Program>(std::move(*built)));
      ScriptedKeys keys({'1', tq::macro::key::kEnter, '+', tq::macro::key::kEnter,
                         tq::macro::key::kCancel, tq::macro::key::kEnter});
      Interpreter interpreter(loader, keys);
      interpreter.SetStepLimit(20000);
      interpreter.Run("FUZZ");
    }
  }

  const tq::Result<std::vector<uint16_t>> a = Assemble(bytes);
  if (a) {
    const std::vector<uint16_t>& words = *a;
    const tq::Result<std::vector<uint16_t>> again = Assemble(Disassemble(words));
    // A 0000h word ends the disassembly, so compare up to the first one.
    size_t end = 0;
    while (end < words.size() && words[end] != 0) ++end;
    if (!again || again->size() != end + 1 ||
        !std::equal(again->begin(), again->begin() + static_cast<long>(end), words.begin())) {
      std::abort();
    }
    // Without layout words of its own, the laid-out source adds only layout.
    std::vector<uint16_t> bare(words.begin(), words.begin() + static_cast<long>(end));
    if (std::none_of(bare.begin(), bare.end(), tq::macro::IsLayout)) {
      tq::Result<std::vector<uint16_t>> laid = Assemble(DisassembleInEditorLayout(bare));
      if (!laid) std::abort();
      std::erase_if(*laid, [](uint16_t w) { return w == 0x0009 || w == 0x000A; });
      laid->pop_back();  // the end word
      if (*laid != bare) std::abort();
    }
  }
  return 0;
}
