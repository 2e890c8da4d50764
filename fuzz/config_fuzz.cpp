// Arbitrary bytes as "Tquill.CFG": the loader takes the first 495 bytes over
// the defaults and never reads past the record; saving keeps every path and
// clears what follows its end. Each path also goes through the DOS path rules
// and the drive inference, and the product path as the programs without a
// configuration of their own read it is the record's.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "office/configuration.h"
#include "office/configured_path.h"
#include "office/product_directory.h"
#include "platform/console/screen_rows.h"
#include "platform/drives/drive_inference.h"
#include "platform/files/host_file_system.h"
#include "textui/text.h"

namespace {

// The loader works in the current directory: give it a private one.
void EnterScratchDirectory() {
  static const bool entered = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "tqcfgfuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) std::abort();
    return true;
  }();
  (void)entered;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnterScratchDirectory();
  {
    std::ofstream out("TQUILL.CFG", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }

  tq::ConfigurationRecord defaults;
  tq::SetDefaultPaths(defaults);
  tq::ConfigurationRecord record = defaults;
  tq::HostFileSystem files(tq::DriveFolders{});  // in the scratch directory
  if (!tq::ReadConfigurationFile(files, record)) std::abort();

  for (size_t i = 0; i < tq::kConfigurationSize; ++i) {
    const char expected = i < size ? static_cast<char>(data[i])
                                   : defaults.paths[i / tq::kPathFieldSize][i % tq::kPathFieldSize];
    if (record.paths[i / tq::kPathFieldSize][i % tq::kPathFieldSize] != expected) std::abort();
  }

  tq::WorkingPaths paths;
  tq::SetWorkingPaths(record, paths);
  if (tq::TextView(paths.productPath) != tq::TextView(record.ProductPath())) std::abort();

  const std::string_view product = tq::TextView(record.ProductPath());
  if (tq::office::ConfiguredProductPath(files) != product) std::abort();
  for (const tq::PathText& path : record.paths) {
    const std::string problem = tq::office::ConfiguredPathProblem(tq::TextView(path));
    std::string joined;
    for (const std::string& row : tq::MessageRows(problem)) {
      if (row.size() > tq::kScreenColumns) std::abort();
      joined += row;
    }
    if (joined.size() > problem.size()) std::abort();
    const std::optional<std::string> folder =
        tq::InferDriveFolder(tq::TextView(path), "/office/c/TQUILL");
    if (folder && folder->front() != '/') std::abort();
  }

  const auto bytes = tq::EncodeConfiguration(record);
  tq::ConfigurationRecord again;
  tq::DecodeConfiguration(bytes, again);
  for (size_t k = 0; k < tq::kPathFieldCount; ++k) {
    const size_t length = tq::TextLength(record.paths[k]);
    if (tq::TextView(again.paths[k]) != tq::TextView(record.paths[k])) std::abort();
    for (size_t i = length; i < tq::kPathFieldSize; ++i) {
      if (bytes[k * tq::kPathFieldSize + i] != 0) std::abort();
    }
  }
  return 0;
}
