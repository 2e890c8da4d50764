#include "table/record_spool.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "table/coding.h"

namespace tq::table {

namespace {

// A record is spooled without its trailing blanks (an imported record is
// mostly the blanks of its empty fields), after two bytes of the length kept.
constexpr size_t kLengthBytes = 2;

size_t KeptLength(std::string_view record) {
  // Eight blanks at a time, as one word: a call per comparison would cost
  // more than the scan.
  constexpr uint64_t kBlanks = 0x2020202020202020ull;
  size_t n = record.size();
  for (uint64_t word; n >= 8; n -= 8) {
    std::memcpy(&word, record.data() + n - 8, 8);
    if (word != kBlanks) break;
  }
  while (n > 0 && record[n - 1] == ' ') --n;
  return n;
}

}  // namespace

RecordSpool::RecordSpool(Env& env, std::string scratchName, size_t recordLength, size_t budget)
    : env_(env),
      scratchName_(std::move(scratchName)),
      length_(recordLength),
      budget_(std::max(budget, recordLength + kLengthBytes)) {}

RecordSpool::~RecordSpool() {
  if (scratch_) {
    scratch_.reset();
    static_cast<void>(
        env_.Remove(scratchName_));  // a leftover scratch file is written over next time
  }
}

Status RecordSpool::Spill() {
  if (!scratch_) {
    Result<std::unique_ptr<File>> created = env_.Create(scratchName_);
    if (!created) return created.status().Wrapped(scratchName_ + " cannot be created");
    scratch_ = std::move(*created);
  }
  if (Status written = scratch_->WriteAt(written_, held_.data(), held_.size()); !written)
    return Status::Described(scratchName_ + " cannot be written (is the disk full?)",
                             written.hostErrno());
  written_ += held_.size();
  held_.clear();
  return {};
}

Status RecordSpool::Add(std::string_view record) {
  const size_t kept = KeptLength(record.substr(0, length_));
  if (held_.size() + kLengthBytes + kept > budget_)
    if (Status spilled = Spill(); !spilled) return spilled;
  const size_t at = held_.size();
  held_.resize(at + kLengthBytes);
  PutU16(held_.data() + at, static_cast<uint32_t>(kept));
  held_.append(record.data(), kept);
  ++count_;
  return {};
}

bool RecordSpool::VisitHeld(std::string_view bytes, size_t& used, std::string& record,
                            const std::function<bool(std::string_view)>& visit) const {
  used = 0;
  while (used + kLengthBytes <= bytes.size()) {
    const size_t kept = GetU16(reinterpret_cast<const uint8_t*>(bytes.data() + used));
    if (kept > length_) return false;  // not what Add wrote
    if (used + kLengthBytes + kept > bytes.size()) break;
    record.assign(bytes.data() + used + kLengthBytes, kept);
    record.resize(length_, ' ');
    used += kLengthBytes + kept;
    if (!visit(record)) return false;
  }
  return true;
}

bool RecordSpool::ForEach(const std::function<bool(std::string_view)>& visit) const {
  // The written records first, a block at a time (a record cut at a block's
  // end carried over to the next), then those still held.
  std::string block, record;
  size_t carried = 0;
  for (uint64_t at = 0; at < written_;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(1u << 20, written_ - at));
    block.resize(carried + n);
    if (scratch_->ReadAt(at, block.data() + carried, n).value_or(0) != n) return false;
    at += n;
    size_t used = 0;
    if (!VisitHeld(block, used, record, visit)) return false;
    carried = block.size() - used;
    block.erase(0, used);
  }
  if (carried != 0) return false;  // a record cut short
  size_t used = 0;
  return VisitHeld(held_, used, record, visit) && used == held_.size();
}

}  // namespace tq::table
