// Records gathered for an append, held in memory up to a budget and written
// on to a scratch file beside the table past it, so that a million imported
// rows take a few MB. Each is kept without its trailing blanks, which makes
// an imported court a sixth of its length in memory and in the scratch file.
// The scratch file is removed when the spool goes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "table/database.h"
#include "table/file_env.h"

namespace tq::table {

inline constexpr size_t kSpoolBudget = 4u << 20;

class RecordSpool : public RecordSource {
 public:
  RecordSpool(Env& env, std::string scratchName, size_t recordLength, size_t budget = kSpoolBudget);
  RecordSpool(const RecordSpool&) = delete;
  RecordSpool& operator=(const RecordSpool&) = delete;
  ~RecordSpool() override;

  // A record of the length given; a failure when the scratch file cannot be
  // written.
  Status Add(std::string_view record);
  uint64_t size() const override { return count_; }
  bool ForEach(const std::function<bool(std::string_view)>& visit) const override;

 private:
  Status Spill();
  // The whole records at the start of `bytes`, as Add lays them out, each
  // padded back to its length in `record`; `used` the bytes they took. False
  // when the visit stops or the bytes are not a spool's.
  bool VisitHeld(std::string_view bytes, size_t& used, std::string& record,
                 const std::function<bool(std::string_view)>& visit) const;

  Env& env_;
  std::string scratchName_;
  size_t length_;
  size_t budget_;
  std::string held_;  // the records not yet written out
  std::unique_ptr<File> scratch_;
  uint64_t written_ = 0;  // bytes in the scratch file
  uint64_t count_ = 0;
};

}  // namespace tq::table
