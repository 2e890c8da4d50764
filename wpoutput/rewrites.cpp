// The menu rewrites of courts, captions, forms and signatures: each walks its
// database page by page, twenty positions to a page, writes the per-item
// primary files while it reads, then the page's menu page and choice macros,
// and the menu start macro after the last page. Only one page is held at a
// time, so memory does not grow with the database.
#include <algorithm>
#include <string>
#include <string_view>

#include "database/layouts.h"
#include "database/records.h"
#include "platform/dos_text.h"
#include "platform/files/replacement_batch.h"
#include "wpoutput/menus.h"
#include "wpoutput/primary_files.h"
#include "wpoutput/rewrites.h"
#include "wpoutput/wpwriter.h"

namespace tq {

namespace {

// Item numbers have six characters and page 50,000 would reach 1,000,000; the
// cap also keeps the 16-bit page number of the forms menu from wrapping back
// to page 1, which would restart the page-finder.
constexpr uint16_t kMaxMenuPages = 49'999;

// The item files of these menus lie in the product path, so their choice
// macros must name it; the forms rewrite that follows finds the path as it was.
class FormPathAtProduct {
 public:
  explicit FormPathAtProduct(WorkingPaths& paths) : paths_(paths), saved_(paths.currentFormPath) {
    paths_.currentFormPath = paths_.productPath;
  }
  ~FormPathAtProduct() { paths_.currentFormPath = saved_; }
  FormPathAtProduct(const FormPathAtProduct&) = delete;
  FormPathAtProduct& operator=(const FormPathAtProduct&) = delete;

