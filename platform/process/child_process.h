// Running the data-entry program as DOS's load-and-execute service would: the
// program is looked for in the current directory only (never along PATH),
// started with an empty argument list, the inherited environment and the
// current directory unchanged, and waited for. The result is the 16-bit
// return word as DOS forms it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/console/console.h"

namespace tq {

// DOS error codes of a failed start.
inline constexpr uint16_t kDosFileNotFound = 2;
inline constexpr uint16_t kDosAccessDenied = 5;
inline constexpr uint16_t kDosNotEnoughMemory = 8;
inline constexpr uint16_t kDosBadFormat = 11;
inline constexpr uint16_t kDosGeneralFailure = 31;

// Termination types in the high byte of the return word.
inline constexpr uint16_t kEndedNormally = 0x0000;
inline constexpr uint16_t kEndedByCtrlC = 0x0100;
inline constexpr uint16_t kEndedByCriticalError = 0x0200;

// Finds a DOS program name ("TQDATA.EXE") as a host file: an entry of
// `directory` whose name equals it, or its name without ".EXE" ("tqdata"),
// without regard to case. Directories do not count. The exact name wins over
// the bare one.
std::optional<std::filesystem::path> FindProgramIn(const std::filesystem::path& directory,
                                                   std::string_view dosName);

// The directory of the running executable (/proc/self/exe), so that an
// installed pair of programs finds each other.
std::optional<std::filesystem::path> ExecutableDirectory();

// Where RunChildProgram looks: the current directory, then `fallback`.
struct ProgramSearch {
  std::optional<std::filesystem::path> fallback = ExecutableDirectory();
};

// Starts the program and waits for it. The console gives the terminal back
// before the start and takes it again afterwards; meanwhile SIGINT is ignored
// here (the child gets Ctrl-C, as DOS reports Ctrl-Break to the child).
//
// Result: a start failure gives its DOS error code (2 not found, 5 a file that
// may not be executed, 8 out of memory, 11 not a program); a normal end gives
// the exit code in the low byte and 0 in the high byte; a child ended by
// SIGINT gives 0100h | signal number, by any other signal 0200h | signal number
// (the nearest DOS has: a critical-error end).
uint16_t RunChildProgram(std::string_view dosName, Console& console,
                         const ProgramSearch& search = {});

}  // namespace tq
