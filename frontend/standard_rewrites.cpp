#include "frontend/standard_rewrites.h"

#include "database/layouts.h"
#include "frontend/forms_report.h"

namespace tq {

namespace {

RewriteResult RewriteFormsWithReport(RewriteContext& context) {
  if (RewriteForms(context) == RewriteResult::kDatabaseUnavailable) {
    return RewriteResult::kDatabaseUnavailable;
  }
  WriteFormsReport(context.session);
  return RewriteResult::kDone;
}

RewriteResult RewriteBothSignatures(RewriteContext& context) {
  if (RewriteSignatures(context, 'P') == RewriteResult::kDatabaseUnavailable) {
    return RewriteResult::kDatabaseUnavailable;
  }
  return RewriteSignatures(context, 'L');
}

}  // namespace

std::array<DatabaseRewrite, 5> StandardRewrites() {
  return {{
      {db::kAttorney.fileName, &OptionFlags::attorney, RewriteAttorney},
      {db::kCourts.fileName, &OptionFlags::courts, RewriteCourts},
      {db::kCaptions.fileName, &OptionFlags::captions, RewriteCaptions},
      {db::kForms.fileName, &OptionFlags::forms, RewriteFormsWithReport},
      {db::kSignatures.fileName, &OptionFlags::signatures, RewriteBothSignatures},
  }};
}

}  // namespace tq
