#include "table/record_spool.h"

#include <algorithm>

namespace tq::table {

RecordSpool::RecordSpool(Env& env, std::string scratchName, size_t recordLength, size_t budget)
    : env_(env),
      scratchName_(std::move(scratchName)),
      length_(recordLength),
      budget_(std::max(budget, recordLength)) {}

RecordSpool::~RecordSpool() {
  if (scratch_) {
    scratch_.reset();
    env_.Remove(scratchName_);
  }
}

bool RecordSpool::Spill() {
  if (!scratch_) {
    scratch_ = env_.Create(scratchName_);
    if (!scratch_) {
      error_ = scratchName_ + " cannot be created: " + env_.lastFailure().Reason();
      return false;
    }
  }
  if (!scratch_->WriteAt(written_, held_.data(), held_.size())) {
    error_ = scratchName_ + " cannot be written (is the disk full?)";
    return false;
  }
  written_ += held_.size();
  held_.clear();
  return true;
}

bool RecordSpool::Add(std::string_view record) {
  if (!error_.empty()) return false;
  if (held_.size() + length_ > budget_ && !Spill()) return false;
  held_.append(record);
  ++count_;
  return true;
}

bool RecordSpool::ForEach(const std::function<bool(std::string_view)>& visit) const {
  // The written records first, a block at a time, then those still held.
  std::string block;
  const uint64_t perBlock = std::max<uint64_t>(1, (1u << 20) / length_) * length_;
  for (uint64_t at = 0; at < written_; at += block.size()) {
    block.resize(static_cast<size_t>(std::min(perBlock, written_ - at)));
    if (scratch_->ReadAt(at, block.data(), block.size()).value_or(0) != block.size()) return false;
    for (size_t r = 0; r < block.size(); r += length_)
      if (!visit(std::string_view(block).substr(r, length_))) return false;
  }
  for (size_t r = 0; r < held_.size(); r += length_)
    if (!visit(std::string_view(held_).substr(r, length_))) return false;
  return true;
}

}  // namespace tq::table
