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
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace tq::wpm {

// The body, ending with 0000h; or what the source cannot say, its message
// led by the source line (from 1) as compilers write it: "2: {ASIGN} names
// no command, key or variable".
Result<std::vector<uint16_t>> Assemble(std::string_view source);

}  // namespace tq::wpm
