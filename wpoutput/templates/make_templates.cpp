// Writes the two product templates into the directory given on the command
// line, through the same writer as every generated document. Each template is
// a WordPerfect 5.1 document (the 76-byte document prefix, then a body) whose
// last byte is where the front end appends its text.
//
// Codes used (all multi-byte values little-endian, positions and margins in
// 1/1200 inch):
//
// "Plead51.FMT", the first page of a pleading:
//   D0 05 0C 00 <old top> <old bottom> <top> <bottom> 0C 00 05 D0
//       top/bottom margin set (page format group D0h, subgroup 05h); the
//       old values are WordPerfect's defaults of 1 inch. Top 1 in, bottom
//       2/3 in: the 28 numbered lines of pleading paper fill the rest.
//   D0 02 08 00 <old spacing> <spacing> 08 00 02 D0
//       line spacing set (subgroup 02h); the high byte is the whole part,
//       the low byte the fraction in 1/255. Single spacing: every record line
//       of the attorney block is one half line of the numbered paper.
//   D0 01 0C 00 <old left> <old right> <left> <right> 0C 00 01 D0
//       left/right margin set (subgroup 01h); left 1.4 in inside the ruled
//       line of pleading paper, right 0.6 in, as the start file's own
//       margin codes restore them.
//
// "Report.FMT", the head of the forms report:
//   D0 04 CC 00 <old tabs> <new tabs> CC 00 04 D0
//       tab set (page format group D0h, subgroup 04h), 200 bytes of data: the
//       old and the new set, each 40 positions (absolute, from the left edge
//       of the page, ended by FFFFh) and 20 bytes of types (two 4-bit types a
//       byte, 0 = left). The new set holds two left stops, 2.12 in and
//       4.12 in: 1.12 in and 3.12 in past the 1 in margin, as the report's tab
//       and indent codes name them. Without a set of its own every reader put
//       the columns on its default stops: six-character numbers and long file
//       names then ran past them and the description moved.
//   C1 E0 1C 11 EC 13 24 00 C1 ... 83
//       centre code (fixed-length C1h, 9 bytes) and the end of centred text
//       (single-byte 83h) around the title.
//   0A  hard return.
//   C1 00 40 05 40 05 0B 00 C1
//       the report's tab (fixed-length C1h) to 0540h (1.12 in), the column of
//       the file name; the same code every report paragraph uses.
//   C2 00 B8 0B A0 0E A0 0E 1F 00 C2
//       the report's indent (fixed-length C2h, 11 bytes) to 0EA0h (3.12 in),
//       the column of the description; the same code again.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/files/host_file_system.h"
#include "wpoutput/codes.h"
#include "wpoutput/wpwriter.h"

namespace {

using namespace tq;

constexpr code::Bytes<16> kPleadingTopBottomMargins = {
    0xD0, 0x05, 0x0C, 0x00, 0xB0, 0x04, 0xB0, 0x04, 0xB0, 0x04, 0x20, 0x03, 0x0C, 0x00, 0x05, 0xD0};
constexpr code::Bytes<12> kPleadingLineSpacing = {0xD0, 0x02, 0x08, 0x00, 0x00, 0x01,
                                                  0x00, 0x01, 0x08, 0x00, 0x02, 0xD0};
constexpr code::Bytes<16> kPleadingLeftRightMargins = {
    0xD0, 0x01, 0x0C, 0x00, 0xB0, 0x04, 0xB0, 0x04, 0x90, 0x06, 0xD0, 0x02, 0x0C, 0x00, 0x01, 0xD0};
static_assert(code::IsVariableLengthCode(kPleadingTopBottomMargins));
static_assert(code::IsVariableLengthCode(kPleadingLineSpacing));
static_assert(code::IsVariableLengthCode(kPleadingLeftRightMargins));

// The report's tab set: the old set empty, the new one at the columns of the
// file name and the description.
constexpr code::Bytes<208> ReportTabSet() {
  code::Bytes<208> b{};
  const auto put16 = [&b](size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  b[0] = 0xD0;
  b[1] = 0x04;
  put16(2, 204);
  put16(4, 0xFFFF);  // old set: no stops
  constexpr size_t kNew = 4 + 100;
  put16(kNew, 2544);      // 2.12 in: the file name
  put16(kNew + 2, 4944);  // 4.12 in: the description
  put16(kNew + 4, 0xFFFF);
  put16(204, 204);
  b[206] = 0x04;
  b[207] = 0xD0;
  return b;
}
constexpr code::Bytes<208> kReportTabSet = ReportTabSet();
static_assert(code::IsVariableLengthCode(kReportTabSet));

template <size_t N>
void Write(OutputFile& file, const code::Bytes<N>& bytes) {
  WriteBytes(file, bytes.data(), N);
}

bool Finish(OutputFile& file, const char* name) {
  const bool good = file.IsOpen() && CloseOutputFile(file).ok();
  if (!good) std::fprintf(stderr, "make_templates: could not write %s\n", name);
  return good;
}

bool WritePleadingTemplate(FileSystem& files) {
  OutputFile file = CreateOutputFile(files, "Plead51.FMT");
  WriteDocumentPrefix(file);
  Write(file, kPleadingTopBottomMargins);
  Write(file, kPleadingLineSpacing);
  Write(file, kPleadingLeftRightMargins);
  return Finish(file, "Plead51.FMT");
}

bool WriteReportTemplate(FileSystem& files) {
  OutputFile file = CreateOutputFile(files, "Report.FMT");
  WriteDocumentPrefix(file);
  Write(file, kReportTabSet);
  Write(file, code::kCentreOn);
  WriteBytes(file, "Torvanquillet Forms Report");
  WriteBytes(file, &code::kCentreEnd, 1);
  WriteBytes(file, "\n\n");
  WriteBytes(file, "Number");
  Write(file, code::kReportTab);
  WriteBytes(file, "File name");
  Write(file, code::kReportIndent);
  WriteBytes(file, "Description; comments");
  WriteBytes(file, "\n\n");
  return Finish(file, "Report.FMT");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_templates OUTPUT-DIRECTORY\n");
    return 2;
  }
  std::error_code error;
  std::filesystem::create_directories(argv[1], error);
  std::filesystem::current_path(argv[1], error);
  if (error) {
    std::fprintf(stderr, "make_templates: cannot enter %s\n", argv[1]);
    return 1;
  }
  // No drive is mapped: the names are the output directory's.
  HostFileSystem files(DriveFolders{});
  const bool pleading = WritePleadingTemplate(files);
  const bool report = WriteReportTemplate(files);
  return pleading && report ? 0 : 1;
}
