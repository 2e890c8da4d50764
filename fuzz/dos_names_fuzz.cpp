// DOS names from outside (configured paths, form file names, database fields)
// through every file system: no crash, no hang, and the memory one agrees
// with itself. The host one is asked read-only questions about a fixed small
// drive, so a run changes nothing on disk.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/dos_file.h"
#include "platform/files/host_file_system.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/memory_file_system.h"

namespace {

namespace fs = std::filesystem;

// A drive C: with a few files in other letters and a link, made once and
// removed when the run ends.
struct Drive {
  Drive() {
    char pattern[] = "/tmp/tq-names-fuzz-XXXXXX";
    root = ::mkdtemp(pattern);
    fs::create_directories(root / "TQUILL");
    fs::create_directories(root / "forms" / "Sub");
    std::ofstream(root / "TQUILL" / "COURTS.DBF") << "x";
    std::ofstream(root / "forms" / "lease.wp") << "y";
    fs::create_symlink("/etc/hostname", root / "forms" / "OUT.WP");
    tq::DriveFolders drives;
    drives.Set('C', root.string());
    files = std::make_unique<tq::HostFileSystem>(std::move(drives), (root / "TQUILL").string());
  }
  ~Drive() {
    files.reset();
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path root;
  std::unique_ptr<tq::HostFileSystem> files;
};

tq::HostFileSystem& HostDrive() {
  static Drive drive;
  return *drive.files;
}

// The input cut into names at newlines.
std::vector<std::string> Names(const uint8_t* data, size_t size) {
  std::vector<std::string> names(1);
  for (size_t i = 0; i < size && names.size() < 16; ++i) {
    if (data[i] == '\n') {
      names.emplace_back();
    } else {
      names.back().push_back(static_cast<char>(data[i]));
    }
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> names = Names(data, size);
  tq::HostFileSystem& host = HostDrive();
  for (const std::string& name : names) {
    static_cast<void>(host.Resolve(name));
    static_cast<void>(host.Find(name, tq::attr::kAll, false));
    static_cast<void>(host.AnyEntry(name, 0));
    tq::DosFile file = tq::OpenDosFile(host, name, tq::OpenMode::kRead);
    static_cast<void>(file.status().Message());
  }
  host.ForgetListings();

  // In memory every operation is fair game; what was written reads back.
  tq::MemoryFileSystem memory("C:\\TQUILL");
  tq::FaultFileSystem faults(memory, size % 7, size % 2 == 0);
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    tq::DosFile created = tq::CreateDosFile(faults, name);
    if (created.IsOpen() && created.Write(name.data(), name.size()) == name.size()) {
      created.Close();
      const std::optional<std::string> bytes = memory.FileBytes(name);
      if (!bytes || *bytes != name) std::abort();
    }
    if (auto pending = faults.Replace(name)) static_cast<void>((*pending)->Commit());
    static_cast<void>(faults.Find(name, tq::attr::kAll, false));
    if (i + 1 < names.size()) static_cast<void>(faults.Rename(name, names[i + 1]));
    static_cast<void>(faults.Remove(name));
  }
  return 0;
}
