// The forms check: finds the user's form documents in the configured form
// directories while the forms menu is written, reports the ones it cannot
// find, and appends to each WordPerfect 5.1 form that needs a signature block
// the closing merge sequence that hands over to the signature macros.
//
// Sound forms kept here on purpose:
//  - A file name holding '\', '/', ':' or a ".." component is never looked up,
//    so no database entry can make the front end open or append outside the
//    form directories; it counts as not found.
//  - The 74-byte hook is appended whole or not at all: after a short write the
//    document is cut back to its former length.
//  - Read-only documents (owner write bit clear) are left alone; one that
//    needs the hook is named in the findings, with why it has none.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "office/configuration.h"
#include "office/working_paths.h"
#include "platform/files/dos_file.h"
#include "textui/screen.h"
#include "wpoutput/codes.h"
#include "wpoutput/rewrites.h"
#include "wpoutput/wpwriter.h"

namespace tq {

inline constexpr size_t kSignatureHookSize = code::kPleadingHook.size();
// The hook for a form whose signature flag is `flag` ('P' pleading, anything
// else letter).
std::array<uint8_t, kSignatureHookSize> SignatureHook(char flag);

// A name the forms check will look up at all.
bool IsPlainFormName(std::string_view name);

// One menu position as the forms check sees it.
struct FormEntry {
  std::string_view fileName;  // trailing blanks already removed
  char signatureFlag = ' ';
};

// How the hook reaches the document's replacement; a seam so that a failing
// disk can be stood in for. False when the bytes did not all go.
using HookWrite = std::function<bool(OutputFile&, const void*, size_t)>;

class FormsChecker final : public FormsCheck {
 public:
  FormsChecker(Session& session, const ConfigurationRecord& record, WorkingPaths& paths,
               HookWrite write = {});

  // The hooked forms are replaced through `files` rather than the session's
  // file system, whose tally of replacements the run's account takes as the
  // menu's own files: a hook is told of on its own.
  void ReplaceFormsThrough(FileSystem& files) { formFiles_ = &files; }

  void FindForm(std::string_view fileName) override;
  void CheckForms(const MenuPageTable& page) override;
  void CheckFormEntries(std::span<const FormEntry> entries);
  FormsFindings TakeFindings() override;

 private:
  // The full name of the form that the page check finds for `name`, moving
  // the current form path to where it lies; empty when none is found.
  std::string LocateForCheck(std::string_view name);
  // FindForm's search: the current form path, then paths 1 to 9; true when
  // found (the current form path then names where).
  bool SearchFormPaths(std::string_view name);
  void HookDocument(const std::string& candidate, char flag);
  // FindForm for each item and then CheckForms for the page ask the same
  // directory searches a moment apart; the answers of one page are kept until
  // its CheckForms ends (or an error box gave the user time to change things).
  bool Exists(const std::string& candidate);

  Session& session_;
  const ConfigurationRecord& record_;
  WorkingPaths& paths_;
  HookWrite write_;
  FileSystem* formFiles_ = nullptr;  // null: the session's
  std::unordered_map<std::string, bool> existsThisPage_;
  FormsFindings findings_;
};

}  // namespace tq
