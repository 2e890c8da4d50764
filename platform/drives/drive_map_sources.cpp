/*
 * Builds the drive map by laying the sources over each other: the files in list order, then the
 * variables, with the last one to name a letter winning. LoadDriveFolders does the merging and
 * gets file texts and variables only through the two functions in DriveSources, which
 * HostDriveSources fills with the real ones. An absent file is passed over, but one that fails to
 * read or parse discards the whole map, including drives already merged.
 */
#include "platform/drives/drive_map_sources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/drives/drive_map_file.h"

namespace tq {

namespace {

// Far more than 26 lines of folders and their comments ever take.
constexpr size_t kLargestDriveMap = 1 << 20;

DriveMapFileText ReadHostFile(const std::string& path) {
  DriveMapFileText result;
  // Non-blocking, so that a pipe in the file's place cannot stop the program.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // Only a path that leads to nothing counts as absent. Any other failure, such as a denied
    // permission, is reported, so that the drives of a file that is there are not silently left
    // out.
    result.exists = errno != ENOENT && errno != ENOTDIR;
    if (result.exists) result.error = std::strerror(errno);
    return result;
  }
  result.exists = true;
  struct stat st {};
  // The open descriptor is examined, not the path, so the file checked is the one that is read.
  if (fstat(fd, &st) != 0) {
    result.error = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    result.error = "not a regular file";
  }
  char buffer[4096];
  // An error found above skips the reading but still reaches the close. A read interrupted by a
  // signal matches none of the branches and is tried again.
  while (result.error.empty()) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      result.text.append(buffer, static_cast<size_t>(n));
      // Checked after each block, so the text never grows more than one buffer past the limit; a
      // file of exactly 1048576 bytes still passes.
      if (result.text.size() > kLargestDriveMap) result.error = "too large for a drive map";
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      result.error = std::strerror(errno);
    }
  }
  close(fd);
  return result;
}

// No drives at all: a map that is partly wrong is not used.
LoadedDrives Failed(std::string error) {
  LoadedDrives failed;
  failed.error = std::move(error);
  return failed;
}

}  // namespace

std::string UserDriveMapPath(const char* xdgConfigHome, const char* home,
                             std::string_view userFolder) {
  const std::string tail = "/" + std::string(userFolder) + "/drives";
  // A relative XDG_CONFIG_HOME is to be ignored, as the base-directory rules say.
  if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/') return xdgConfigHome + tail;
  // Without an absolute HOME either, the result is empty and HostDriveSources lists the machine's
  // file alone.
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.config" + tail;
  return {};
}

LoadedDrives LoadDriveFolders(const DriveSources& sources) {
  LoadedDrives loaded;
  for (const std::string& file : sources.files) {
    const DriveMapFileText read = sources.readFile(file);
    if (!read.exists) continue;
    if (!read.error.empty()) return Failed(file + ": " + read.error);
    const ParsedDriveMap map = ParseDriveMap(read.text, file);
    if (!map.error.empty()) return Failed(map.error);
    for (const DriveMapEntry& drive : map.drives) {
      // The file's path goes in as the origin, so that a message about a missing folder can point
      // to the file that named it.
      loaded.drives.Set(drive.letter, drive.folder, file);
    }
  }
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string name = std::string("TQ_DRIVE_") + letter;
    const std::optional<std::string> value = sources.variable(name);
    // An empty variable leaves the drive from the files in place; passed on to Set, it would unmap
    // it.
    if (!value || value->empty()) continue;
    loaded.drives.Set(letter, *value, name);
  }
  return loaded;
}

DriveSources HostDriveSources(const DriveMapFiles& files) {
  DriveSources sources;
  // The machine's file goes first so that the user's can override it.
  sources.files.push_back(files.systemFile);
  const std::string user =
      UserDriveMapPath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"), files.userFolder);
  if (!user.empty()) sources.files.push_back(user);
  sources.readFile = ReadHostFile;
  sources.variable = [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    // Copied at once, because a later setenv, such as the one in MapDrives, may invalidate the
    // pointer from getenv.
    return std::string(value);
  };
  return sources;
}

LoadedDrives HostDriveMap(const DriveMapFiles& files) {
  return LoadDriveFolders(HostDriveSources(files));
}

}  // namespace tq
