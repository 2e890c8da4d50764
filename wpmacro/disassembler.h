// The macro disassembler: the words of a .WPM body back to the assembler's
// source notation, so that an assembled macro reads back as its source, and
// any macro can be read.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tq::wpm {

// The source of the words up to the end word 0000h (or all of them).
std::string Disassemble(std::span<const uint16_t> words);

}  // namespace tq::wpm
