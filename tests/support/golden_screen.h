// Golden 80 x 25 screens: the grid of a screen memory as text, CP437 shown as
// UTF-8, and under it its attributes, so that a colour or a highlight that
// moves is caught as surely as a character. Each attribute row is a run list
// ("a25 b30 a25") over a legend of the attributes in the order they first
// appear ("a=07 b=1F"). ExpectGolden compares with <folder>/<name>.txt; with
// TQ_UPDATE_GOLDEN set it writes the file instead, for a person to read and
// check before committing it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/cp437.h"

namespace tq::test {

// The characters, one line a row, trailing blanks dropped.
inline std::string GridText(const ScreenMemory& screen) {
  std::string out;
  for (int row = 0; row < kScreenRows; ++row) {
    std::vector<std::string> cells;
    int lastNonBlank = -1;
    for (int column = 0; column < kScreenColumns; ++column) {
      const uint8_t c = screen.At(column, row).character;
      std::string cell;
      AppendUtf8(cell, c == 0 ? U' ' : Cp437ToUnicode(c));
      if (c != ' ' && c != 0) lastNonBlank = column;
      cells.push_back(cell);
    }
    for (int column = 0; column <= lastNonBlank; ++column) out += cells[column];
    out += "\n";
  }
  return out;
}

// The attributes: the legend line, then one run list a row.
inline std::string AttributeText(const ScreenMemory& screen) {
  std::vector<uint8_t> legend;
  const auto letter = [&legend](uint8_t attribute) {
    for (size_t i = 0; i < legend.size(); ++i)
      if (legend[i] == attribute) return static_cast<char>('a' + i);
    legend.push_back(attribute);
    return static_cast<char>('a' + legend.size() - 1);
  };
  std::string rows;
  for (int row = 0; row < kScreenRows; ++row) {
    std::string line;
    int column = 0;
    while (column < kScreenColumns) {
      const uint8_t attribute = screen.At(column, row).attribute;
      int end = column;
      while (end < kScreenColumns && screen.At(end, row).attribute == attribute) ++end;
      if (!line.empty()) line += ' ';
      line += letter(attribute) + std::to_string(end - column);
      column = end;
    }
    rows += line + "\n";
  }
  std::string head = "-- attributes";
  for (size_t i = 0; i < legend.size(); ++i) {
    char entry[8];
    std::snprintf(entry, sizeof entry, " %c=%02X", static_cast<char>('a' + i), legend[i]);
    head += entry;
  }
  return head + "\n" + rows;
}

inline std::string GoldenText(const ScreenMemory& screen) {
  return GridText(screen) + AttributeText(screen);
}

inline void ExpectGolden(const ScreenMemory& screen, const std::string& folder,
                         const std::string& name) {
  const std::string path = folder + "/" + name + ".txt";
  const std::string actual = GoldenText(screen);
  if (std::getenv("TQ_UPDATE_GOLDEN")) {
    std::ofstream(path, std::ios::binary) << actual;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "no golden screen " << path << " (run with TQ_UPDATE_GOLDEN=1 and check it)";
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(actual, expected.str()) << "screen " << name;
}

}  // namespace tq::test
