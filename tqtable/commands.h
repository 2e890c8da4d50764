// The commands of tqtable. Each takes its arguments (after the command word)
// and returns the exit status: 0 done (for check: sound), 1 failed, 2 misused.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tq::tqtable {

using Args = std::vector<std::string>;

struct Streams {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
};

int RunCreate(const Args& args, Streams& io);
int RunDump(const Args& args, Streams& io);
int RunImport(const Args& args, Streams& io);
int RunCheck(const Args& args, Streams& io);
int RunReindex(const Args& args, Streams& io);
int RunPack(const Args& args, Streams& io);
int RunRepair(const Args& args, Streams& io);

// A file argument as the folder that holds it and its bare name.
struct HostFile {
  std::filesystem::path folder;
  std::string name;
};
HostFile SplitHostFile(const std::string& argument);
bool SameFolder(const HostFile& a, const HostFile& b);

// The arguments "FILE.DBF [--index FILE.NDX]" of dump and import; nullopt
// (after the command's help went to io.err) when they are not that.
struct TableArgs {
  HostFile table;
  std::optional<HostFile> index;
};
std::optional<TableArgs> ParseTableArgs(const Args& args, const char* command, Streams& io);

}  // namespace tq::tqtable

namespace tq::table {
class Env;
}

namespace tq::tqtable {

// The import's work once its arguments are read: the rows of `csv`, read as
// they come, into the table of `files` (a view of the table's folder), all
// or none.
int ImportInto(table::Env& files, const TableArgs& target, std::istream& csv, Streams& io);
// The repair's work once its arguments are read (`yes`: without asking).
int RepairIn(table::Env& files, const TableArgs& target, bool yes, Streams& io);

}  // namespace tq::tqtable
