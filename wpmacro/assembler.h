// The macro assembler: readable source in the notation of WordPerfect's macro
// editor, turned into the words of a .WPM body.
//
//   {NAME}      a command, key or variable word (wpoutput/macro_words.h), any case:
//               {ASSIGN}, {VAR 5}, {Enter}, {Del to EOL}, {#8016}
//   {{}  {~}    a literal '{' and a literal '~' (the command FC3Ah)
//   ~           closes an argument
//   tab, line   the editor's layout words 0009h and 000Ah, which WordPerfect
//               skips when it plays the macro: indentation is by tabs only
//   {;}text~    a comment, kept in the macro as WordPerfect keeps it
//   other       text, one word per character; UTF-8 letters outside ASCII
//               become their WordPerfect characters
//
// A blank is text like any other character: outside an argument it is typed
// into the document. The body always ends with the end word 0000h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tq::wpm {

struct AssemblyError {
  size_t line = 0;  // from 1
  std::string message;
};

struct Assembly {
  std::vector<uint16_t> words;  // the body, ending with 0000h
  std::optional<AssemblyError> error;
};

Assembly Assemble(std::string_view source);

}  // namespace tq::wpm
