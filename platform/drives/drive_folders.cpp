/*
 * Holds the drive map as two parallel arrays of 26 slots, folder and origin, indexed by letter
 * minus 'A'; an empty folder slot means an unmapped drive. Set brings folders to one form on the
 * way in, because FolderHolding compares host paths as plain text. LetterHolding in turn finds its
 * letter from the folder that FolderHolding picks.
 */
#include "platform/drives/drive_folders.h"

#include <cstdlib>
#include <filesystem>
#include <utility>

#include "platform/dos_text.h"

namespace tq {

namespace fs = std::filesystem;

DriveFolders DriveFolders::FromEnvironment() {
  DriveFolders drives;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    char variable[] = "TQ_DRIVE_?";
    // sizeof counts the closing NUL: 11 - 2 = 9, the index of the '?'.
    variable[sizeof variable - 2] = letter;
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') drives.Set(letter, value);
  }
  return drives;
}

void DriveFolders::Set(char letter, const std::string& folder, std::string origin) {
  letter = DosUpper(letter);
  if (letter < 'A' || letter > 'Z') return;
  std::string& slot = folders_[static_cast<size_t>(letter - 'A')];
  origins_[static_cast<size_t>(letter - 'A')] = std::move(origin);
  if (folder.empty()) {
    slot.clear();
    return;
  }
  std::error_code ec;
  const fs::path canonical = fs::canonical(fs::path(folder), ec);
  // A folder not there yet resolves nothing until it is; its plain form keeps
  // the mapping.
  slot = ec ? fs::path(folder).lexically_normal().string() : canonical.string();
  // FolderHolding expects no slash at the end, so "/srv/c/" becomes "/srv/c"; the size test keeps
  // the root "/" from becoming empty, which would unmap the drive.
  if (slot.size() > 1 && slot.back() == '/') slot.pop_back();
}

// The pointer is into the map itself, so a later Set of the same letter changes what it shows.
const std::string* DriveFolders::Folder(char letter) const {
  letter = DosUpper(letter);
  if (letter < 'A' || letter > 'Z') return nullptr;
  const std::string& slot = folders_[static_cast<size_t>(letter - 'A')];
  return slot.empty() ? nullptr : &slot;
}

std::string DriveFolders::Origin(char letter) const {
  letter = DosUpper(letter);
  if (letter < 'A' || letter > 'Z') return {};
  const std::string& origin = origins_[static_cast<size_t>(letter - 'A')];
  return origin.empty() ? std::string("TQ_DRIVE_") + letter : origin;
}

std::optional<std::string> DriveFolders::FolderHolding(const std::string& path) const {
  const std::string* best = nullptr;
  for (const std::string& f : folders_) {
    if (f.empty()) continue;
    // The character after the prefix must be a slash, so that /srv/c does not hold /srv/cd; the
    // root ends in its own slash and needs no second one.
    const bool inside = path == f || (path.size() > f.size() && path.compare(0, f.size(), f) == 0 &&
                                      (f.back() == '/' || path[f.size()] == '/'));
    if (inside && (best == nullptr || f.size() > best->size())) best = &f;
  }
  if (best == nullptr) return std::nullopt;
  return *best;
}

}  // namespace tq

namespace tq {

std::optional<char> DriveFolders::LetterHolding(const std::string& path) const {
  const std::optional<std::string> folder = FolderHolding(path);
  if (!folder) return std::nullopt;
  // When two drives share one folder, the lower letter is the answer.
  for (size_t i = 0; i < folders_.size(); ++i)
    if (folders_[i] == *folder) return static_cast<char>('A' + i);
  return std::nullopt;
}

}  // namespace tq
