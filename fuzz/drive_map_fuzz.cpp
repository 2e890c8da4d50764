// Arbitrary bytes as a drive map file and as a DOSBox configuration: both
// readers end without a fault, a sound map file reads back from its own
// writing, and the mount lines of what DOSBox would mount read back as the
// same drives.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/drives/drive_map_file.h"
#include "tools/tqsetup/dosbox_mounts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const tq::ParsedDriveMap map = tq::ParseDriveMap(text, "drives");
  if (map.error.empty()) {
    if (const auto written = tq::FormatDriveMap(map.drives)) {
      if (tq::ParseDriveMap(*written, "drives").drives != map.drives) std::abort();
    }
  }

  const tq::setup::DosboxMounts mounts = tq::setup::ReadDosboxMounts(
      text, {.fileName = "dosbox.conf", .configFolder = "/etc/office", .home = "/home/office"});
  const tq::setup::DosboxMountLines lines = tq::setup::MountLinesFor(mounts.drives);
  const tq::setup::DosboxMounts back = tq::setup::ReadDosboxMounts(
      "[autoexec]\n" + lines.text, {.fileName = "back", .configFolder = "/", .home = "/"});
  if (lines.problems.empty() && back.drives != mounts.drives) std::abort();
  return 0;
}
