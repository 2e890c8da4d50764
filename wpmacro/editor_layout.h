// A macro shown as WordPerfect's macro editor lays one out, for reading: one
// command a line with its arguments, text between commands on a line of its
// own, the lines inside {IF}, {ELSE} and {WHILE} blocks indented by tabs, and
// a message broken before each {^P} that places the next part of it. A macro
// that has layout words of its own (one written in the editor, or assembled
// from a source) is shown with them, as it was written. The layout added is
// only for reading: WordPerfect skips tabs and line ends when it plays a
// macro, so the source shown assembles into a macro that plays the same.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tq::wpm {

std::string DisassembleInEditorLayout(std::span<const uint16_t> words);

}  // namespace tq::wpm
