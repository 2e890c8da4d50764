// The rewrite of each database's WordPerfect files, in the order the front end
// runs them. A database that cannot be opened ends the whole run.
#pragma once

#include "textui/screen.h"
#include "wpoutput/working_paths.h"

namespace tq {

struct MenuPageTable;

// The forms check lives in the front end; the forms menu calls it per item and
// per page through this interface.
class FormsCheck {
 public:
  virtual ~FormsCheck() = default;
  virtual void FindForm(std::string_view fileName) = 0;
  virtual void CheckForms(const MenuPageTable& page) = 0;
};

struct RewriteContext {
  Session& session;
  WorkingPaths& paths;
  FormsCheck* formsCheck = nullptr;  // used by the forms rewrite only
};

enum class RewriteResult { kDone, kDatabaseUnavailable };

RewriteResult RewriteAttorney(RewriteContext& context);
RewriteResult RewriteCourts(RewriteContext& context);
RewriteResult RewriteCaptions(RewriteContext& context);
RewriteResult RewriteForms(RewriteContext& context);
RewriteResult RewriteSignatures(RewriteContext& context, char kind);

}  // namespace tq
