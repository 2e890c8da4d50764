// The programming command words (FC00h + n) that our code names, in one place
// for the program builder, the interpreter, the assembler's checks and the
// disassembler's layout.
#pragma once

#include <cstdint>

namespace tq::wpm::cmd {

inline constexpr uint16_t kAssign = 0xFC01, kBell = 0xFC02, kBreak = 0xFC03, kCall = 0xFC04,
                          kCancelOff = 0xFC05, kCancelOn = 0xFC06, kChain = 0xFC09, kChar = 0xFC0A,
                          kComment = 0xFC0B, kDisplayOff = 0xFC0C, kDisplayOn = 0xFC0D,
                          kElse = 0xFC0E, kEndIf = 0xFC10, kEndWhile = 0xFC11, kGo = 0xFC14,
                          kIf = 0xFC15, kLabel = 0xFC16, kNest = 0xFC18, kOnCancel = 0xFC1B,
                          kOnError = 0xFC1C, kOnNotFound = 0xFC1D, kPrompt = 0xFC1F, kQuit = 0xFC20,
                          kRestart = 0xFC21, kReturn = 0xFC22, kReturnCancel = 0xFC23,
                          kReturnError = 0xFC24, kReturnNotFound = 0xFC25, kSpeed = 0xFC26,
                          kStepOn = 0xFC27, kText = 0xFC28, kWait = 0xFC2A, kWhile = 0xFC2B,
                          kStepOff = 0xFC2D, kIfExists = 0xFC2F, kMenuOff = 0xFC30,
                          kMenuOn = 0xFC31, kVariable = 0xFC34, kMid = 0xFC36, kNtok = 0xFC37,
                          kKton = 0xFC38, kLen = 0xFC39, kTilde = 0xFC3A;

// The macro editor's layout words, which WordPerfect skips when it plays a
// macro: tab, hard line, soft line.
inline constexpr bool IsLayout(uint16_t w) {
  return w == 0x0009 || w == 0x000A || w == 0x000D;
}

}  // namespace tq::wpm::cmd
