// CSV as tqtable reads and writes it: comma-separated, fields with a comma,
// a quotation mark, a line break or an outer blank in double quotation marks,
// a quotation mark inside them doubled; lines end with LF (CR LF is read too).
#pragma once

#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"
#include "table/record_csv.h"

namespace tq::tqtable {

using CsvRow = std::vector<std::string>;

// The rows of a stream one at a time, read in blocks: a file of any size
// takes the memory of one row.
class CsvReader {
 public:
  explicit CsvReader(std::istream& in) : in_(in) {}
  // Whether there was a next row (false at the end); a failure, naming the
  // row counted from 0 for the first, when the text cannot be read.
  Result<bool> Next(CsvRow& row);

 private:
  // The next character, or -1 at the end.
  int Peek() {
    if (at_ == buffer_.size() && !Fill()) return -1;
    return static_cast<unsigned char>(buffer_[at_]);
  }
  void Skip() { ++at_; }
  bool Fill();
  // An unquoted field's characters, appended to `field`.
  void TakeUnquoted(std::string& field);

  std::istream& in_;
  std::string buffer_;
  size_t at_ = 0;
  bool started_ = false;
  size_t rows_ = 0;
};

using table::CsvLine;

}  // namespace tq::tqtable
