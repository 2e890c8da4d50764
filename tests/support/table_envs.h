// The table engine's views over the test file systems: one that owns a file
// system held in memory, and one through fault injection over another view's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "table/file_env.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/memory_file_system.h"

namespace tq::table {

// A view that owns a file system held in memory.
class MemoryEnv : public Env {
 public:
  MemoryEnv() : Env(std::string()) { Attach(memory_); }
  void SetToday(Date d) { memory_.SetToday(d); }
  void SetFile(std::string_view name, std::string bytes) {
    memory_.SetFile(name, std::move(bytes));
  }
  std::optional<std::string> FileBytes(std::string_view name) const {
    return memory_.FileBytes(name);
  }
  void SetReadOnly(std::string_view name, bool readOnly) { memory_.SetReadOnly(name, readOnly); }
  MemoryFileSystem& memory() { return memory_; }

 private:
  MemoryFileSystem memory_;
};

// A view of the same folder as `base`, through fault injection over its file
// system (see fault_file_system.h).
class FaultEnv : public Env {
 public:
  FaultEnv(Env& base, uint64_t failAt, bool crashAfterFailure)
      : Env(base.folder()), faults_(base.files(), failAt, crashAfterFailure) {
    Attach(faults_);
  }
  uint64_t operations() const { return faults_.operations(); }
  bool failed() const { return faults_.failed(); }
  const std::vector<std::string>& log() const { return faults_.log(); }

 private:
  FaultFileSystem faults_;
};

}  // namespace tq::table
