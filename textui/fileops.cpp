/*
 * Copies files, finds file ends and checks names and paths by directory search. A failed open,
 * create or path search goes through ShowError, which fills the session's ErrorText and waits in
 * the error box before false is returned. FileExists and SeekToEnd show nothing themselves.
 */
#include "textui/fileops.h"

#include <array>
#include <string>

#include "textui/text.h"

namespace tq {
namespace {

constexpr size_t kCopyBufferSize = 256;
constexpr size_t kMaxPatternLength = 65;

void ShowError(Session& session, std::string_view message) {
  session.SetErrorText(message);
  session.ShowErrorBox();
}

}  // namespace

bool CopyFile(Session& session, std::string_view source, std::string_view destination) {
  DosFile in = OpenDosFile(session.files(), source, OpenMode::kRead);
  if (!in.IsOpen()) {
    ShowError(session, "Could not find source to copy.");
    return false;
  }
  DosFile out = CreateDosFile(session.files(), destination);
  if (!out.IsOpen()) {
    // Closed before the error box, which waits for the user, so the source is not held open
    // meanwhile.
    in.Close();
    ShowError(session, "Could not create dest file to copy");
    return false;
  }
  std::array<char, kCopyBufferSize> buffer;
  for (;;) {
    const size_t got = in.Read(buffer.data(), buffer.size());
    if (got == 0) break;
    out.Write(buffer.data(), got);  // write errors go unreported, as the copy always did
  }
  in.Close();
  out.Close();
  return true;
}

void SeekToEnd(DosFile& file) {
  // Without a length the position stays where it was.
  if (const auto length = file.Length()) file.Seek(*length);
}

bool FileExists(FileSystem& files, std::string_view name) {
  return files.AnyEntry(name, attr::kAll);
}

bool ValidatePath(Session& session, std::span<char> path) {
  size_t length = TextLength(path);
  if (length == 0) return true;
  if (path[length - 1] != '\\' && length < path.size()) {
    path[length++] = '\\';
    if (length < path.size()) path[length] = '\0';
  }
  std::string pattern(path.data(), length);
  pattern += "*.*";
  if (pattern.size() > kMaxPatternLength) pattern.resize(kMaxPatternLength);
  if (!FindFirst(session.files(), pattern, attr::kAll)) {
    ShowError(session, "No such path. Must enter valid path or blank path.");
    return false;
  }
  return true;
}

}  // namespace tq
