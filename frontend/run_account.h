// The account of one run: what each rewrite did to its database's WordPerfect
// files (files written, files left as they were, the failure with its DOS
// name and reason, forms not found, signature hooks added), told when the
// rewrites are done: on a terminal as lines that stay on it after the program
// ends; sent to a file or a pipe (with a terminal or without), as one line
// per database, each ended by LF.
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

// Whether the database's rewrite did all that was asked: its files written,
// every form found and every signature hook it needed added.
bool IsDone(const DatabaseAccount& account);

// The one line of a database: "COURTS.DBF: the courts menu rewritten, 12
// files written"; "SIGS.DBF not found in C:\TQUILL\: the signature menus were
// not rewritten".
std::string AccountLine(const DatabaseAccount& account);

// Whether the run's console text is for the terminal's screen, which standard
// output is; false for a file or a pipe, whatever the controlling terminal.
bool TellsOnScreen(const Console& console);

// `text` as a line of its own: CR LF on the screen, LF in a file or a pipe.
void TellLine(Session& session, std::string_view text);

// The line that tells how many of the written files are new and how DOSBox,
// which caches its folder listings, is made to list them; empty when none is.
std::string NewFilesLine(std::span<const DatabaseAccount> account);

// The account told after the rewrites, and the new files' line: on the screen each line broken at
// blanks to the 80 columns, where it stays after the program ends; in a file
// or a pipe a line each.
void TellAccount(Session& session, std::span<const DatabaseAccount> account);

// Why a database that a rewrite could not open was not read, with the product
// directory's DOS path: "SIGS.DBF not found in C:\TQUILL\", "COURTS.DBF is a
// directory".
std::string UnavailableDatabase(FileSystem& files, std::string_view fileName,
                                std::string_view productPath);

}  // namespace tq
