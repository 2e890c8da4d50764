// The rewrite of each database's WordPerfect files, in the order the front end
// runs them. A database that cannot be opened, or that its check refuses, is
// not read and its files are not touched. A file that
// cannot be written stops the rewrite of its database at once: that file and
// the ones not yet reached keep their old contents, and the failure is left in
// the context for the front end to tell the user.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "office/working_paths.h"
#include "platform/files/file_system.h"
#include "platform/status.h"
#include "textui/screen.h"

namespace tq {

struct MenuPageTable;

// What the forms check found during one rewrite, for the run's account.
struct FormsFindings {
  std::vector<std::string> notFound;  // file names, each once, in menu order
  size_t hooksAdded = 0;              // forms that got the signature hook
  // Forms that need the hook but could not take it, each with why:
  // "C:\FORMS\DEED.WP (permission denied)".
  std::vector<std::string> hooksNotAdded;
};

// The forms check lives in the front end; the forms menu calls it per item and
// per page through this interface.
class FormsCheck {
 public:
  virtual ~FormsCheck() = default;
  virtual void FindForm(std::string_view fileName) = 0;
  virtual void CheckForms(const MenuPageTable& page) = 0;
  // What was found since the last call, and a fresh count begun.
  virtual FormsFindings TakeFindings() { return {}; }
};

struct RewriteContext {
  RewriteContext(Session& s, WorkingPaths& p, FormsCheck* check = nullptr)
      : session(s), paths(p), formsCheck(check), files(s.files()) {}
  // The same, with the generated files going through `through` (a batch
  // that publishes them together) rather than the session's file system.
  RewriteContext(Session& s, WorkingPaths& p, FormsCheck* check, FileSystem& through)
      : session(s), paths(p), formsCheck(check), files(through) {}

  Session& session;
  WorkingPaths& paths;
  FormsCheck* formsCheck = nullptr;  // used by the forms rewrite only
  FileSystem& files;                 // the session's, or a batch over it
  Status failure;                    // what stopped a rewrite with kWriteFailed
  std::string refusal;               // why kDatabaseRefused: the check's words
};

namespace db {
struct DatabaseFile;
}

// kDatabaseRefused: the database opened, but is not sound enough to be read
// at its fixed offsets.
enum class RewriteResult { kDone, kDatabaseUnavailable, kDatabaseRefused, kWriteFailed };

// The result for a database that did not open or was refused, its reason
// kept in the context.
RewriteResult DatabaseNotRead(RewriteContext& context, db::DatabaseFile& file);

// kDone when `status` is a success; otherwise kWriteFailed, with the status
// kept in the context.
RewriteResult Outcome(RewriteContext& context, Status status);

// Runs `rewrite` with the generated files it closes going through one batch
// over the context's file system, published together as far as the rewrite
// got: each file synced, all renamed, each folder synced once. The first
// failure of the rewrite, or else of the publishing, is kept in the context.
RewriteResult RewriteAsOneBatch(RewriteContext& context,
                                const std::function<RewriteResult(RewriteContext&)>& rewrite);

RewriteResult RewriteAttorney(RewriteContext& context);
RewriteResult RewriteCourts(RewriteContext& context);
RewriteResult RewriteCaptions(RewriteContext& context);
RewriteResult RewriteForms(RewriteContext& context);
RewriteResult RewriteSignatures(RewriteContext& context, char kind);

}  // namespace tq
