#include "frontend/forms_check.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "textui/fileops.h"
#include "textui/text.h"
#include "wpoutput/codes.h"
#include "wpoutput/wpwriter.h"

namespace tq {

namespace {

constexpr std::string_view kCategory = "CATEGORY";
constexpr uint8_t kWordPerfectSignature[4] = {0xFF, 0x57, 0x50, 0x43};
constexpr size_t kMinorVersionOffset = 11;

// The name up to a NUL that a damaged field may hold.
std::string_view CutAtNul(std::string_view name) {
  const size_t nul = name.find('\0');
  return nul == std::string_view::npos ? name : name.substr(0, nul);
}

}  // namespace

std::array<uint8_t, kSignatureHookSize> SignatureHook(char flag) {
  return flag == 'P' ? code::kPleadingHook : code::kLetterHook;
}

// With separators and colons refused, a parent step can only be the whole name, so "A..B" is
// accepted. An empty name passes as well, so CheckFormEntries tests for that itself.
bool IsPlainFormName(std::string_view name) {
  if (name.find_first_of("\\/:") != std::string_view::npos) return false;
  return name != "..";
}

FormsChecker::FormsChecker(Session& session, const ConfigurationRecord& record, WorkingPaths& paths,
                           HookWrite write)
    : session_(session), record_(record), paths_(paths), write_(std::move(write)) {
  if (!write_) {
    write_ = [](OutputFile& file, const void* bytes, size_t n) {
      WriteBytes(file, bytes, n);
      return !file.Failed();
    };
  }
}

bool FormsChecker::SearchFormPaths(std::string_view name) {
  if (Exists(JoinName(paths_.currentFormPath, name))) return true;
  for (int k = 1; k <= 9; ++k) {
    const PathText& path = record_.UserFormPath(k);
    if (TextLength(path) == 0) continue;
    if (Exists(JoinName(path, name))) {
      // Moving the current path makes this directory the first one tried for the next form.
      paths_.currentFormPath = path;
      return true;
    }
  }
  return false;
}

void FormsChecker::FindForm(std::string_view fileName) {
  const std::string_view name = CutAtNul(fileName);
  if (IsPlainFormName(name)) {
    if (SearchFormPaths(name)) return;
    if (name != kCategory) {
      // Before a form is reported missing, the form directories are read
      // afresh once: another machine may have put it in place unreported.
      session_.files().ForgetListings();
      // The cached negative answers must go too, or the second search would repeat them without
      // looking at the disk.
      existsThisPage_.clear();
      if (SearchFormPaths(name)) return;
    }
  }
  // This name may be absent without any report.
  if (name == kCategory) return;
  const std::string missing(name);
  // Each missing name is listed once, though the error box appears again for every failed lookup.
  if (std::find(findings_.notFound.begin(), findings_.notFound.end(), missing) ==
      findings_.notFound.end())
    findings_.notFound.push_back(missing);
  std::string message = "Cannot find your form : ";
  message += name;
  session_.SetErrorText(message);
  session_.ShowErrorBox();
  // While the box was up the user may have put the form in place.
  existsThisPage_.clear();
}

bool FormsChecker::Exists(const std::string& candidate) {
  // The false is only a placeholder: a new entry gets the real answer on the next line, and a
  // known one is returned without another lookup.
  auto [it, isNew] = existsThisPage_.try_emplace(candidate, false);
  if (isNew) it->second = FileExists(session_.files(), candidate);
  return it->second;
}

void FormsChecker::CheckFormEntries(std::span<const FormEntry> entries) {
  for (const FormEntry& entry : entries) {
    const std::string_view name = CutAtNul(entry.fileName);
    if (name.empty() || !IsPlainFormName(name)) continue;
    const std::string found = LocateForCheck(name);
    // The flag is tested after the search because locating a form moves the current path even when
    // no hook is wanted.
    if (found.empty() || entry.signatureFlag == 'N') continue;
    HookDocument(found, entry.signatureFlag);
  }
  existsThisPage_.clear();
}

std::string FormsChecker::LocateForCheck(std::string_view name) {
  std::string candidate = JoinName(paths_.currentFormPath, name);
  if (Exists(candidate)) return candidate;
  // Unlike FindForm, an empty path ends the search here.
  for (int k = 1; k <= 9; ++k) {
    const PathText& path = record_.UserFormPath(k);
    // For this name the loop stops at once, so only the current form path is tried.
    if (name == kCategory || TextLength(path) == 0) break;
    candidate = JoinName(path, name);
    if (Exists(candidate)) {
      paths_.currentFormPath = path;
      return candidate;
    }
  }
  return {};
}

void FormsChecker::HookDocument(const std::string& candidate, char flag) {
  const auto notAdded = [&](const Status& why) {
    const std::string reason = why.ok() ? "it could not be written whole" : why.Reason();
    findings_.hooksNotAdded.push_back(candidate + " (" + reason + ")");
  };
  {
    DosFile file = OpenDosFile(session_.files(), candidate, OpenMode::kReadWrite);
    const Status refused = file.status();
    // A form that cannot be written may need no hook: it is read to know.
    if (!file.IsOpen()) file = OpenDosFile(session_.files(), candidate, OpenMode::kRead);
    if (!file.IsOpen()) return;  // gone since it was found, or a directory

    uint8_t head[13] = {};
    if (file.Read(head, sizeof head) != sizeof head) return;
    if (std::memcmp(head, kWordPerfectSignature, sizeof kWordPerfectSignature) != 0) return;
    if (head[kMinorVersionOffset] != 1) return;

    const std::optional<uint64_t> length = file.Length();
    if (!length || *length == 0) return;
    uint8_t last = 0;
    if (!file.Seek(*length - 1) || file.Read(&last, 1) != 1) return;
    if (last == '~') return;  // hooked already, or ends that way for its own reasons
    if (!refused.ok()) return notAdded(refused);
  }
  // The hooked document replaces the old one whole and durably, so that a
  // failure or a power cut leaves the form as it was or hooked, never torn.
  OutputFile hooked =
      ReopenAtEnd(formFiles_ != nullptr ? *formFiles_ : session_.files(), candidate);
  if (!hooked.IsOpen()) return notAdded(hooked.Problem());
  const auto hook = SignatureHook(flag);
  // Abandoned unless whole: the form stays as it was.
  if (!write_(hooked, hook.data(), hook.size())) return notAdded(hooked.Problem());
  if (const Status closed = hooked.Close(); !closed.ok()) return notAdded(closed);
  ++findings_.hooksAdded;
}

FormsFindings FormsChecker::TakeFindings() {
  // Leaves empty findings behind, so the next collection starts from zero.
  return std::exchange(findings_, FormsFindings());
}

}  // namespace tq