 private:
  WorkingPaths& paths_;
  PathText saved_;
};

uint32_t ItemNumber(uint16_t page, size_t k) {
  return (static_cast<uint32_t>(page) - 1) * kMenuEntries + static_cast<uint32_t>(k) + 1;
}

std::string ItemName(std::string_view prefix, uint32_t n) {
  return std::string(prefix) + FormatNumber(n) + ".PF";
}

void StoreText(std::span<char> text, std::string_view value) {
  const size_t n = std::min(value.size(), text.size());
  std::copy_n(value.begin(), n, text.begin());
  std::fill(text.begin() + static_cast<std::ptrdiff_t>(n), text.end(), '\0');
}

void ClearEntry(MenuEntry& entry) {
  entry.description.fill(' ');
  entry.number.fill('\0');
  entry.fileName.fill('\0');
  entry.signatureFlag = ' ';
}

void NumberPositions(MenuPageTable& table) {
  for (size_t j = 0; j < kMenuEntries; ++j)
    StoreText(table.entries[j].number, FormatNumber(ItemNumber(table.pageNumber, j)));
}

template <size_t N>
void CopyDescription(MenuEntry& entry, const std::array<char, N>& description) {
  static_assert(N == kMenuDescriptionSize);
  entry.description = description;
}

// A failure ends the rewrite: the database is closed and the failure kept.
RewriteResult Stop(RewriteContext& context, db::DatabaseFile& file, Status failure) {
  db::CloseDatabase(file);
  context.failure = std::move(failure);
  return RewriteResult::kWriteFailed;
}

Status WritePage(const WorkingPaths& paths, FormsCheck* formsCheck, MenuPageTable& table,
                 PageFinder& pageFinder, FileSystem& files) {
  if (Status s = WriteMenuPage(files, paths, table); !s.ok()) return s;
  return WriteChoiceMacro(files, paths, formsCheck, table, &pageFinder);
}

// After the last page: the page-finder macro goes in place, then the start
// macro that names the page count.
Status FinishMenu(const WorkingPaths& paths, PageFinder& pageFinder, std::string_view startName,
                  std::string_view prefix, uint16_t pageCount, FileSystem& files) {
  if (Status s = pageFinder.Finish(); !s.ok()) return s;
  return WriteMenuStart(files, paths, startName, prefix, pageCount);
}

// Courts and captions: one item per record, numbered by position.
template <typename Record, typename Step, typename WriteItem>
RewriteResult RewriteTitles(RewriteContext& context, std::string_view databaseName,
                            uint32_t startOffset, std::string_view prefix,
                            std::string_view startName, Step step, WriteItem writeItem) {
  WorkingPaths& paths = context.paths;
  FormPathAtProduct formPath(paths);

  db::DatabaseFile file = db::OpenDatabase(context.files, databaseName);
  if (file.status != 0) return DatabaseNotRead(context, file);
  db::SeekDatabase(file, startOffset);

  FileSystem& files = context.files;
  MenuPageTable table;
  SetMenuPrefix(table, prefix);
  PageFinder pageFinder(files);
  Record record{};
  for (uint16_t page = 1;; ++page) {
    table.pageNumber = page;
    for (size_t k = 0; k < kMenuEntries; ++k) {
      MenuEntry& entry = table.entries[k];
      ClearEntry(entry);
      if (step(file, record) != db::StepResult::kTaken) continue;
      const std::string name = ItemName(prefix, ItemNumber(page, k));
      CopyDescription(entry, record.description);
      StoreText(entry.fileName, name);
      if (Status s = writeItem(record, name); !s.ok()) return Stop(context, file, std::move(s));
    }
    NumberPositions(table);
    if (Status s = WritePage(paths, nullptr, table, pageFinder, files); !s.ok())
      return Stop(context, file, std::move(s));
    if (file.atEnd || page == kMaxMenuPages) {
      db::CloseDatabase(file);
      return Outcome(context, FinishMenu(paths, pageFinder, startName, prefix, page, files));
    }
  }
}

// The form number as the menu shows it: " 0.500" as "  .500", an end-of-file
// run as blanks, six characters, and "1. " without its dangling '.'.
void NormaliseFormNumber(std::array<char, kMenuNumberSize>& number) {
  if (number[0] == ' ' && number[1] == '0') number[1] = ' ';
  const size_t length =
      static_cast<size_t>(std::find(number.begin(), number.end(), '\0') - number.begin());
  for (size_t i = length; i > 0 && number[i - 1] == kEndOfFile; --i) number[i - 1] = ' ';
  std::fill(number.begin() + static_cast<std::ptrdiff_t>(length), number.end(), ' ');
  for (size_t i = 0; i + 1 < number.size(); ++i) {
    if (number[i] == '.' && number[i + 1] == ' ') {
      number[i] = ' ';
      break;
    }
  }
}

}  // namespace

RewriteResult DatabaseNotRead(RewriteContext& context, db::DatabaseFile& file) {
  if (file.refusal.empty()) return RewriteResult::kDatabaseUnavailable;
  context.refusal = std::move(file.refusal);
  return RewriteResult::kDatabaseRefused;
}

RewriteResult Outcome(RewriteContext& context, Status status) {
  if (status.ok()) return RewriteResult::kDone;
  context.failure = std::move(status);
  return RewriteResult::kWriteFailed;
}

RewriteResult RewriteAsOneBatch(RewriteContext& context,
                                const std::function<RewriteResult(RewriteContext&)>& rewrite) {
  ReplacementBatch batch(context.files);
  RewriteContext batched(context.session, context.paths, context.formsCheck, batch);
  RewriteResult result = rewrite(batched);
  // Those written before a failure are published too, as the account says.
  const Status published = batch.Publish();
  if (result == RewriteResult::kDone) result = Outcome(batched, published);
  context.failure = std::move(batched.failure);
  context.refusal = std::move(batched.refusal);
  return result;
}

RewriteResult RewriteCourts(RewriteContext& context) {
  return RewriteTitles<db::CourtRecord>(
      context, "COURTS.DBF", db::kCourts.StartOffset(), "-CRT", "GetCRT.WPM", db::NextCourt,
      [&](db::CourtRecord& record, const std::string& name) {
        return WriteCourtFile(context.files, context.paths.productPath, record.lines, name);
      });
}

RewriteResult RewriteCaptions(RewriteContext& context) {
  return RewriteTitles<db::CaptionRecord>(
      context, "Captions.DBF", db::kCaptions.StartOffset(), "-BOX", "GetBOX.WPM", db::NextCaption,
      [&](db::CaptionRecord& record, const std::string& name) {
        return WriteCaptionFile(context.files, context.paths.productPath, record.lines, name);
      });
}

RewriteResult RewriteForms(RewriteContext& context) {
  WorkingPaths& paths = context.paths;
  db::DatabaseFile file = db::OpenDatabase(context.files, "FORMS.DBF");
  if (file.status != 0) return DatabaseNotRead(context, file);

  FileSystem& files = context.files;
  MenuPageTable table;
  SetMenuPrefix(table, "-FRM");
  PageFinder pageFinder(files);
  db::FormRecord record{};
  uint32_t position = 0;
  for (uint16_t page = 1;; ++page) {
    table.pageNumber = page;
    for (MenuEntry& entry : table.entries) {
      // What a position past the end leaves as it is.
      record.number.fill(' ');
      record.description.fill(' ');
      record.fileName.fill('\0');
      record.signatureFlag = ' ';
      db::ReadFormPosition(file, position, record);
      std::copy(record.number.begin(), record.number.end(), entry.number.begin());
      entry.description = record.description;
      const auto nameEnd = std::find(record.fileName.begin(), record.fileName.end(), '\0');
      StoreText(entry.fileName,
                std::string_view(record.fileName.data(),
                                 static_cast<size_t>(nameEnd - record.fileName.begin())));
      entry.signatureFlag = record.signatureFlag;
      NormaliseFormNumber(entry.number);
      ++position;
    }
    if (Status s = WritePage(paths, context.formsCheck, table, pageFinder, files); !s.ok())
      return Stop(context, file, std::move(s));
    if (context.formsCheck != nullptr) context.formsCheck->CheckForms(table);
    if (file.atEnd || page == kMaxMenuPages) {
      db::CloseDatabase(file);
      return Outcome(context, FinishMenu(paths, pageFinder, "GetForm.WPM", "-FRM", page, files));
    }
  }
}

RewriteResult RewriteSignatures(RewriteContext& context, char kind) {
  const bool pleading = kind == 'P';
  const std::string_view prefix = pleading ? "PSig" : "LSig";
  const std::string_view tag = pleading ? "Pld  " : "Ltr  ";
  const std::string_view startName = pleading ? "GetPSig.WPM" : "GetLSig.WPM";

  WorkingPaths& paths = context.paths;
  FormPathAtProduct formPath(paths);

  db::DatabaseFile file = db::OpenDatabase(context.files, "Sigs.DBF");
  if (file.status != 0) return DatabaseNotRead(context, file);
  db::SeekDatabase(file, db::kSignatures.StartOffset());

  FileSystem& files = context.files;
  MenuPageTable table;
  SetMenuPrefix(table, prefix);
  PageFinder pageFinder(files);
  db::SignatureRecord record{};
  uint16_t page = 1;
  for (;;) {
    table.pageNumber = page;
    for (MenuEntry& entry : table.entries) ClearEntry(entry);
    size_t k = 0;
    while (k < kMenuEntries && !file.atEnd) {
      if (db::NextSignature(file, record) != db::StepResult::kTaken || record.type != kind)
        continue;
      MenuEntry& entry = table.entries[k];
      std::copy(tag.begin(), tag.end(), entry.description.begin());
      std::copy(record.description.begin(), record.description.end(),
                entry.description.begin() + static_cast<std::ptrdiff_t>(tag.size()));
      const std::string name = ItemName(prefix, ItemNumber(page, k));
      StoreText(entry.fileName, name);
      if (Status s = WriteSignatureFile(files, context.paths.productPath, record.lines, name, kind);
          !s.ok())
        return Stop(context, file, std::move(s));
      ++k;
    }
    // Every collected item carries its tag, so a page without one is empty
    // and is not written; the page count then ends on the page before.
    if (k > 0) {
      NumberPositions(table);
      if (Status s = WritePage(paths, nullptr, table, pageFinder, files); !s.ok())
        return Stop(context, file, std::move(s));
    } else {
      --page;
    }
    if (file.atEnd || page == kMaxMenuPages) {
      db::CloseDatabase(file);
      return Outcome(context, FinishMenu(paths, pageFinder, startName, prefix, page, files));
    }
    ++page;
  }
}

}  // namespace tq
