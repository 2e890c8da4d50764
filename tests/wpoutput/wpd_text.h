// Helpers for the writer tests: a temporary current directory with a host file
// system on it, file bytes, and
// libwpd's wpd2text as the outside reader of every generated document.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/files/host_file_system.h"
#include "tests/support/temp_folder.h"

namespace tq::test {

// What wpd2text prints for the file, or nullopt when the tool is missing.
std::optional<std::string> WpdText(const std::filesystem::path& file);

// What wpd2raw prints (the document's structure), or nullopt when missing.
std::optional<std::string> WpdRaw(const std::filesystem::path& file);

// The printed text of a document, or a skip of the calling test.
#define TQ_WPD_TEXT(var, file)                                            \
  const std::optional<std::string> var##_opt = ::tq::test::WpdText(file); \
  if (!var##_opt) GTEST_SKIP() << "wpd2text is not installed";            \
  const std::string& var = *var##_opt

std::string ReadAll(const std::filesystem::path& file);
void WriteAll(const std::filesystem::path& file, const std::string& bytes);
std::string Hex(const std::string& bytes);

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The host's file system with the temporary directory current and no drive
  // mapped; a test maps the drives it needs through files().drives().
  HostFileSystem& files() { return *files_; }
  std::filesystem::path old_, dir_;
  std::unique_ptr<TempFolder> folder_;
  std::unique_ptr<HostFileSystem> files_;
};

}  // namespace tq::test
