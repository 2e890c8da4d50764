#include "tqtable/csv.h"

namespace tq::tqtable {

bool CsvReader::Fill() {
  buffer_.resize(64 << 10);
  in_.read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  buffer_.resize(static_cast<size_t>(in_.gcount()));
  at_ = 0;
  return !buffer_.empty();
}

bool CsvReader::Next(CsvRow& row) {
  row.clear();
  if (!error_.empty()) return false;
  if (!started_) {
    started_ = true;
    // A byte-order mark before the first row is no part of it (the first
    // block holds all of it: a read fills its block unless the text ends).
    if (Fill() && buffer_.compare(0, 3, "\xEF\xBB\xBF") == 0) at_ = 3;
  }
  if (Peek() < 0) return false;
  std::string field;
  while (true) {
    field.clear();
    if (Peek() == '"') {
      Skip();
      while (true) {
        const int c = Peek();
        if (c < 0) {
          error_ = "row " + std::to_string(rows_) + " has a quotation mark that is not closed";
          return false;
        }
        Skip();
        if (c == '"') {
          if (Peek() != '"') break;
          Skip();
        }
        field.push_back(static_cast<char>(c));
      }
      const int after = Peek();
      if (after >= 0 && after != ',' && after != '\n' && after != '\r') {
        error_ = "row " + std::to_string(rows_) + " has text after a closing quotation mark";
        return false;
      }
    } else {
      for (int c = Peek(); c >= 0 && c != ',' && c != '\n' && c != '\r'; c = Peek()) {
        field.push_back(static_cast<char>(c));
        Skip();
      }
    }
    row.push_back(field);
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
  return true;
}

}  // namespace tq::tqtable
