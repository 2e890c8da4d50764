/*
 * Finds the jump targets, blocks and label positions of a macro body in one forward pass.
 * BuildProgram moves on with SkipCommand, which leaves arguments to SkipArgument, and that calls
 * SkipCommand again for a command inside one. A stack of open blocks pairs each closing command
 * with its opening one. InnermostBlock later searches the sorted result.
 */
#include "wpmacro/program.h"

#include <algorithm>
#include <cctype>

#include "wpoutput/macro_words.h"

namespace tq::wpm {

namespace {

constexpr uint16_t kTilde = '~';
using macro::ArgumentCount, macro::IsCommand, macro::kEndWord, macro::kListArguments;
using macro::cmd::kElse, macro::cmd::kEndIf, macro::cmd::kEndWhile, macro::cmd::kIf,
    macro::cmd::kIfExists, macro::cmd::kLabel, macro::cmd::kWhile;

std::string At(size_t i) {
  return " at word " + std::to_string(i);
}

}  // namespace

// In {IF}{VARIABLE}x~=1~ the first '~' closes the argument of {VARIABLE}, the second that of {IF}.
// The end word is not stepped over, so BuildProgram's loop still meets it and stops.
size_t SkipArgument(const std::vector<uint16_t>& words, size_t at) {
  while (at < words.size()) {
    const uint16_t w = words[at];
    if (w == kTilde) return at + 1;
    if (w == kEndWord) return at;  // the macro ends inside the argument
    at = IsCommand(w) ? SkipCommand(words, at) : at + 1;
  }
  return at;
}

size_t SkipCommand(const std::vector<uint16_t>& words, size_t at) {
  const int count = ArgumentCount(words[at]);
  ++at;
  if (count == kListArguments) {
    // Arguments up to and including an empty one.
    while (at < words.size() && words[at] != kTilde && words[at] != kEndWord) {
      at = SkipArgument(words, at);
    }
    // A '~' where an argument would start is the empty one that ends the list.
    return at < words.size() && words[at] == kTilde ? at + 1 : at;
  }
  for (int i = 0; i < count; ++i) at = SkipArgument(words, at);
  return at;
}

std::string NameKey(const std::vector<uint16_t>& name) {
  std::string key;
  for (const uint16_t w : name) {
    if (macro::IsLayout(w)) continue;
    key += w < 0x80 ? static_cast<char>(std::toupper(w)) : '?';
  }
  return key;
}

Result<Program> BuildProgram(std::vector<uint16_t> words) {
  Program p;
  p.jump.assign(words.size(), 0);
  struct Open {
    uint16_t word;
    size_t at;
    size_t elseAt;  // 0 when none yet
  };
  std::vector<Open> open;
  size_t i = 0;
  while (i < words.size() && words[i] != kEndWord) {
    const uint16_t w = words[i];
    if (!IsCommand(w)) {
      ++i;
      continue;
    }
    const size_t next = SkipCommand(words, i);
    if (w == kIf || w == kIfExists || w == kWhile) {
      open.push_back({w == kIfExists ? kIf : w, i, 0});
    } else if (w == kElse) {
      if (open.empty() || open.back().word != kIf || open.back().elseAt != 0) {
        return Status::Described("{ELSE} without its {IF}" + At(i));
      }
      open.back().elseAt = i;
      // With {IF} at 0, its argument in words 1 and 2, {ELSE} at 4 and {END IF} at 6, the {IF}
      // jumps to 5, the {ELSE} to 7, and the block runs from 0 to 7.
      p.jump[open.back().at] = static_cast<uint32_t>(next);
    } else if (w == kEndIf) {
      if (open.empty() || open.back().word != kIf) {
        return Status::Described("{END IF} without its {IF}" + At(i));
      }
      const Open o = open.back();
      open.pop_back();
      p.blocks.push_back({static_cast<uint32_t>(o.at), static_cast<uint32_t>(next)});
      if (o.elseAt != 0) {
        p.jump[o.elseAt] = static_cast<uint32_t>(next);
      } else {
        p.jump[o.at] = static_cast<uint32_t>(next);
      }
    } else if (w == kEndWhile) {
      if (open.empty() || open.back().word != kWhile) {
        return Status::Described("{END WHILE} without its {WHILE}" + At(i));
      }
      p.jump[open.back().at] = static_cast<uint32_t>(next);
      p.jump[i] = static_cast<uint32_t>(open.back().at);
      p.blocks.push_back({static_cast<uint32_t>(open.back().at), static_cast<uint32_t>(next)});
      open.pop_back();
    } else if (w == kLabel) {
      // When {LABEL} is the last word, next is i + 1, and next - 1 alone would end the range
      // before its start.
      const std::vector<uint16_t> name(
          words.begin() + static_cast<std::ptrdiff_t>(i + 1),
          words.begin() + static_cast<std::ptrdiff_t>(next > i + 1 ? next - 1 : i + 1));
      // Of two labels with the same key, emplace keeps the first.
      p.labels.emplace(NameKey(name), static_cast<uint32_t>(next));
    }
    i = next;
  }
  if (!open.empty()) {
    return Status::Described(std::string(open.back().word == kIf ? "{IF}" : "{WHILE}") +
                             At(open.back().at) + " is never closed");
  }
  // Blocks are stored as they close, inner before outer, but InnermostBlock relies on rising
  // starts to stop early.
  std::sort(p.blocks.begin(), p.blocks.end(),
            [](const Program::Block& a, const Program::Block& b) { return a.start < b.start; });
  p.words = std::move(words);
  return p;
}

const Program::Block* InnermostBlock(const Program& program, size_t at) {
  // Blocks nest, so the innermost one around `at` is the last to start before
  // it among those that end after it.
  const Program::Block* found = nullptr;
  for (const Program::Block& b : program.blocks) {
    // An opening word is not inside its own block. With blocks 0 to 20 and 3 to 8, position 5
    // finds the second and position 10 the first.
    if (b.start >= at) break;
    if (at < b.end) found = &b;
  }
  return found;
}

}  // namespace tq::wpm
