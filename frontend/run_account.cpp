/*
 * Turns the entries that a run collects, one per database, into the words the user reads at its
 * end. TellAccount drives it: AccountLine makes the line of each entry, with Details supplying the
 * optional part, and NewFilesLine may add one more. TellsOnScreen chooses between rows for the
 * screen and LF lines for a file or a pipe. RunFrontEnd takes its exit code from IsDone over the
 * same entries, so a new kind of failure has to be added both there and in the wording.
 */
#include "frontend/run_account.h"

#include <cerrno>

#include "platform/console/screen_rows.h"

namespace tq {

namespace {

// Only exactly 1 takes the singular, so zero reads "0 files written".
std::string Count(size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

std::string Details(const DatabaseAccount& a) {
  std::string text;
  // The separator goes before every part but the first, so any combination of parts joins without
  // a stray "; ".
  const auto add = [&](const std::string& part) { text += (text.empty() ? "" : "; ") + part; };
  if (a.written) {
    // A count of zero is still told, since a tally that is present means somebody counted. 12
    // written and 1 left give "12 files written, 1 left as it was".
    std::string files = Count(a.written->written, "file written", "files written");
    if (a.written->leftAsTheyWere > 0)
      files += ", " + Count(a.written->leftAsTheyWere, "left as it was", "left as they were");
    add(files);
  }
  if (!a.forms.notFound.empty()) {
    std::string forms = Count(a.forms.notFound.size(), "form not found:", "forms not found:");
    for (size_t i = 0; i < a.forms.notFound.size(); ++i)
      forms += (i == 0 ? " " : ", ") + a.forms.notFound[i];
    add(forms);
  }
  if (a.forms.hooksAdded > 0)
    add(Count(a.forms.hooksAdded, "signature hook added", "signature hooks added"));
  if (!a.forms.hooksNotAdded.empty()) {
    std::string hooks = Count(a.forms.hooksNotAdded.size(),
                              "signature hook not added:", "signature hooks not added:");
    for (size_t i = 0; i < a.forms.hooksNotAdded.size(); ++i)
      hooks += (i == 0 ? " " : ", ") + a.forms.hooksNotAdded[i];
    add(hooks);
  }
  return text;
}

}  // namespace

// Files left as they were do not count against the rewrite.
bool IsDone(const DatabaseAccount& a) {
  return a.outcome == DatabaseOutcome::kRewritten && a.forms.notFound.empty() &&
         a.forms.hooksNotAdded.empty();
}

std::string AccountLine(const DatabaseAccount& a) {
  const std::string files(a.files);
  const std::string details = Details(a);
  switch (a.outcome) {
    case DatabaseOutcome::kUnavailable:
      // The failure's words open the line, so they must name the database themselves, as those of
      // UnavailableDatabase do.
      return a.failure + ": " + files + (a.plural ? " were" : " was") + " not rewritten";
    case DatabaseOutcome::kWriteFailed:
      return std::string(a.fileName) + ": " + files + (a.plural ? " were" : " was") +
             " not rewritten whole: " + a.failure + (details.empty() ? "" : "; " + details);
    case DatabaseOutcome::kRewritten:
      break;
  }
  return std::string(a.fileName) + ": " + files + " rewritten" +
         (details.empty() ? "" : ", " + details);
}

bool TellsOnScreen(const Console& console) {
  return console.HasTerminal() && console.StandardOutputIsTerminal();
}

void TellLine(Session& session, std::string_view text) {
  session.ConsoleWrite(text);
  if (TellsOnScreen(session.console()))
    session.ConsoleNewLine();
  else
    session.ConsoleWrite("\n");
}

std::string NewFilesLine(std::span<const DatabaseAccount> account) {
  size_t created = 0;
  // Entries without a tally add nothing, so a run that nobody counted gives an empty line.
  for (const DatabaseAccount& entry : account)
    if (entry.written) created += entry.written->created;
  if (created == 0) return {};
  return std::to_string(created) + (created == 1 ? " file is" : " files are") +
         " new: WordPerfect opens them by name at once, but in DOSBox DIR, COPY and List Files "
         "show them only after RESCAN at the DOS prompt (or Ctrl-F4)";
}

void TellAccount(Session& session, std::span<const DatabaseAccount> account) {
  const bool screen = TellsOnScreen(session.console());
  std::vector<std::string> lines;
  for (const DatabaseAccount& entry : account) lines.push_back(AccountLine(entry));
  if (std::string newFiles = NewFilesLine(account); !newFiles.empty())
    lines.push_back(std::move(newFiles));
  for (const std::string& line : lines) {
    if (!screen) {
      TellLine(session, line);
      continue;
    }
    // MessageRows breaks the line, and each row, the last included, gets its own line end, so the
    // next account line starts on a fresh row.
    for (const std::string& row : MessageRows(line)) {
      session.ConsoleWrite(row);
      session.ConsoleNewLine();
    }
  }
}

std::string UnavailableDatabase(FileSystem& files, std::string_view fileName,
                                std::string_view productPath) {
  // Listings are dropped first, so the answer does not rest on what the rewrite learnt of the
  // folder.
  files.ForgetListings();
  const Result<std::unique_ptr<File>> opened = files.Open(fileName, OpenMode::kReadWrite);
  const std::string name(fileName);
  if (opened) return name + " could not be read";  // there again now: the user may try again
  if (opened.status().kind() == StatusKind::kNotFound)
    return name + " not found in " + std::string(productPath);
  return name + " " + opened.status().Reason();
}

}  // namespace tq
