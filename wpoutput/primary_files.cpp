/*
 * Writes three WordPerfect files from lines of text: the start file with the attorney lines, the
 * court file and the caption file. Each writer trims its lines in the caller's arrays, finds the
 * last line with text, writes up to it, and ends with a merge code that chains to a macro in the
 * product path. The start file is appended to a copy of a template, while the other two begin with
 * a fresh document prefix. A "?" in a line becomes a code at which the text is split.
 */
#include "wpoutput/primary_files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>

#include "platform/dos_text.h"
#include "platform/files/dos_file.h"
#include "textui/text.h"
#include "wpoutput/codes.h"
#include "wpoutput/safe_text.h"

namespace tq {

namespace {

constexpr std::string_view kForMarkerPlace = " for ";

template <size_t N>
void Write(OutputFile& file, const code::Bytes<N>& bytes) {
  WriteBytes(file, bytes.data(), N);
}

void WriteByte(OutputFile& file, uint8_t byte) {
  WriteBytes(file, &byte, 1);
}

// Index of the highest line with text; 0 when every line is empty.
template <size_t W, size_t N>
size_t LastNonEmptyLine(const std::array<std::array<char, W>, N>& lines) {
  for (size_t i = N; i-- > 0;) {
    if (TextLength(lines[i]) > 0) return i;
  }
  return 0;
}

// The closing merge code: chain to `macro` in the product path.
void WriteChain(OutputFile& file, const PathText& productPath, std::string_view macro) {
  // Path and macro name are joined with nothing between them, so the path must bring its own
  // closing separator.
  Write(file, code::kMergeChain);
  WriteBytes(file, TextView(productPath));
  WriteBytes(file, macro);
  WriteBytes(file, "~");
}

// The client marker goes right behind the first " for " of the line, or at its
// end; the line keeps its width, and what is pushed past it is lost.
// Returns where the marker stands, or npos when none of it fits.
template <size_t W>
size_t InsertClientMarker(std::array<char, W>& line) {
  // Works on a copy that may outgrow the array. For "Attorney for Smith" the marker lands at 8 + 5
  // = 13, directly before "Smith".
  std::string text(TextView(line));
  const size_t found = text.find(kForMarkerPlace);
  const size_t at = found == std::string::npos ? text.size() : found + kForMarkerPlace.size();
  text.insert(at, code::View(code::kClientMarker));
  SetText(line, text);
  return at < W ? at : std::string_view::npos;
}

// Writes text[from, to) of an attorney line: the pause markers that stand for
// its "?" and the client marker's two bytes (from `marker` on) as they are,
// the rest as document text.
void WriteStartText(OutputFile& file, std::string_view text, size_t from, size_t to,
                    size_t marker) {
  // Everything before `run` is already written. `marker` counts from the start of the whole text,
  // not from `from`, so both halves of a split line can pass the same value.
  size_t run = from;
  for (size_t i = from; i < to; ++i) {
    const bool ours = text[i] == static_cast<char>(code::kPauseMarker) ||
                      (marker != std::string_view::npos && i >= marker && i < marker + 2);
    if (!ours) continue;
    WriteDocumentText(file, text.substr(run, i - run));
    WriteByte(file, static_cast<uint8_t>(text[i]));
    run = i + 1;
  }
  WriteDocumentText(file, text.substr(run, to - run));
}

}  // namespace

// Returns the copy still open, positioned behind the template's bytes, for the caller to extend
// and close. On failure the error box has already been shown, and the returned file is not open
// but carries the status. The source is opened first, so a missing template leaves the destination
// untouched.
OutputFile StartFromTemplate(Session& session, std::string_view source,
                             std::string_view destination) {
  auto shown = [&](std::string_view name, std::string_view message, int hostErrno) {
    session.SetErrorText(message);
    session.ShowErrorBox();
    return OutputFile(Status::Shown(name, message, hostErrno));
  };
  DosFile in = OpenDosFile(session.files(), source, OpenMode::kRead);
  if (!in.IsOpen()) return shown(source, "Could not find source to copy.", ENOENT);
  OutputFile out = CreateOutputFile(session.files(), destination);
  if (!out.IsOpen()) {
    return shown(destination, "Could not create dest file to copy", out.Problem().hostErrno());
  }
  std::array<char, 16 * 1024> buffer;
  for (;;) {
    const size_t got = in.Read(buffer.data(), buffer.size());
    if (got == 0) break;
    out.Bytes(buffer.data(), got);
  }
  return out;
}

void WritePausedLine(OutputFile& file, std::span<char> line) {
  std::string_view rest = TextView(line);
  while (!rest.empty()) {
    const size_t pause = rest.find('?');
    if (pause == std::string_view::npos) {
      WriteDocumentText(file, rest);
      return;
    }
    WriteDocumentText(file, rest.substr(0, pause));
    Write(file, code::kInputPrompt);
    rest.remove_prefix(pause + 1);
  }
}

Status WriteStartFile(Session& session, const PathText& productPath, AttorneyLines& lines) {
  // The "?" are replaced before the client marker goes in, so the marker's own bytes are never
  // taken for one.
  for (auto& line : lines) {
    TrimRight(line);
    const size_t length = TextLength(line);
    std::replace(line.begin(), line.begin() + length, '?', static_cast<char>(code::kPauseMarker));
  }
  const size_t last = LastNonEmptyLine(lines);
  // Must follow the trimming, or the marker of a line without " for " would land behind its
  // trailing blanks.
  const size_t marker = InsertClientMarker(lines[last]);

  OutputFile file = StartFromTemplate(session, kPleadingTemplateName, kStartFileName);
  // Close hands back the status that StartFromTemplate stored in the file.
  if (!file.IsOpen()) return file.Close();

  for (size_t i = 0; i < last; ++i) {
    WriteStartText(file, TextView(lines[i]), 0, TextView(lines[i]).size(), std::string_view::npos);
    WriteByte(file, code::kHardReturn);
  }
  Write(file, code::kNarrowMargins);

  // Only the first pause marker of the last line becomes the client prompt; its byte is skipped by
  // pause + 1, and later ones are written as they are. With "for" before the "?", as in "Attorney
  // for ?", the client marker is written ahead of the prompt.
  const std::string_view text = TextView(lines[last]);
  const size_t pause = text.find(static_cast<char>(code::kPauseMarker));
  if (pause == std::string_view::npos) {
    WriteStartText(file, text, 0, text.size(), marker);
  } else {
    WriteStartText(file, text, 0, pause, marker);
    Write(file, code::kClientPrompt);
    WriteStartText(file, text, pause + 1, text.size(), marker);
  }
  WriteByte(file, code::kHardReturn);
  Write(file, code::kWideMargins);
  WriteByte(file, code::kHardReturn);

  Write(file, code::kMergeAssign);
  WriteBytes(file, "TqPath~");
  WriteBytes(file, TextView(productPath));
  WriteBytes(file, "~");
  WriteChain(file, productPath, "-GetClnt.WPM");
  return CloseOutputFile(file);
}

Status WriteCourtFile(FileSystem& files, const PathText& productPath, CourtLines& lines,
                      std::string_view fileName) {
  // An end-of-file mark as the very first character means there are no lines: no file is created
  // and an existing one stays. The test has to come before the lines are trimmed.
  if (lines[0][0] == kEndOfFile) return {};
  for (auto& line : lines) {
    TrimLeft(line);
    TrimRight(line);
  }
  const size_t last = LastNonEmptyLine(lines);

  OutputFile file = CreateOutputFile(files, fileName);
  WriteDocumentPrefix(file);
  WriteByte(file, code::kOpenMark);
  // Empty lines up to the last one with text keep their hard return but get no centring codes. If
  // all are empty, the loop still runs once.
  for (size_t i = 0; i <= last; ++i) {
    if (TextLength(lines[i]) > 0) {
      Write(file, code::kCentreOn);
      WritePausedLine(file, lines[i]);
      WriteByte(file, code::kCentreEnd);
    }
    WriteByte(file, code::kHardReturn);
  }
  WriteByte(file, code::kHardReturn);
  WriteByte(file, code::kCloseMark);
  WriteByte(file, code::kHardReturn);
  WriteChain(file, productPath, "-Lin8&11.WPM");
  return CloseOutputFile(file);
}

Status WriteCaptionFile(FileSystem& files, const PathText& productPath, CaptionLines& lines,
                        std::string_view fileName) {
  if (lines[0][0] == kEndOfFile) return {};
  // Only the right side is trimmed, so a caption line keeps its indentation, unlike a court line.
  for (auto& line : lines) TrimRight(line);
  const size_t last = LastNonEmptyLine(lines);

  OutputFile file = CreateOutputFile(files, fileName);
  WriteDocumentPrefix(file);
  for (size_t i = 0; i <= last; ++i) {
    WritePausedLine(file, lines[i]);
    if (i < last) WriteByte(file, code::kHardReturn);
  }
  WriteChain(file, productPath, "-Parens.WPM");
  return CloseOutputFile(file);
}

}  // namespace tq
