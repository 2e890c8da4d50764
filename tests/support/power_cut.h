// A scenario cut by a power failure after each of its file operations in
// turn: once uncut to count them, then once per cut on a fresh disk, each
// cut's survivors handed to a check.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "tests/support/fault_file_system.h"
#include "tests/support/memory_file_system.h"

namespace tq::testing {

// The modes a scenario is cut in, and their names for a test's.
inline constexpr CutMode kCutModes[] = {CutMode::kStrict, CutMode::kNamesKept,
                                        CutMode::kOutOfOrder};
inline std::string CutModeName(CutMode mode) {
  switch (mode) {
    case CutMode::kStrict:
      return "Strict";
    case CutMode::kNamesKept:
      return "NamesKept";
    case CutMode::kOutOfOrder:
      return "OutOfOrder";
  }
  return "Unknown";
}

// `makeDisk()` gives the disk as it stands before the scenario (a
// std::unique_ptr<MemoryFileSystem>); `scenario(FileSystem&)` runs on it;
// `check(MemoryFileSystem& survivors, uint64_t cutAfter, uint64_t total)`
// looks at what a cut after operation `cutAfter` (0 to total) left. Returns
// how many operations the scenario made.
template <typename MakeDisk, typename Scenario, typename Check>
uint64_t ForEachPowerCut(MakeDisk makeDisk, Scenario scenario, Check check,
                         CutMode mode = CutMode::kStrict) {
  uint64_t total = 0;
  {
    std::unique_ptr<MemoryFileSystem> disk = makeDisk();
    FaultFileSystem counting(*disk, 0, false);
    scenario(static_cast<FileSystem&>(counting));
    total = counting.operations();
  }
  for (uint64_t n = 0; n <= total; ++n) {
    SCOPED_TRACE("power cut after operation " + std::to_string(n) + " of " + std::to_string(total));
    std::unique_ptr<MemoryFileSystem> disk = makeDisk();
    {
      PowerCutAfter cut(*disk, n);
      scenario(static_cast<FileSystem&>(cut));
      cut.Cut(mode, n);
    }
    check(*disk, n, total);
  }
  return total;
}

}  // namespace tq::testing
