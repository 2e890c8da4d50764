// A scratch office for the menu tests: the current directory and drive C:
// (holding the product directory C:\TQUILL\ and form directories) in a fresh
// temporary folder, plus readers that turn a generated macro back into words.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "office/working_paths.h"
#include "platform/files/host_file_system.h"
#include "tests/support/temp_folder.h"
#include "wpoutput/menus.h"
#include "wpoutput/rewrites.h"
#include "wpoutput/safe_text.h"
#include "wpoutput/wpwriter.h"

namespace tq::testing {

namespace fs = std::filesystem;

inline void SetPath(PathText& path, std::string_view value) {
  path.fill('\0');
  std::copy(value.begin(), value.end(), path.begin());
}

inline std::vector<uint8_t> ReadHostFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Macro words as the file holds them, after the 57-byte prefix.
using Words = std::vector<uint16_t>;

// The CP437 character a word of office data stands for: a text word itself,
// {~} a tilde, a WordPerfect character its CP437 form; nullopt for any other
// word (a command, a key, a character CP437 lacks).
inline std::optional<char> DataCharacter(uint16_t w) {
  if (w == macro::cmd::kTilde) return '~';
  if (w < 0x100) return static_cast<char>(w);
  if (w > 0x0CFF) return std::nullopt;
  const std::optional<uint8_t> b =
      Cp437Of(WpCharacter{static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w & 0xFF)});
  if (!b) return std::nullopt;
  return static_cast<char>(*b);
}

// Builds expected macro bodies: W(word) for command words, T(text) for text
// characters, one word each.
class Body {
 public:
  Body& W(uint16_t word) {
    words_.push_back(word);
    return *this;
  }
  Body& T(std::string_view text) {
    for (char c : text) words_.push_back(static_cast<uint8_t>(c));
    return *this;
  }
  const Words& words() const { return words_; }
  operator const Words&() const { return words_; }

 private:
  Words words_;
};

class MenuOffice : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::make_unique<test::TempFolder>("tq-menus");
    root_ = folder_->path();
    fs::create_directories(root_ / "office");
    fs::create_directories(root_ / "c" / "TQUILL");
    fs::create_directories(root_ / "c" / "FORMS");
    oldCwd_ = fs::current_path();
    fs::current_path(root_ / "office");
    DriveFolders drives;
    drives.Set('C', (root_ / "c").string());
    files_ = std::make_unique<HostFileSystem>(std::move(drives));
    SetPath(paths_.wpMacroPath, "C:\\TQUILL\\");
    SetPath(paths_.productPath, "C:\\TQUILL\\");
    SetPath(paths_.currentFormPath, "C:\\FORMS\\");
  }
  void TearDown() override {
    files_.reset();
    fs::current_path(oldCwd_);
    folder_.reset();
  }

  fs::path Office() const { return root_ / "office"; }
  fs::path Product() const { return root_ / "c" / "TQUILL"; }
  fs::path Forms() const { return root_ / "c" / "FORMS"; }

  // A host file by DOS name without regard to case, as the programs create it.
  static fs::path Find(const fs::path& dir, std::string_view name) {
    std::string upper(name);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const auto& e : fs::directory_iterator(dir)) {
      std::string n = e.path().filename().string();
      for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (n == upper) return e.path();
    }
    return {};
  }
  static bool Has(const fs::path& dir, std::string_view name) { return !Find(dir, name).empty(); }

  // Every file in a folder, by upper-case name.
  static std::vector<std::string> Listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
      std::string n = e.path().filename().string();
      for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // The body words of a macro; fails the test when the file is missing, lacks
  // the macro prefix or has an odd length.
  static Words MacroWords(const fs::path& dir, std::string_view name) {
    const fs::path path = Find(dir, name);
    EXPECT_FALSE(path.empty()) << name << " missing";
    if (path.empty()) return {};
    const std::vector<uint8_t> bytes = ReadHostFile(path);
    EXPECT_GE(bytes.size(), kMacroPrefixSize) << name;
    if (bytes.size() < kMacroPrefixSize) return {};
    EXPECT_TRUE(std::equal(kMacroPrefix, kMacroPrefix + kMacroPrefixSize, bytes.begin())) << name;
    EXPECT_EQ(bytes.size() % 2, 1u) << name;  // 57-byte prefix, then whole words
    Words words;
    for (size_t i = kMacroPrefixSize; i + 1 < bytes.size(); i += 2)
      words.push_back(static_cast<uint16_t>(bytes[i] | (bytes[i + 1] << 8)));
    return words;
  }

  // The host's, with the office current and drive C: mapped.
  HostFileSystem& files() { return *files_; }

  std::unique_ptr<test::TempFolder> folder_;
  fs::path root_;
  fs::path oldCwd_;
  std::unique_ptr<HostFileSystem> files_;
  WorkingPaths paths_;
};

