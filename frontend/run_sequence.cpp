#include "frontend/run_sequence.h"

#include <array>
#include <cerrno>
#include <iostream>
#include <optional>

#include "frontend/drive_map.h"
#include "platform/file_stamp.h"

namespace tq {

namespace {

constexpr std::string_view kChildLoading = "Loading TQDATA.EXE . . .";
constexpr std::string_view kDoNotDisturb = "Do not disturb.  Files in use ...";
constexpr size_t kDatabaseCount = 5;

// The help text as pieces, each followed by its number of line ends, so that
// the screen and HelpText cannot drift apart.
struct HelpPiece {
  std::string_view text;
  int lineEnds;
};
constexpr HelpPiece kHelp[] = {
    {"Enter: 'TQUILL51 CONFIGURE'  to set the paths used by Torvanquillet.", 1},
    {"Enter: 'TQUILL51 NOCOLOR'    if the normal colors don't look right.", 1},
    {"Enter: 'TQUILL51 COURTS'     to rewrite your courts menu for WP.", 1},
    {"Enter: 'TQUILL51 CAPTIONS'   to rewrite your captions menu for WP.", 1},
    {"Enter: 'TQUILL51 SIGNATURES' to rewrite your signatures menus for WP.", 1},
    {"Enter: 'TQUILL51 FORMS'      to rewrite your forms menu & forms report for WP.", 0},
    {"                                and optionally check your forms", 2},
    {"Multiple options are ok as long as a space separates each one.", 2},
    {"Drive C: is the folder that TQ_DRIVE_C names (TQ_DRIVE_D for D:, and so on).", 1},
    {"Without it, C: is found from the current directory when that is the product", 1},
    {"directory: C:\\TQUILL\\ run in /office/c/TQUILL makes C: the folder /office/c.", 0},
};

void WriteHelp(Session& session) {
  for (const HelpPiece& piece : kHelp) {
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

}  // namespace

std::string HelpText() {
  std::string text;
  for (const HelpPiece& piece : kHelp) {
    text += piece.text;
    for (int i = 0; i < piece.lineEnds; ++i) text += "\r\n";
  }
  return text;
}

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
  // A script, without a terminal, learns from the exit code whether the run
  // did what its command line asked; on a terminal the user saw every box.
  const auto exitCode = [&](bool done) { return done || session.console().HasTerminal() ? 0 : 1; };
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

  // Every drive the paths name gets its folder before anything is written
  // through it, the launcher macros of a new configuration included.
  std::optional<std::string> driveProblem;
  const auto drivesMapped = [&] {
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
    std::ostream& errors = env.errors ? *env.errors : std::cerr;
    errors << "tquill51: the path screen needs a terminal: run 'tquill51 CONFIGURE' on a "
              "terminal to write Tquill.CFG\n";
    errors.flush();
    return exitCode(false);
  }
  if (!drivesMapped()) {
    session.SetErrorText(*driveProblem);
    session.ShowErrorBox();
    return exitCode(false);
  }

  if (env.options.runDataEntry) {
    session.ConsoleWrite(kChildLoading);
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
  for (size_t i = 0; i < env.rewrites.size() && i < kDatabaseCount; ++i) {
    const DatabaseRewrite& database = env.rewrites[i];
    const std::string name(database.fileName);
    Result<std::unique_ptr<FileLock>> reading =
        WaitForLock(files, name, LockKind::kShared, env.lockPatience, [&] {
          session.ClearScreen();
          session.ConsoleWrite(name + " is being changed in another program; waiting ...");
          session.console().Present();
        });
    if (!reading && reading.status().hostErrno() == ETIMEDOUT) {
      // A later run sees no change of its own to this table: the option
      // word forces the rewrite.
      session.SetErrorText(name +
                           " is being changed in another program; its WordPerfect files are "
                           "not rewritten. Run 'TQUILL51 " +
                           std::string(database.optionWord) + "' when it has finished.");
      session.ShowErrorBox();
      done = false;
      continue;
    }
    // Without a lock (a file system that keeps none, a folder where none can
    // be made) the table is read as it is.
    TakeStamp(files, database.fileName, after[i]);
    const bool forced = database.forcingOption && env.options.*database.forcingOption;
    if (before[i] == after[i] && !forced) continue;
    session.ClearScreen();
    session.ConsoleWrite(kDoNotDisturb);
    // Directory listings live for one rewrite (and are dropped sooner by an
    // error box): what one database's rewrite learnt is not carried over.
    files.ForgetListings();
    const RewriteResult result =
        database.rewrite ? database.rewrite(context) : RewriteResult::kDone;
    if (result == RewriteResult::kDatabaseUnavailable) {
      return exitCode(false);  // silently, as every rewrite that follows is skipped
    }
    if (result == RewriteResult::kWriteFailed) {
      // That database's files stay as they were; the user hears of it once,
      // and the other databases are still rewritten.
      if (!context.failure.shown()) {
        session.SetErrorText(WriteFailureMessage(context.failure));
        session.ShowErrorBox();
      }
      context.failure = Status();
      done = false;
    }
  }

  session.ClearScreen();
  return exitCode(done);
}

}  // namespace tq
