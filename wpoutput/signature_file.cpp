// The signature block of one SIGS.DBF record as a primary file.
#include <string_view>

#include "platform/dos_text.h"
#include "textui/text.h"
#include "wpoutput/codes.h"
#include "wpoutput/primary_files.h"

namespace tq {

namespace {

size_t LastNonEmptyLine(const SignatureLines& lines) {
  for (size_t i = lines.size(); i-- > 0;) {
    if (TextLength(lines[i]) > 0) return i;
  }
  return 0;
}

}  // namespace

Status WriteSignatureFile(FileSystem& files, const PathText& productPath, SignatureLines& lines,
                          std::string_view fileName, char kind) {
  if (lines[0][0] == kEndOfFile) return {};
  const std::string_view hook = kind == 'L' ? "AftLSig" : "AftPSig";
  for (auto& line : lines) TrimRight(line);
  const size_t last = LastNonEmptyLine(lines);
  // A pleading signature ends with "Attorney(s) for"; the blank lets the
  // client names follow it.
  if (kind == 'P') {
    const size_t length = TextLength(lines[last]);
    if (length < lines[last].size()) {
      lines[last][length] = ' ';
      if (length + 1 < lines[last].size()) lines[last][length + 1] = '\0';
    }
  }

  OutputFile file = CreateOutputFile(files, fileName);
  WriteDocumentPrefix(file);
  if (kind == 'L') WriteBytes(file, code::View(code::kClientMarker));
  for (size_t i = 0; i <= last; ++i) {
    WritePausedLine(file, lines[i]);
    if (i < last) WriteBytes(file, "\n");
  }
  WriteBytes(file, code::View(code::kMergeChain));
  WriteBytes(file, TextView(productPath));
  WriteBytes(file, hook);
  WriteBytes(file, "~");
  return CloseOutputFile(file);
}

}  // namespace tq
