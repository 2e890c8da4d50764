#include "frontend/standard_rewrites.h"

#include "database/layouts.h"
#include "frontend/forms_report.h"

namespace tq {

namespace {

RewriteResult RewriteFormsWithReport(RewriteContext& context) {
  if (const RewriteResult forms = RewriteForms(context); forms != RewriteResult::kDone) {
    return forms;
  }
  return Outcome(context, WriteFormsReport(context.session));
}

RewriteResult RewriteBothSignatures(RewriteContext& context) {
  if (const RewriteResult pleading = RewriteSignatures(context, 'P');
      pleading != RewriteResult::kDone) {
    return pleading;
  }
  return RewriteSignatures(context, 'L');
}

}  // namespace

std::array<DatabaseRewrite, 5> StandardRewrites() {
  return {{
      {db::kAttorney.fileName, &OptionFlags::attorney, RewriteAttorney, "ATTORNEY"},
      {db::kCourts.fileName, &OptionFlags::courts, RewriteCourts, "COURTS"},
      {db::kCaptions.fileName, &OptionFlags::captions, RewriteCaptions, "CAPTIONS"},
      {db::kForms.fileName, &OptionFlags::forms, RewriteFormsWithReport, "FORMS"},
      {db::kSignatures.fileName, &OptionFlags::signatures, RewriteBothSignatures, "SIGNATURES"},
  }};
}

}  // namespace tq
