// A file system over another that keeps a tally of the generated files it
// replaced (FileSystem::Replace): which were made, and which were begun and
// not made, so that their old files stand. A run tells the user from it what
// it did to each database's files; everything else goes straight through.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "platform/files/forwarding_file_system.h"

namespace tq {

struct ReplacementTally {
  size_t written = 0;         // distinct files replaced
  size_t leftAsTheyWere = 0;  // begun, never replaced: the old file stands
  size_t created = 0;         // of the written, those whose name was new
};

class TalliedFileSystem : public ForwardingFileSystem {
 public:
  explicit TalliedFileSystem(FileSystem& base) : ForwardingFileSystem(base) {}

  Result<std::unique_ptr<PendingFile>> Replace(std::string_view dosName) override;

  // The tally since the last call (or the start), and a fresh one begun.
  ReplacementTally TakeTally();

  // Called by the replacements this file system hands out.
  void NoteBegun(const std::string& name) { begun_.insert(name); }
  void NoteMade(const std::string& name) { made_.insert(name); }

 private:
  std::set<std::string> begun_;  // DOS names in capitals
  std::set<std::string> made_;
  std::set<std::string> new_;  // begun where no file of the name stood
};

}  // namespace tq
