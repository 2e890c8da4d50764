// The attorney rewrite: the pleading start file from the first attorney record.
#include "database/records.h"
#include "wpoutput/primary_files.h"
#include "wpoutput/rewrites.h"

namespace tq {

RewriteResult RewriteAttorney(RewriteContext& context) {
  WorkingPaths& paths = context.paths;
  const PathText savedFormPath = paths.currentFormPath;
  paths.currentFormPath = paths.productPath;

  db::DatabaseFile file = db::OpenDatabase(context.files, "Attorney.DBF");
  if (file.status != 0) {
    paths.currentFormPath = savedFormPath;
    return DatabaseNotRead(context, file);
  }
  // A database without a record delivers nothing; blank lines then give a
  // well-formed start file with the client marker alone.
  db::AttorneyRecord record;
  for (auto& line : record.lines) line.fill(' ');
  db::ReadAttorney(file, record);
  db::CloseDatabase(file);

  Status written = WriteStartFile(context.session, paths.productPath, record.lines);
  paths.currentFormPath = savedFormPath;
  return Outcome(context, std::move(written));
}

}  // namespace tq
