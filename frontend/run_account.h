// The account of one run: what each rewrite did to its database's WordPerfect
// files (files written, files left as they were, the failure with its DOS
// name and reason, forms not found, signature hooks added), told when the
// rewrites are done: on a terminal as lines that stay on it after the program
// ends, without one as one line per database on standard output.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/tallied_file_system.h"
#include "textui/screen.h"
#include "wpoutput/rewrites.h"

namespace tq {

enum class DatabaseOutcome { kRewritten, kWriteFailed, kUnavailable };

struct DatabaseAccount {
  std::string_view fileName;  // "COURTS.DBF"
  std::string_view files;     // "the courts menu"
  bool plural = false;        // "the signature menus were"
  DatabaseOutcome outcome = DatabaseOutcome::kRewritten;
  std::optional<ReplacementTally> written;  // none where nobody counted
  FormsFindings forms;
  std::string failure;  // the failure's words, for the two failed outcomes
};

// The one line of a database: "COURTS.DBF: the courts menu rewritten, 12
// files written"; "SIGS.DBF not found in C:\TQUILL\: the signature menus were
// not rewritten".
std::string AccountLine(const DatabaseAccount& account);

// The account told after the rewrites: on a terminal each line broken at
// blanks to the 80 columns, on the console, where it stays after the program
// ends; without one a line each on standard output.
void TellAccount(Session& session, std::span<const DatabaseAccount> account);

// Why a database that a rewrite could not open was not read, with the product
// directory's DOS path: "SIGS.DBF not found in C:\TQUILL\", "COURTS.DBF is a
// directory".
std::string UnavailableDatabase(FileSystem& files, std::string_view fileName,
                                std::string_view productPath);

}  // namespace tq