// The texts of one menu page macro, entry by entry, read back by walking its
// words; a page that strays from the layout fails the test.
struct PageItem {
  uint16_t column = 0, row = 0;
  std::string number;
  bool codeBeforeDescription = false;
  std::string text;  // the two blanks and the description
};

// Without a display code between them, number and description are told
// apart by the description's fixed width: two blanks and 30 characters.
inline std::vector<PageItem> ReadMenuPage(const Words& words) {
  std::vector<PageItem> items;
  size_t i = 0;
  auto at = [&](size_t j) -> uint16_t { return j < words.size() ? words[j] : 0xFFFF; };
  auto text = [&] {
    std::string s;
    // A plain '~' ends the prompt, wherever it stands.
    while (i < words.size() && words[i] != '~' && DataCharacter(words[i]))
      s += *DataCharacter(words[i++]);
    return s;
  };
  EXPECT_EQ(at(i++), word::kMenuText);
  while (at(i) == word::kDisplayCode11 && at(i + 1) == word::kDisplayPosition) {
    PageItem item;
    item.column = at(i + 2);
    item.row = at(i + 3);
    EXPECT_EQ(at(i + 4), word::kDisplayCode16);
    i += 5;
    std::string first = text();
    if (at(i) == word::kDisplayCode11 && at(i + 1) != word::kDisplayPosition) {
      item.codeBeforeDescription = true;
      ++i;
      item.number = first;
      item.text = text();
    } else {
      const size_t split = first.size() >= 32 ? first.size() - 32 : 0;
      item.number = first.substr(0, split);
      item.text = first.substr(split);
    }
    items.push_back(item);
  }
  EXPECT_EQ(at(i), '~');
  EXPECT_EQ(at(i + 1), word::kReturn);
  EXPECT_EQ(at(i + 2), word::kMacroEnd);
  EXPECT_EQ(i + 3, words.size());
  return items;
}

// One clause of a choice macro: the compared number and the assigned name.
struct ChoiceClause {
  std::string number;
  std::string fullName;
  friend bool operator==(const ChoiceClause&, const ChoiceClause&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const ChoiceClause& c) {
  return os << "{\"" << c.number << "\" -> \"" << c.fullName << "\"}";
}

inline std::vector<ChoiceClause> ReadChoiceMacro(const Words& words) {
  std::vector<ChoiceClause> clauses;
  size_t i = 0;
  auto at = [&](size_t j) -> uint16_t { return j < words.size() ? words[j] : 0xFFFF; };
  auto text = [&](uint16_t stop) {
    std::string s;
    while (i < words.size() && words[i] != stop && DataCharacter(words[i]))
      s += *DataCharacter(words[i++]);
    return s;
  };
  while (at(i) == word::kIf) {
    ChoiceClause c;
    EXPECT_EQ(at(i + 1), '"');
    EXPECT_EQ(at(i + 2), word::kVariable9);
    EXPECT_EQ(at(i + 3), '"');
    EXPECT_EQ(at(i + 4), '=');
    EXPECT_EQ(at(i + 5), '"');
    i += 6;
    c.number = text('"');
    EXPECT_EQ(at(i), '"');
    EXPECT_EQ(at(i + 1), '~');
    EXPECT_EQ(at(i + 2), word::kAssign);
    EXPECT_EQ(at(i + 3), '1');
    EXPECT_EQ(at(i + 4), '~');
    i += 5;
    c.fullName = text('~');
    EXPECT_EQ(at(i), '~');
    EXPECT_EQ(at(i + 1), word::kEndIf);
    i += 2;
    clauses.push_back(c);
  }
  EXPECT_EQ(at(i), word::kReturn);
  EXPECT_EQ(at(i + 1), word::kMacroEnd);
  EXPECT_EQ(i + 2, words.size());
  return clauses;
}

// A page-finder clause: the bound and the page it sends smaller numbers to.
inline Words PageFinderClause(std::string_view bound, std::string_view page) {
  return Body()
      .W(word::kIf)
      .W(word::kVariable)
      .T("ChoiceLong~<")
      .T(bound)
      .T("~")
      .W(word::kAssign)
      .T("MenuPage~")
      .T(page)
      .T("~")
      .W(word::kReturn)
      .W(word::kEndIf)
      .words();
}

inline Words Concat(std::initializer_list<Words> parts) {
  Words out;
  for (const Words& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline const Words kReturnEnd = {word::kReturn, word::kMacroEnd};

}  // namespace tq::testing
