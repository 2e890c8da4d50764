#include "frontend/forms_report.h"

#include <array>
#include <cstring>

#include "database/layouts.h"
#include "database/records.h"
#include "platform/dos_text.h"
#include "textui/text.h"
#include "wpoutput/primary_files.h"
#include "wpoutput/safe_text.h"
#include "wpoutput/wpwriter.h"

namespace tq {

namespace {

constexpr std::string_view kTemplateName = "Report.FMT";
constexpr std::string_view kReportName = "TqForms.RPT";

// The record's fields in file order, each read as one chunk. They keep what
// they held when a read comes up short, as the reader promises.
struct ReportChunks {
  std::array<char, 6> number;
  std::array<char, 30> description;
  std::array<char, 65> comments;
  std::array<char, 12> fileName;
  std::array<char, 2> skipped;  // Need_sig and the next record's deletion flag
};

void AppendParagraph(OutputFile& report, ReportChunks& chunks) {
  TrimRight(chunks.number);
  TrimRight(chunks.description);
  TrimRight(chunks.comments);
  TrimRight(chunks.fileName);
  WriteBytes(report, TextView(chunks.number));
  WriteBytes(report, kReportTab, sizeof kReportTab);
  WriteDocumentText(report, TextView(chunks.fileName));
  WriteBytes(report, kReportIndent, sizeof kReportIndent);
  if (TextLength(chunks.description) > 0) {
    WriteDocumentText(report, TextView(chunks.description));
    WriteBytes(report, "; ");
  }
  WriteDocumentText(report, TextView(chunks.comments));
  WriteBytes(report, "\n\n");
}

}  // namespace

Status WriteFormsReport(Session& session) {
  db::DatabaseFile forms = db::OpenDatabase(session.files(), db::kForms.fileName);
  // A table that opens but is not sound is not read, and the report stays as
  // it was; the forms rewrite, which runs first, has said why. A missing one
  // leaves no form to list.
  if (!forms.refusal.empty()) return Status();
  OutputFile report = StartFromTemplate(session, kTemplateName, kReportName);
  if (!report.IsOpen()) {
    db::CloseDatabase(forms);
    return report.Close();
  }

  db::SeekDatabase(forms, static_cast<uint32_t>(db::kForms.StartOffset()));
  ReportChunks chunks;
  std::memset(&chunks, ' ', sizeof chunks);
  for (;;) {
    db::ReadChunk(forms, chunks.number.data(), chunks.number.size());
    if (forms.atEnd) break;
    db::ReadChunk(forms, chunks.description.data(), chunks.description.size());
    db::ReadChunk(forms, chunks.comments.data(), chunks.comments.size());
    db::ReadChunk(forms, chunks.fileName.data(), chunks.fileName.size());
    db::ReadChunk(forms, chunks.skipped.data(), chunks.skipped.size());
    if (std::memchr(chunks.number.data(), kEndOfFile, chunks.number.size()) != nullptr) break;
    // Trimming writes NULs into the chunks; the next record's reads overwrite
    // them all again.
    AppendParagraph(report, chunks);
  }
  db::CloseDatabase(forms);
  return CloseOutputFile(report);
}

}  // namespace tq
