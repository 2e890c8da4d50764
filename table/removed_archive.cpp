#include "table/removed_archive.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "table/record_csv.h"

namespace tq::table {

namespace {

constexpr std::string_view kFolder = "TQARCHIV";
constexpr size_t kRun = 1 << 20;    // rows gathered before they are written
constexpr size_t kTimeLength = 19;  // "2027-01-04 17:10:20"
constexpr size_t kBackwardRead = 64 * 1024;

size_t HashOf(std::string_view rowWithoutTime) {
  return std::hash<std::string_view>()(rowWithoutTime);
}

// Whether `tail`, a line cut short, is the start of `row` with a time after it.
bool BeginsRow(std::string_view tail, std::string_view row) {
  if (tail.size() <= row.size()) return row.substr(0, tail.size()) == tail;
  return tail.substr(0, row.size()) == row && tail[row.size()] == ',' &&
         tail.size() - row.size() - 1 <= kTimeLength;
}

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

Status RemovedArchive::Unreadable() const {
  return Status::Described("the archive " + dosName_ + " cannot be read", EIO);
}

Status RemovedArchive::Failed(std::string_view what, const Status& why) {
  return Status::Described(std::string(what) + ": " + why.Message(), why.hostErrno());
}

Status RemovedArchive::Begin() {
  FileSystem& files = env_.files();
  if (Status made = files.MakeDirectory(folder_); !made)
    return Failed("the archive folder cannot be made", made);
  Result<std::unique_ptr<File>> file = files.Open(dosName_, OpenMode::kReadWrite);
  if (!file && file.status().kind() == StatusKind::kNotFound) {
    file = files.Create(dosName_);
    made_ = true;
  }
  if (!file) return Failed("the archive cannot be opened", file.status());
  file_ = std::move(*file);
  const std::optional<uint64_t> size = file_->Size();
  if (!size) return Unreadable();
  oldSize_ = end_ = *size;
  std::vector<std::string> fields = CsvHeaderOf(structure_);
  fields.push_back("_REMOVED");
  const std::string header = CsvLine(fields);
  if (oldSize_ != 0) {
    const std::optional<uint64_t> start = LineStart(oldSize_);
    if (!start || !ReadBytes(*start, oldSize_, tornTail_)) return Unreadable();
    if (tornTail_.empty()) {
      // The last row ends its line.
    } else if (*start == 0 && header.starts_with(tornTail_)) {
      // A header row cut short, by the pack that made the file.
      if (Status cut = file_->Truncate(0); !cut)
        return Failed("the archive cannot be written", cut);
      tornTail_.clear();
      oldSize_ = end_ = 0;
    } else {
      separator_ = 1;
      pending_ = "\n";
    }
  }
  if (oldSize_ == 0) pending_ = header;
  return {};
}

std::optional<uint64_t> RemovedArchive::LineStart(uint64_t end) {
  std::string block;
  while (end > 0) {
    const uint64_t from = end > kBackwardRead ? end - kBackwardRead : 0;
    if (!ReadBytes(from, end, block)) return std::nullopt;
    const size_t at = block.rfind('\n');
    if (at != std::string::npos) return from + at + 1;
    end = from;
  }
  return 0;
}

bool RemovedArchive::ReadBytes(uint64_t from, uint64_t to, std::string& out) {
  out.resize(static_cast<size_t>(to - from));
  return file_->ReadAt(from, out.data(), out.size()).value_or(0) == out.size();
}

std::optional<uint64_t> RemovedArchive::UnfinishedRows() {
  std::sort(rowHashes_.begin(), rowHashes_.end());
  uint64_t keep = oldSize_;
  if (!tornTail_.empty()) {
    if (!tornTailIsOurs_) return keep;
    keep -= tornTail_.size();
  }
  // The bytes before `keep` read backwards in blocks: [from, keep) in
  // `held`, whose lines are dropped as they are taken, so that a block is
  // only ever put before what is left of one line.
  std::string held, block;
  uint64_t from = keep;
  while (keep > 0) {
    // The line that ends with the line end at keep - 1, the last of `held`.
    size_t before = std::string::npos;
    while (true) {
      before = held.size() <= 1 ? std::string::npos : held.rfind('\n', held.size() - 2);
      if (before != std::string::npos || from == 0) break;
      const uint64_t more = from > kBackwardRead ? from - kBackwardRead : 0;
      if (!ReadBytes(more, from, block)) return std::nullopt;
      held.insert(0, block);
      from = more;
    }
    if (before == std::string::npos) break;  // the header row stays
    const size_t start = before + 1;
    const std::string_view line(held.data() + start, held.size() - 1 - start);
    const size_t comma = line.rfind(',');
    if (comma == std::string_view::npos ||
        !std::binary_search(rowHashes_.begin(), rowHashes_.end(), HashOf(line.substr(0, comma))))
      break;
    keep = from + start;
    held.resize(start);
  }
  return keep;
}

Status RemovedArchive::TakeBackUnfinished() {
  if (oldSize_ == 0) return {};
  const std::optional<uint64_t> keep = UnfinishedRows();
  if (!keep) return Unreadable();
  if (*keep == oldSize_) return {};
  // This pack's rows written so far come back into memory before the file is
  // cut: nothing is written over, so a stop at any point leaves rows that the
  // next pack finds in the same way.
  std::string rows;
  if (end_ > oldSize_ && !ReadBytes(oldSize_ + separator_, end_, rows)) return Unreadable();
  rows.append(pending_, end_ > oldSize_ ? 0 : separator_);
  if (Status cut = file_->Truncate(*keep); !cut)
    return Failed("the archive cannot be written", cut);
  oldSize_ = end_ = *keep;
  separator_ = 0;
  pending_ = std::move(rows);
  return {};
}

Status RemovedArchive::Flush() {
  if (pending_.empty()) return {};
  if (Status wrote = file_->WriteAt(end_, pending_.data(), pending_.size()); !wrote)
    return Failed("the archive cannot be written", wrote);
  end_ += pending_.size();
  pending_.clear();
  return {};
}

Status RemovedArchive::Add(std::string_view record) {
  if (!file_)
    if (Status begun = Begin(); !begun) return begun;
  std::vector<std::string> row = CsvRowOf(record, structure_);
  row[0].clear();  // it comes back live
  std::string line = CsvLine(row);
  line.pop_back();
  rowHashes_.push_back(HashOf(line));
  if (!tornTail_.empty() && !tornTailIsOurs_) tornTailIsOurs_ = BeginsRow(tornTail_, line);
  pending_ += line;
  pending_ += ',';
  pending_ += removedAt_;
  pending_ += '\n';
  ++count_;
  if (pending_.size() < kRun) return {};
  return Flush();
}

Status RemovedArchive::WriteOut() {
  if (!file_) return {};
  if (Status taken = TakeBackUnfinished(); !taken) return taken;
  if (Status flushed = Flush(); !flushed) return flushed;
  file_->StartFlush(oldSize_, end_ - oldSize_);
  return {};
}

Status RemovedArchive::Commit() {
  if (!file_) return {};  // nothing was removed
  Status synced = Flush();
  if (!synced)
    return Status::Described(synced.Message() + "; nothing was removed", synced.hostErrno());
  synced = file_->Sync();
  // A new file is durable only with its name, and a new folder with its own.
  if (synced && made_) synced = env_.files().SyncDirectory(dosName_);
  if (synced && made_) synced = env_.files().SyncDirectory(folder_);
  if (synced) return {};
  return Status::Described(
      Failed("the archive cannot be written", synced).Message() + "; nothing was removed",
      synced.hostErrno());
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
