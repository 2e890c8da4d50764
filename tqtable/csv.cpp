#include "tqtable/csv.h"

namespace tq::tqtable {

bool CsvReader::Fill() {
  buffer_.resize(64 << 10);
  in_.read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  buffer_.resize(static_cast<size_t>(in_.gcount()));
  at_ = 0;
  return !buffer_.empty();
}

void CsvReader::TakeUnquoted(std::string& field) {
  // A run at a time, up to the comma or line end, block after block.
  while (at_ < buffer_.size() || Fill()) {
    const char* from = buffer_.data() + at_;
    const char* end = buffer_.data() + buffer_.size();
    const char* to = from;
    while (to < end && *to != ',' && *to != '\n' && *to != '\r') ++to;
    field.append(from, static_cast<size_t>(to - from));
    at_ += static_cast<size_t>(to - from);
    if (to < end) return;
  }
}

Result<bool> CsvReader::Next(CsvRow& row) {
  // The row's strings are filled again in place, keeping their storage:
  // no allocation per field for a million rows.
  size_t used = 0;
  const auto done = [&](bool more) {
    row.resize(more ? used : 0);
    return more;
  };
  const auto refuse = [&](std::string_view what) {
    row.clear();
    return Result<bool>::Failure("row " + std::to_string(rows_) + " " + std::string(what));
  };
  if (!started_) {
    started_ = true;
    // A byte-order mark before the first row is no part of it (the first
    // block holds all of it: a read fills its block unless the text ends).
    if (Fill() && buffer_.compare(0, 3, "\xEF\xBB\xBF") == 0) at_ = 3;
  }
  if (Peek() < 0) return done(false);
  while (true) {
    if (used == row.size()) row.emplace_back();
    std::string& field = row[used++];
    field.clear();
    if (Peek() == '"') {
      Skip();
      while (true) {
        const int c = Peek();
        if (c < 0) return refuse("has a quotation mark that is not closed");
        Skip();
        if (c == '"') {
          if (Peek() != '"') break;
          Skip();
        }
        field.push_back(static_cast<char>(c));
      }
      const int after = Peek();
      if (after >= 0 && after != ',' && after != '\n' && after != '\r')
        return refuse("has text after a closing quotation mark");
    } else {
      TakeUnquoted(field);
    }
    const int c = Peek();
    if (c == ',') {
      Skip();
      continue;
    }
    if (c == '\r') {
      Skip();
    }
    if (Peek() == '\n') Skip();
    break;
  }
  ++rows_;
  return done(true);
}

}  // namespace tq::tqtable
