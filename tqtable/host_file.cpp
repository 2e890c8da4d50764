/*
 * Splits file arguments into folder and name, because an environment is opened on a folder and its
 * files are then named within it, and reads the argument form that dump and import share.
 */
#include <system_error>

#include "tqtable/commands.h"
#include "tqtable/help.h"

#include <ostream>

namespace tq::tqtable {

HostFile SplitHostFile(const std::string& argument) {
  const std::filesystem::path path(argument);
  HostFile file;
  // A bare COURTS.DBF has no parent path, and an empty folder would not name the current one.
  file.folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  file.name = path.filename().string();
  return file;
}

bool SameFolder(const HostFile& a, const HostFile& b) {
  std::error_code ec;
  if (std::filesystem::equivalent(a.folder, b.folder, ec)) return true;
  // Where the file system cannot compare them, the spellings decide: "data/./x" equals "data/x".
  return !ec ? false : a.folder.lexically_normal() == b.folder.lexically_normal();
}

std::optional<TableArgs> ParseTableArgs(const Args& args, const char* command, Streams& io) {
  std::optional<HostFile> index;
  std::optional<HostFile> table;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--index" && i + 1 < args.size()) {
      index = SplitHostFile(args[++i]);
    } else if (!table && !args[i].empty() && args[i][0] != '-') {
      table = SplitHostFile(args[i]);
    } else {
      // A second table, an unknown option or a last --index without its file refuses the whole
      // line.
      table.reset();
      break;
    }
  }
  if (!table) {
    io.err << CommandHelp(command);
    return std::nullopt;
  }
  return TableArgs{*table, index};
}

}  // namespace tq::tqtable
