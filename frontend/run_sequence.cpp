#include "frontend/run_sequence.h"

#include <array>
#include <cerrno>
#include <iostream>
#include <optional>
#include <utility>
#include <vector>

#include "frontend/product_folder.h"
#include "frontend/run_account.h"
#include "office/drive_map.h"
#include "office/folder_in_words.h"
#include "platform/files/file_stamp.h"
#include "textui/text.h"

namespace tq {

namespace {

constexpr std::string_view kChildLoading = "Loading TQDATA.EXE . . .";
constexpr std::string_view kDoNotDisturb = "Do not disturb.  Files in use ...";
constexpr size_t kDatabaseCount = 5;

void WriteHelp(Session& session) {
  if (!TellsOnScreen(session.console())) {
    session.ConsoleWrite(HelpText());
    return;
  }
  for (const HelpPiece& piece : HelpPieces()) {
    session.ConsoleWrite(piece.text);
    for (int i = 0; i < piece.lineEnds; ++i) session.ConsoleNewLine();
  }
}

void TakeStamps(FileSystem& files, std::span<const DatabaseRewrite> rewrites,
                std::array<FileStamp, kDatabaseCount>& stamps) {
  for (size_t i = 0; i < rewrites.size() && i < kDatabaseCount; ++i) {
    TakeStamp(files, rewrites[i].fileName, stamps[i]);
  }
}

// Where the databases were looked for, as the user is told of it: the current
// folder's host and DOS paths; the product path where there is no host
// folder (a file system in memory).
std::string LookedIn(const RunEnvironment& env) {
  if (env.currentFolder.empty() || env.drives == nullptr)
    return std::string(TextView(env.paths.productPath));
  return FolderInWords(*env.drives, env.currentFolder);
}

// One database's rewrite, under the notice, and what it did.
DatabaseAccount RunRewrite(RunEnvironment& env, RewriteContext& context,
                           const DatabaseRewrite& database, std::ostream& errors) {
  Session& session = env.session;
  const bool terminal = session.console().HasTerminal();
  session.ClearScreen();
  // On the screen the next notice clears it; in a file or a pipe it is a line.
  if (TellsOnScreen(session.console()))
    session.ConsoleWrite(kDoNotDisturb);
  else
    TellLine(session, kDoNotDisturb);
  // Directory listings live for one rewrite (and are dropped sooner by an
  // error box): what one database's rewrite learnt is not carried over.
  session.files().ForgetListings();
  if (env.tally) env.tally->TakeTally();
  if (env.formsCheck) env.formsCheck->TakeFindings();
  // The database's files are published together once all are written.
  const RewriteResult result =
      database.rewrite ? RewriteAsOneBatch(context, database.rewrite) : RewriteResult::kDone;
  DatabaseAccount entry;
  entry.fileName = database.fileName;
  entry.files = database.files;
  entry.plural = database.plural;
  if (env.tally) entry.written = env.tally->TakeTally();
  if (env.formsCheck) entry.forms = env.formsCheck->TakeFindings();
  if (result == RewriteResult::kDatabaseUnavailable || result == RewriteResult::kDatabaseRefused) {
    // Its files stay as they were; the databases that follow are still
    // rewritten, and the account tells of it.
    entry.outcome = DatabaseOutcome::kUnavailable;
    entry.failure = result == RewriteResult::kDatabaseRefused
                        ? std::exchange(context.refusal, std::string())
                        : UnavailableDatabase(session.files(), database.fileName, LookedIn(env));
    if (!terminal) {
      errors << "tquill51: " << AccountLine(entry) << "\n";
      errors.flush();
    }
  }
  if (!terminal && !entry.forms.hooksNotAdded.empty()) {
    // A form left without its hook is a failure of the run: said as it
    // happens, as a form not found is by its box.
    errors << "tquill51: " << AccountLine(entry) << "\n";
    errors.flush();
  }
  if (result == RewriteResult::kWriteFailed) {
    // That database's files stay as they were; the user hears of it once,
    // and the other databases are still rewritten.
    if (!context.failure.shown()) {
      session.SetErrorText(WriteFailureMessage(context.failure));
      session.ShowErrorBox();
    }
    entry.outcome = DatabaseOutcome::kWriteFailed;
    // The box showed the program's own words; the account names the file.
    const Status& failure = context.failure;
    entry.failure = failure.shown() && !failure.dosName().empty() && failure.hostErrno() != 0
                        ? Status::Failure(failure.dosName(), failure.hostErrno()).Message()
                        : failure.Message();
    context.failure = Status();
  }
  return entry;
}

}  // namespace

std::string WriteFailureMessage(const Status& failure) {
  return "Could not write " + failure.Message();
}

std::string RunErrorMessage(uint16_t runResult) {
  std::string message = "Error trying to run tqdata.exe. Error No. ";
  message += std::to_string(runResult).substr(0, 3);
  return message;
}

int RunFrontEnd(RunEnvironment& env) {
  Session& session = env.session;
  // The exit code says whether the run did what its command line asked, on a
  // terminal as without one, so that a script learns it either way.
  const auto exitCode = [](bool done) { return done ? 0 : 1; };
  std::ostream& errors = env.errors ? *env.errors : std::cerr;
  bool done = true;
  std::array<FileStamp, kDatabaseCount> before{};
  std::array<FileStamp, kDatabaseCount> after{};

  FileSystem& files = session.files();
  TakeStamps(files, env.rewrites, before);
  session.ClearScreen();

  if (env.options.help) {
    session.ClearScreen();
    WriteHelp(session);
    return 0;  // the text stays on the screen
  }

  // Started anywhere but in the product directory, the run would look for
  // the databases there and leave a configuration behind: it stops, saying
  // where it is and where the product directory is. Only on a terminal with
  // CONFIGURE, where the user makes this folder one, does it go on.
  if (!env.currentFolder.empty()) {
    std::vector<std::string_view> databases;
    for (const DatabaseRewrite& database : env.rewrites) databases.push_back(database.fileName);
    const bool terminal = session.console().HasTerminal();
    if (!IsProductDirectory(files, databases) && !(terminal && env.options.configure)) {
      const std::string message = NoProductDirectoryMessage(files, LookedIn(env));
      if (terminal) {
        session.SetErrorText(message);
        session.ShowErrorBox();
      } else {
        errors << "tquill51: " << message << "\n";
        errors.flush();
      }
      return exitCode(false);
    }
  }

  // Every drive the paths name gets its folder before anything is written
  // through it, the launcher macros of a new configuration included.
  std::optional<std::string> driveProblem;
  const auto drivesMapped = [&] {
    if (!driveProblem && !env.driveMapError.empty()) driveProblem = env.driveMapError;
    if (!driveProblem) {
      driveProblem = env.drives != nullptr ? MapConfiguredDrives(env.configuration, *env.drives)
                                           : std::string();
    }
    return driveProblem->empty();
  };
  const LauncherWriter writeLaunchers = [&](const WorkingPaths& paths) {
    if (drivesMapped() && env.writeLauncherMacros) env.writeLauncherMacros(paths);
  };
  const ConfigurationOutcome outcome = LoadConfiguration(session, env.configuration, env.paths,
                                                         env.options.configure, writeLaunchers);
  if (outcome == ConfigurationOutcome::kNeedsTerminal) {
    errors << "tquill51: the path screen needs a terminal: run 'tquill51 CONFIGURE' on a "
              "terminal to write Tquill.CFG\n";
    errors.flush();
    return exitCode(false);
  }
  if (outcome == ConfigurationOutcome::kNotSaved) done = false;
  if (!drivesMapped()) {
    session.SetErrorText(*driveProblem);
    session.ShowErrorBox();
    return exitCode(false);
  }

  if (env.options.runDataEntry) {
    if (TellsOnScreen(session.console()))
      session.ConsoleWrite(kChildLoading);
    else
      TellLine(session, kChildLoading);
    const uint16_t runResult = env.runChild ? env.runChild(session.console()) : 2;
    // The child may have changed any file meanwhile.
    files.ForgetListings();
    session.ClearScreen();
    if (runResult != 0) {
      done = false;
      session.SetErrorText(RunErrorMessage(runResult));
      session.ShowErrorBox();
    }
  }

  RewriteContext context{session, env.paths, env.formsCheck};
  std::vector<DatabaseAccount> account;
  for (size_t i = 0; i < env.rewrites.size() && i < kDatabaseCount; ++i) {
    const DatabaseRewrite& database = env.rewrites[i];
    const std::string name(database.fileName);
    // A table that is not there has nobody to wait for, and no lock file is
    // left beside the name.
    const bool present = FindFirst(files, name, attr::kAll).has_value();
    Result<std::unique_ptr<FileLock>> reading =
        !present ? Result<std::unique_ptr<FileLock>>(Status::Failure(name, ENOENT))
                 : WaitForLock(files, name, LockKind::kShared, env.lockPatience,
                               [&](std::chrono::seconds left) {
                                 const std::string words = WaitingWords(
                                     name, "is being changed in another program", left);
                                 if (TellsOnScreen(session.console())) {
                                   session.ClearScreen();
                                   session.ConsoleWrite(words);
                                   session.console().Present();
                                 } else {
                                   TellLine(session, words);
                                 }
                               });
    // ETIMEDOUT, not any busy kind: the readers kept it past the wait.
    if (!reading && reading.status().hostErrno() == ETIMEDOUT) {
      // A later run sees no change of its own to this table: the option
      // word forces the rewrite.
      session.SetErrorText(name +
                           " is being changed in another program; its WordPerfect files are "
                           "not rewritten. Run 'TQUILL51 " +
                           std::string(database.optionWord) + "' when it has finished.");
      session.ShowErrorBox();
      DatabaseAccount entry;
      entry.fileName = database.fileName;
      entry.files = database.files;
      entry.plural = database.plural;
      entry.outcome = DatabaseOutcome::kUnavailable;
      entry.failure = name + " is being changed in another program";
      account.push_back(entry);
      done = false;
      continue;
    }
    // Without a lock (a file system that keeps none, a folder where none can
    // be made) the table is read as it is.
    TakeStamp(files, database.fileName, after[i]);
    const bool forced = database.forcingOption && env.options.*database.forcingOption;
    if (before[i] == after[i] && !forced) continue;
    account.push_back(RunRewrite(env, context, database, errors));
    if (!IsDone(account.back())) done = false;
  }

  session.ClearScreen();
  TellAccount(session, account);
  return exitCode(done);
}

}  // namespace tq
