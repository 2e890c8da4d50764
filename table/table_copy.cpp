/*
 * Gathers records in a memory piece and writes it at a running offset behind the room kept for the
 * header. Put and Finish both empty the piece through FlushPiece, and Finish then fills in the
 * header. One failed write clears ok_ for good, so later calls write nothing and Judge reports it.
 * Judge compares against the header Finish encoded, so it comes last.
 */
#include "table/table_copy.h"

#include <algorithm>
#include <cerrno>

namespace tq::table {

namespace {

// Large enough that the writes cost little more than the bytes they carry.
constexpr size_t kPieceBytes = 1u << 20;

}  // namespace

// Keeps a reference to the structure, which must outlive the writer.
CopyWriter::CopyWriter(std::unique_ptr<File> file, std::string name, const Structure& structure,
                       std::string_view afterTerminator)
    : file_(std::move(file)),
      name_(std::move(name)),
      structure_(structure),
      afterTerminator_(afterTerminator),
      offset_(structure.HeaderLength() + afterTerminator.size()) {
  // Room for one whole record even when it is longer than kPieceBytes.
  piece_.reserve(std::max(kPieceBytes, structure.recordLength));
}

Result<std::unique_ptr<CopyWriter>> CopyWriter::Create(Env& env, std::string name,
                                                       const Structure& structure,
                                                       std::string_view afterTerminator) {
  Result<std::unique_ptr<File>> file = env.Create(name);
  if (!file) return file.status().Wrapped(name + " cannot be created");
  return std::unique_ptr<CopyWriter>(
      new CopyWriter(std::move(*file), std::move(name), structure, afterTerminator));
}

bool CopyWriter::FlushPiece() {
  if (ok_ && !piece_.empty()) ok_ = file_->WriteAt(offset_, piece_.data(), piece_.size()).ok();
  offset_ += piece_.size();
  piece_.clear();
  return ok_;
}

bool CopyWriter::Put(std::string_view record) {
  if (!ok_) return false;
  piece_.append(record);
  ++count_;
  // Flushes once another record of this length would not fit, so the piece need not regrow: with a
  // capacity of 1,048,576 and 356-byte records, after the 2945th (1,048,420 bytes).
  return piece_.size() + record.size() <= piece_.capacity() || FlushPiece();
}

bool CopyWriter::Finish(Date today) {
  piece_.push_back(static_cast<char>(kEndMark));
  if (!FlushPiece()) return false;
  header_ = EncodeHeader(structure_, count_, today, afterTerminator_);
  ok_ = file_->WriteAt(0, header_.data(), header_.size()).ok();
  if (ok_) file_->StartFlush(0, offset_);
  return ok_;
}

Status CopyWriter::Judge(uint32_t expected) {
  if (!ok_) return Status::Described(name_ + " cannot be written (is the disk full?)", EIO);
  if (count_ != expected)
    return Status::Described(name_ + " would hold " + std::to_string(count_) + " records, not " +
                             std::to_string(expected));
  // The 1 is the end mark: a 450-byte header and two 356-byte records give 1163.
  const uint64_t size = header_.size() + uint64_t{expected} * structure_.recordLength + 1;
  std::string header(header_.size(), '\0');
  if (file_->Size() != size ||
      file_->ReadAt(0, header.data(), header.size()).value_or(0) != header.size() ||
      header != header_)
    return Status::Described(name_ + " does not read back as written", EIO);
  return {};
}

}  // namespace tq::table
