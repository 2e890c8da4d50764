// The primary merge files whose body is text from one database record: the
// pleading start file (a copy of the pleading template with the attorney block
// appended), one file per court, caption and signature record, and the line
// writer that turns every "?" into a pause for the user's input. Each file
// ends with a merge code that chains to a macro in the product path.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "database/records.h"
#include "office/working_paths.h"
#include "textui/screen.h"
#include "wpoutput/wpwriter.h"

namespace tq {

using AttorneyLines = decltype(db::AttorneyRecord::lines);
using CourtLines = decltype(db::CourtRecord::lines);
using CaptionLines = decltype(db::CaptionRecord::lines);
using SignatureLines = decltype(db::SignatureRecord::lines);

inline constexpr std::string_view kStartFileName = "-START.PF";
inline constexpr std::string_view kPleadingTemplateName = "Plead51.FMT";

// Starts the replacement of `destination` with a copy of the template
// `source`. When the template cannot be read or the destination cannot be
// made, the copy's message is shown in the error box ("Could not find source
// to copy.", "Could not create dest file to copy") and the file writes nothing
// and reports that failure as shown.
OutputFile StartFromTemplate(Session& session, std::string_view source,
                             std::string_view destination);

// Writes the line's text (up to its first NUL or its whole width), each "?" as
// the input prompt. The line is used up in the course of writing.
void WritePausedLine(OutputFile& file, std::span<char> line);

// Each writer returns the status of its file: on a failure the old file stays.

// Rebuilds "-START.PF" from "Plead51.FMT" and the 13 attorney lines (trimmed
// in place). A failed copy has shown its message and writes nothing further.
Status WriteStartFile(Session& session, const PathText& productPath, AttorneyLines& lines);

// One court file with centred lines; nothing is created when the first line
// starts with the end-of-file mark 1Ah.
Status WriteCourtFile(FileSystem& files, const PathText& productPath, CourtLines& lines,
                      std::string_view fileName);

// One caption file; leading blanks stay. Nothing is created when the first
// line starts with 1Ah.
Status WriteCaptionFile(FileSystem& files, const PathText& productPath, CaptionLines& lines,
                        std::string_view fileName);

// One signature file of kind 'P' (pleading) or 'L' (letter); lines are
// trimmed in place. Nothing is created when the first line starts with 1Ah.
Status WriteSignatureFile(FileSystem& files, const PathText& productPath, SignatureLines& lines,
                          std::string_view fileName, char kind);

}  // namespace tq
