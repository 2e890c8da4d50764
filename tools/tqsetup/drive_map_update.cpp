/*
 * Works out what a new set of drives would change in an existing map file, then carries that out.
 * WriteDriveMap reads the old file, and PlanDriveMap formats the new drives, compares them with
 * the parsed old ones letter by letter, and returns an action with the text to write. A file that
 * differs is replaced only with the request's replace flag or a yes from its ask function.
 * Planning touches no file; writing is the last step.
 */
#include "tools/tqsetup/drive_map_update.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/files/host_replacement.h"

namespace tq::setup {

namespace fs = std::filesystem;

namespace {

// Drops trailing slashes so that "/d/" and "/d" compare equal; the size test keeps the root "/"
// from becoming empty.
std::string Plain(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

void SortByDrive(std::vector<DriveMapEntry>& drives) {
  std::sort(drives.begin(), drives.end(),
            [](const DriveMapEntry& a, const DriveMapEntry& b) { return a.letter < b.letter; });
}

void AddChange(std::string& changes, const std::string& change) {
  if (!changes.empty()) changes += "; ";
  changes += change;
}

// Additions and moves come first in the order of `after`, then removals in letter order. Going
// from C: /a, D: /d to C: /b, E: /e gives "C: /a becomes /b; E: /e is added; D: /d is removed". An
// empty result is what PlanDriveMap takes as up to date.
std::string Changes(std::vector<DriveMapEntry> before, const std::vector<DriveMapEntry>& after) {
  SortByDrive(before);
  std::string changes;
  for (const DriveMapEntry& now : after) {
    const auto old = std::find_if(before.begin(), before.end(),
                                  [&](const DriveMapEntry& e) { return e.letter == now.letter; });
    const std::string drive = std::string(1, now.letter) + ": ";
    if (old == before.end()) {
      AddChange(changes, drive + now.folder + " is added");
    } else if (Plain(old->folder) != Plain(now.folder)) {
      AddChange(changes, drive + old->folder + " becomes " + now.folder);
    }
  }
  for (const DriveMapEntry& old : before) {
    const bool kept = std::any_of(after.begin(), after.end(),
                                  [&](const DriveMapEntry& e) { return e.letter == old.letter; });
    if (!kept) AddChange(changes, std::string(1, old.letter) + ": " + old.folder + " is removed");
  }
  return changes;
}

std::string WriteReplacing(const std::string& path, const std::string& text) {
  const fs::path target(path);
  if (const std::string failure = MakeHostFolders(target.parent_path().string()); !failure.empty())
    return "cannot make " + target.parent_path().string() + ": " + failure;
  const std::string failure = ReplaceHostFile(path, text);
  return failure.empty() ? std::string() : "cannot write " + path + ": " + failure;
}

}  // namespace

DriveMapPlan PlanDriveMap(const std::optional<std::string>& existing,
                          std::vector<DriveMapEntry> drives) {
  SortByDrive(drives);
  DriveMapPlan plan;
  const std::optional<std::string> text = FormatDriveMap(drives);
  if (!text) {
    plan.error = "a folder of the drive map cannot be written in a map file";
    return plan;
  }
  plan.text = *text;
  // The action is still its default, kCreate.
  if (!existing) return plan;
  const ParsedDriveMap old = ParseDriveMap(*existing, "the drive map");
  // With no reliable drives to compare, the parse error itself serves as the list of changes and
  // so appears in the question to the user.
  if (!old.error.empty()) {
    plan.action = DriveMapPlan::Action::kReplace;
    plan.changes = old.error;
    return plan;
  }
  plan.changes = Changes(old.drives, drives);
  // An old file that differs just by a trailing slash or the order of its drives counts as up to
  // date and is not rewritten.
  plan.action =
      plan.changes.empty() ? DriveMapPlan::Action::kUpToDate : DriveMapPlan::Action::kReplace;
  return plan;
}

DriveMapWritten WriteDriveMap(const DriveMapWrite& request) {
  DriveMapWritten result;
  std::optional<std::string> existing;
  std::error_code ec;
  if (fs::exists(request.path, ec)) {
    std::ifstream in(request.path, std::ios::binary);
    // Without this stop, a file that is there but cannot be opened would be planned as a new one
    // and written over without a question.
    if (!in) {
      result.error = "cannot read " + request.path;
      return result;
    }
    existing.emplace(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const DriveMapPlan plan = PlanDriveMap(existing, request.drives);
  if (!plan.error.empty()) {
    result.error = plan.error;
    return result;
  }
  switch (plan.action) {
    case DriveMapPlan::Action::kUpToDate:
      result.what = "up to date";
      return result;
    case DriveMapPlan::Action::kReplace:
      if (!request.replace) {
        // Nullopt means nobody could be asked, which a missing ask function also gives; it is kept
        // apart from a plain no so that the caller can see `unasked`.
        const std::optional<bool> yes =
            request.ask ? request.ask("Change " + request.path + " (" + plan.changes + ")?")
                        : std::nullopt;
        if (!yes) {
          result.what =
              "left alone: it differs (" + plan.changes + "); --replace-drives replaces it";
          result.unasked = true;
          return result;
        }
        if (!*yes) {
          result.what = "left alone, as you answered";
          return result;
        }
      }
      result.what = "replaced (" + plan.changes + ")";
      break;
    case DriveMapPlan::Action::kCreate:
      result.what = "created";
      break;
  }
  result.error = WriteReplacing(request.path, plan.text);
  if (!result.error.empty()) result.what.clear();
  return result;
}

}  // namespace tq::setup
