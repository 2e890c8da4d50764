// A throw-away office for one test: a product directory that becomes the
// current directory, and a drive C: folder (TQ_DRIVE_C) holding C:\TQUILL\ and
// C:\FORMS\. Everything is put back and removed afterwards.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_name.h"

namespace tq::testing {

class TempOffice {
 public:
  TempOffice() {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "tqfront-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    office_ = root_ / "office";
    driveC_ = root_ / "c";
    fs::create_directories(office_);
    fs::create_directories(driveC_ / "TQUILL");
    fs::create_directories(driveC_ / "FORMS");
    oldDirectory_ = fs::current_path();
    fs::current_path(office_);
    if (const char* old = std::getenv("TQ_DRIVE_C")) oldDrive_ = old;
    setenv("TQ_DRIVE_C", driveC_.c_str(), 1);
  }
  ~TempOffice() {
    std::error_code ignored;
    std::filesystem::current_path(oldDirectory_, ignored);
    if (oldDrive_) {
      setenv("TQ_DRIVE_C", oldDrive_->c_str(), 1);
    } else {
      unsetenv("TQ_DRIVE_C");
    }
    std::filesystem::remove_all(root_, ignored);
  }
  TempOffice(const TempOffice&) = delete;
  TempOffice& operator=(const TempOffice&) = delete;

  const std::filesystem::path& Office() const { return office_; }
  const std::filesystem::path& DriveC() const { return driveC_; }

  // Where a DOS name lives on the host; new files come out in capitals, so
  // tests name files the way the programs do and look them up this way.
  static std::filesystem::path Host(std::string_view dosName) {
    const std::optional<ResolvedName> resolved = ResolveDosName(dosName);
    return resolved ? resolved->host : std::filesystem::path();
  }
  static bool Exists(std::string_view dosName) {
    const std::optional<ResolvedName> resolved = ResolveDosName(dosName);
    return resolved && resolved->exists;
  }

  static void Write(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  static std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::filesystem::path root_, office_, driveC_, oldDirectory_;
  std::optional<std::string> oldDrive_;
};

// Bytes from a list of small numbers, for expected byte sequences.
inline std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

}  // namespace tq::testing
