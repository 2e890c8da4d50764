// The product macros as the build assembled them: each is a macro file that
// reads back as its source, word for word.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "wpmacro/disassembler.h"
#include "wpmacro/macro_file.h"
#include "wpoutput/wpwriter.h"

namespace tq::wpm {
namespace {

std::string ReadFile(const std::filesystem::path& path) {
  // Binary mode keeps each byte as stored, since a macro is compared word by word. A file that
  // cannot be opened yields an empty string rather than an error, so callers must check for that.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ProductMacro : public ::testing::TestWithParam<const char*> {};

TEST_P(ProductMacro, DecodesBackToItsSource) {
  const std::string source =
      ReadFile(std::filesystem::path(TQ_MACRO_SOURCE_DIR) / (std::string(GetParam()) + ".wpms"));
  const std::string file =
      ReadFile(std::filesystem::path(TQ_MACRO_DIR) / (std::string(GetParam()) + ".WPM"));
  ASSERT_FALSE(source.empty());
  // Stops at a missing or truncated macro before MacroBody has to split it.
  ASSERT_GE(file.size(), kMacroPrefixSize);
  EXPECT_EQ(file.substr(0, kMacroPrefixSize),
            std::string(reinterpret_cast<const char*>(kMacroPrefix), kMacroPrefixSize));
  const Result<std::vector<uint16_t>> body = MacroBody(file);
  ASSERT_TRUE(body) << body.error();
  const std::vector<uint16_t>& words = *body;
  ASSERT_FALSE(words.empty());
  // The body has to close with a zero word, which is checked apart from the text so that a lost
  // end word shows up by itself.
  EXPECT_EQ(words.back(), 0x0000);
  EXPECT_EQ(Disassemble(words), source);
}

INSTANTIATE_TEST_SUITE_P(All, ProductMacro,
                         ::testing::Values("TqMenu", "B4PSig", "B4LSig", "AftPSig", "AftLSig",
                                           "-GetClnt", "-Lin8&11", "-Parens"),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, so
                           // "-Lin8&11" becomes "Lin811". Two macros whose names differ only in
                           // punctuation would get the same test name.
                           std::string name;
                           for (char c : std::string(info.param)) {
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           }
                           return name;
                         });

}  // namespace
}  // namespace tq::wpm
