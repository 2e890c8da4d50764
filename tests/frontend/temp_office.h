// A throw-away office for one test: a product directory that becomes the
// current directory, and a drive C: folder (TQ_DRIVE_C) holding C:\TQUILL\ and
// C:\FORMS\, and the host file system the programs would make there (built
// after the variable is set). Everything is put back and removed afterwards.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/host_file_system.h"
#include "tests/support/temp_folder.h"

namespace tq::testing {

class TempOffice {
 public:
  TempOffice() {
    namespace fs = std::filesystem;
    root_ = folder_.path();
    office_ = root_ / "office";
    driveC_ = root_ / "c";
    fs::create_directories(office_);
    fs::create_directories(driveC_ / "TQUILL");
    fs::create_directories(driveC_ / "FORMS");
    oldDirectory_ = fs::current_path();
    fs::current_path(office_);
    if (const char* old = std::getenv("TQ_DRIVE_C")) oldDrive_ = old;
    setenv("TQ_DRIVE_C", driveC_.c_str(), 1);
    files_ = std::make_unique<HostFileSystem>(DriveFolders::FromEnvironment());
  }
  ~TempOffice() {
    files_.reset();
    std::error_code ignored;
    std::filesystem::current_path(oldDirectory_, ignored);
    if (oldDrive_) {
      setenv("TQ_DRIVE_C", oldDrive_->c_str(), 1);
    } else {
      unsetenv("TQ_DRIVE_C");
    }
  }
  TempOffice(const TempOffice&) = delete;
  TempOffice& operator=(const TempOffice&) = delete;

  const std::filesystem::path& Office() const { return office_; }
  const std::filesystem::path& DriveC() const { return driveC_; }
  HostFileSystem& files() { return *files_; }

  // Where a DOS name lives on the host; new files come out in capitals, so
  // tests name files the way the programs do and look them up this way.
  // The directories are read afresh: a test changes files behind the back
  // of the file system.
  std::filesystem::path Host(std::string_view dosName) const {
    files_->ForgetListings();
    const Result<ResolvedName> resolved = files_->Resolve(dosName);
    return resolved ? resolved->host : std::filesystem::path();
  }
  bool Exists(std::string_view dosName) const {
    files_->ForgetListings();
    const Result<ResolvedName> resolved = files_->Resolve(dosName);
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
  test::TempFolder folder_{"tqfront"};  // removed last, after the rest is put back
  std::filesystem::path root_, office_, driveC_, oldDirectory_;
  std::optional<std::string> oldDrive_;
  std::unique_ptr<HostFileSystem> files_;
};

// Bytes from a list of small numbers, for expected byte sequences.
inline std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

}  // namespace tq::testing
