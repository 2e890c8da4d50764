/*
 * Fills the table that RunFrontEnd walks, joining the two passes of the forms and of the
 * signatures into one rewrite each.
 */
#include "frontend/standard_rewrites.h"

#include "database/layouts.h"
#include "frontend/forms_report.h"

namespace tq {

namespace {

RewriteResult RewriteFormsWithReport(RewriteContext& context) {
  // The report is written only after a finished menu, and a failed menu pass goes back to the
  // caller as it is.
  if (const RewriteResult forms = RewriteForms(context); forms != RewriteResult::kDone) {
    return forms;
  }
  return Outcome(context, WriteFormsReport(context.session));
}

RewriteResult RewriteBothSignatures(RewriteContext& context) {
  // Without this return a failed 'P' pass followed by a good 'L' pass would be reported as kDone.
  if (const RewriteResult pleading = RewriteSignatures(context, 'P');
      pleading != RewriteResult::kDone) {
    return pleading;
  }
  return RewriteSignatures(context, 'L');
}

}  // namespace

// RunFrontEnd pairs stamps with entries by position and stops after kDatabaseCount, also 5, so a
// sixth entry would be skipped.
std::array<DatabaseRewrite, 5> StandardRewrites() {
  return {{
      {db::kAttorney.fileName, &OptionFlags::attorney, RewriteAttorney, "the pleading start file",
       false, "ATTORNEY"},
      {db::kCourts.fileName, &OptionFlags::courts, RewriteCourts, "the courts menu", false,
       "COURTS"},
      {db::kCaptions.fileName, &OptionFlags::captions, RewriteCaptions, "the captions menu", false,
       "CAPTIONS"},
      {db::kForms.fileName, &OptionFlags::forms, RewriteFormsWithReport,
       "the forms menu and report", true, "FORMS"},
      {db::kSignatures.fileName, &OptionFlags::signatures, RewriteBothSignatures,
       "the signature menus", true, "SIGNATURES"},
  }};
}

}  // namespace tq
