#include "table/removed_archive.h"

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "table/record_csv.h"

namespace tq::table {

namespace {

constexpr std::string_view kFolder = "TQARCHIV";
constexpr size_t kRun = 1 << 20;  // rows gathered before they are written

std::string BaseName(std::string_view tableName) {
  return std::string(tableName.substr(0, tableName.rfind('.')));
}

// The date as the file system gives it (the one the table's header gets),
// the time of day from the host's clock.
std::string RemovalTime(Env& env) {
  const Date today = env.Today();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", today.year, today.month,
                today.day, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

}  // namespace

RemovedArchive::RemovedArchive(Env& env, std::string_view tableName, const Structure& structure)
    : env_(env), structure_(structure), removedAt_(RemovalTime(env)) {
  folder_ = env.folder() + std::string(kFolder);
  dosName_ = env.folder() + NameFor(tableName);
}

std::string RemovedArchive::NameFor(std::string_view tableName) {
  return std::string(kFolder) + "\\" + BaseName(tableName) + ".CSV";
}

bool RemovedArchive::Fail(const std::string& why) {
  if (error_.empty()) error_ = why;
  return false;
}

bool RemovedArchive::Begin() {
  FileSystem& files = env_.files();
  if (Status made = files.MakeDirectory(folder_); !made)
    return Fail("the archive folder cannot be made: " + made.Message());
  Result<std::unique_ptr<File>> file = files.Open(dosName_, OpenMode::kReadWrite);
  if (!file && file.status().kind() == StatusKind::kNotFound) {
    file = files.Create(dosName_);
    made_ = true;
  }
  if (!file) return Fail("the archive cannot be opened: " + file.status().Message());
  file_ = std::move(*file);
  const std::optional<uint64_t> size = file_->Size();
  if (!size) return Fail("the archive " + dosName_ + " cannot be read");
  oldSize_ = end_ = *size;
  if (oldSize_ == 0) {
    std::vector<std::string> header = CsvHeaderOf(structure_);
    header.push_back("_REMOVED");
    pending_ = CsvLine(header);
  }
  return true;
}

bool RemovedArchive::Flush() {
  if (pending_.empty()) return true;
  if (Status wrote = file_->WriteAt(end_, pending_.data(), pending_.size()); !wrote)
    return Fail("the archive cannot be written: " + wrote.Message());
  end_ += pending_.size();
  pending_.clear();
  return true;
}

bool RemovedArchive::Add(std::string_view record) {
  if (!error_.empty()) return false;
  if (!file_ && !Begin()) return false;
  std::vector<std::string> row = CsvRowOf(record, structure_);
  row[0].clear();  // it comes back live
  row.push_back(removedAt_);
  pending_ += CsvLine(row);
  ++count_;
  return pending_.size() < kRun || Flush();
}

bool RemovedArchive::WriteOut() {
  if (!file_ || !error_.empty()) return error_.empty();
  if (!Flush()) return false;
  file_->StartFlush(oldSize_, end_ - oldSize_);
  return true;
}

bool RemovedArchive::Commit(std::string& error) {
  if (!file_ && error_.empty()) return true;  // nothing was removed
  if (error_.empty() && Flush()) {
    Status synced = file_->Sync();
    // A new file is durable only with its name, and a new folder with its own.
    if (synced && made_) synced = env_.files().SyncDirectory(dosName_);
    if (synced && made_) synced = env_.files().SyncDirectory(folder_);
    if (synced) return true;
    Fail("the archive cannot be written: " + synced.Message());
  }
  error = error_ + "; nothing was removed";
  return false;
}

void RemovedArchive::TakeBack() {
  if (!file_) return;
  pending_.clear();
  file_.reset();
  if (made_) {
    static_cast<void>(env_.files().Remove(dosName_));
    return;
  }
  Result<std::unique_ptr<File>> file = env_.files().Open(dosName_, OpenMode::kReadWrite);
  if (file && (*file)->Truncate(oldSize_)) static_cast<void>((*file)->Sync());
}

}  // namespace tq::table
