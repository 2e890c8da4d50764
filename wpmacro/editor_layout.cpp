/*
 * Turns macro words into an indented listing. Words that carry layout before the end word go
 * straight to Disassemble; others go through Layout, whose Run cuts them into stretches of text
 * and single commands, has Disassemble spell each piece, and writes it at the current block depth.
 */
#include "wpmacro/editor_layout.h"

#include <vector>

#include "wpmacro/disassembler.h"
#include "wpmacro/program.h"
#include "wpoutput/macro_words.h"

namespace tq::wpm {

namespace {

namespace cmd = macro::cmd;
using macro::IsCommand;

// Layout words after the end word do not count, as Disassemble stops there too.
bool HasLayout(std::span<const uint16_t> words) {
  for (const uint16_t w : words) {
    if (w == macro::kEndWord) return false;
    if (macro::IsLayout(w)) return true;
  }
  return false;
}

// {PROMPT}, {CHAR}, {TEXT}, {STATUS PROMPT}, {INPUT}.
bool TakesAMessage(uint16_t w) {
  return macro::HasArgumentOfKind(w, macro::ArgumentKind::kMessage);
}

class Layout {
 public:
  explicit Layout(std::span<const uint16_t> words) : words_(words.begin(), words.end()) {}

  std::string Run() {
    size_t i = 0;
    size_t textFrom = 0;
    bool inText = false;
    while (i < words_.size() && words_[i] != macro::kEndWord) {
      const uint16_t w = words_[i];
      if (!IsCommand(w)) {
        if (!inText) textFrom = i;
        inText = true;
        ++i;
        continue;
      }
      if (inText) Line(Source(textFrom, i));
      inText = false;
      const size_t next = SkipCommand(words_, i);
      // The level drops before the line is written and rises after it, so {ELSE} stands level with
      // its {IF}. The guard keeps an end without a block from wrapping the unsigned depth.
      if (w == cmd::kElse || w == cmd::kEndIf || w == cmd::kEndWhile) {
        if (depth_ > 0) --depth_;
      }
      Line(TakesAMessage(w) ? Message(i, next) : Source(i, next));
      if (w == cmd::kIf || w == cmd::kIfExists || w == cmd::kWhile || w == cmd::kElse) ++depth_;
      i = next;
    }
    // Text at the end has no command after it to write it out.
    if (inText) Line(Source(textFrom, i));
    return out_;
  }

 private:
  std::string Source(size_t from, size_t to) const {
    return Disassemble(std::span<const uint16_t>(words_).subspan(from, to - from));
  }

  // A message broken before each {^P} but one right after the command, one
  // level further in. The two words after a {^P} are its column and row, key
  // words that may be {^P} themselves (row 16).
  std::string Message(size_t from, size_t to) const {
    std::string text;
    size_t part = from;
    for (size_t j = from + 1; j < to;) {
      if (words_[j] != macro::key::kCtrlP) {
        ++j;
        continue;
      }
      if (j > from + 1) {
        text += Source(part, j) + "\n" + std::string(depth_ + 1, '\t');
        part = j;
      }
      // The step may pass `to` in a message that is cut off; j is then only compared with it, not
      // used to cut.
      j += 3;
    }
    return text + Source(part, to);
  }

  void Line(const std::string& text) {
    out_ += std::string(depth_, '\t');
    out_ += text;
    out_ += '\n';
  }

  std::vector<uint16_t> words_;
  size_t depth_ = 0;
  std::string out_;
};

}  // namespace

std::string DisassembleInEditorLayout(std::span<const uint16_t> words) {
  if (HasLayout(words)) return Disassemble(words);
  return Layout(words).Run();
}

}  // namespace tq::wpm
