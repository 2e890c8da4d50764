#include "wpmacro/program.h"

#include <cctype>

#include "wpmacro/macro_names.h"

namespace tq::wpm {

namespace {

constexpr uint16_t kTilde = '~';
constexpr uint16_t kIf = 0xFC15;
constexpr uint16_t kElse = 0xFC0E;
constexpr uint16_t kEndIf = 0xFC10;
constexpr uint16_t kWhile = 0xFC2B;
constexpr uint16_t kEndWhile = 0xFC11;
constexpr uint16_t kLabel = 0xFC16;

std::string At(size_t i) {
  return " at word " + std::to_string(i);
}

}  // namespace

size_t SkipArgument(const std::vector<uint16_t>& words, size_t at) {
  while (at < words.size()) {
    const uint16_t w = words[at];
    if (w == kTilde) return at + 1;
    if (w == 0x0000) return at;  // the macro ends inside the argument
    at = IsCommand(w) ? SkipCommand(words, at) : at + 1;
  }
  return at;
}

size_t SkipCommand(const std::vector<uint16_t>& words, size_t at) {
  const int count = ArgumentCount(words[at]);
  ++at;
  if (count == kListArguments) {
    // Arguments up to and including an empty one.
    while (at < words.size() && words[at] != kTilde && words[at] != 0x0000) {
      at = SkipArgument(words, at);
    }
    return at < words.size() && words[at] == kTilde ? at + 1 : at;
  }
  for (int i = 0; i < count; ++i) at = SkipArgument(words, at);
  return at;
}

std::string NameKey(const std::vector<uint16_t>& name) {
  std::string key;
  for (const uint16_t w : name) {
    if (w == 0x0009 || w == 0x000A || w == 0x000D) continue;
    key += w < 0x80 ? static_cast<char>(std::toupper(w)) : '?';
  }
  return key;
}

ProgramOrError BuildProgram(std::vector<uint16_t> words) {
  ProgramOrError out;
  Program p;
  p.jump.assign(words.size(), 0);
  struct Open {
    uint16_t word;
    size_t at;
    size_t elseAt;  // 0 when none yet
  };
  std::vector<Open> open;
  size_t i = 0;
  while (i < words.size() && words[i] != 0x0000) {
    const uint16_t w = words[i];
    if (!IsCommand(w)) {
      ++i;
      continue;
    }
    const size_t next = SkipCommand(words, i);
    if (w == kIf || w == kWhile) {
      open.push_back({w, i, 0});
    } else if (w == kElse) {
      if (open.empty() || open.back().word != kIf || open.back().elseAt != 0) {
        out.error = "{ELSE} without its {IF}" + At(i);
        return out;
      }
      open.back().elseAt = i;
      p.jump[open.back().at] = static_cast<uint32_t>(next);
    } else if (w == kEndIf) {
      if (open.empty() || open.back().word != kIf) {
        out.error = "{END IF} without its {IF}" + At(i);
        return out;
      }
      const Open o = open.back();
      open.pop_back();
      if (o.elseAt != 0) {
        p.jump[o.elseAt] = static_cast<uint32_t>(next);
      } else {
        p.jump[o.at] = static_cast<uint32_t>(next);
      }
    } else if (w == kEndWhile) {
      if (open.empty() || open.back().word != kWhile) {
        out.error = "{END WHILE} without its {WHILE}" + At(i);
        return out;
      }
      p.jump[open.back().at] = static_cast<uint32_t>(next);
      p.jump[i] = static_cast<uint32_t>(open.back().at);
      open.pop_back();
    } else if (w == kLabel) {
      const std::vector<uint16_t> name(
          words.begin() + static_cast<std::ptrdiff_t>(i + 1),
          words.begin() + static_cast<std::ptrdiff_t>(next > i + 1 ? next - 1 : i + 1));
      p.labels.emplace(NameKey(name), static_cast<uint32_t>(next));
    }
    i = next;
  }
  if (!open.empty()) {
    out.error = std::string(open.back().word == kIf ? "{IF}" : "{WHILE}") + At(open.back().at) +
                " is never closed";
    return out;
  }
  p.words = std::move(words);
  out.program = std::move(p);
  return out;
}

}  // namespace tq::wpm
