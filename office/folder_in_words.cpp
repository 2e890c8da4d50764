/*
 * Turns a host folder into its DOS path under the current drive map, upper-casing each folder name
 * below the drive's root.
 */
#include "office/folder_in_words.h"

#include <filesystem>

#include "platform/dos_text.h"

namespace tq {

namespace fs = std::filesystem;

std::optional<std::string> DosPathOfFolder(const DriveFolders& drives, const std::string& folder) {
  std::error_code ec;
  const fs::path dir = fs::weakly_canonical(fs::absolute(folder, ec), ec);
  const std::optional<char> letter = drives.LetterHolding(dir.string());
  if (!letter) return std::nullopt;
  // The root is resolved like the folder, so that a symbolic link in either does not spoil the
  // relative path.
  const fs::path root = fs::weakly_canonical(*drives.Folder(*letter), ec);
  std::string path = std::string(1, *letter) + ":\\";
  for (const fs::path& part : dir.lexically_relative(root)) {
    // The drive's root itself comes out as a single dot, which is skipped to leave just the drive
    // and its backslash.
    if (part == "." || part.empty()) continue;
    path += DosUpper(part.string()) + "\\";
  }
  return path;
}

std::string FolderInWords(const DriveFolders& drives, const std::string& folder) {
  const std::optional<std::string> dos = DosPathOfFolder(drives, folder);
  return folder + (dos ? " (" + *dos + ")" : " (on no DOS drive)");
}

}  // namespace tq
