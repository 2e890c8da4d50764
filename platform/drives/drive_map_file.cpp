/*
 * Converts between the text of a drive map and its entries. ParseDriveMap cuts the text into
 * lines, checks the drive letter and leaves the rest to FolderOf; both report through one problem
 * string, and the first problem ends the parse with no drives kept. FormatDriveMap goes the other
 * way and refuses entries that a line cannot carry. NeedsQuotes mirrors what FolderOf and
 * WithoutComment treat specially, so a change to the quoting or comment rules must be made on both
 * sides.
 */
#include "platform/drives/drive_map_file.h"

#include <array>

#include "platform/dos_text.h"

namespace tq {

namespace {

constexpr bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The line up to a comment: `#` at its start or after a blank.
std::string_view WithoutComment(std::string_view s) {
  // A '#' inside a name stays: "/srv/a#b" is kept whole, while "/srv/a #b" is cut to "/srv/a " and
  // the caller trims the blank.
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '#' && (i == 0 || IsBlank(s[i - 1]))) return s.substr(0, i);
  }
  return s;
}

// The folder of a line, after the drive; sets `problem` when there is none.
std::string FolderOf(std::string_view rest, std::string& problem) {
  rest = TrimBlanks(rest);
  std::string folder;
  if (!rest.empty() && rest.front() == '"') {
    // There is no escape: the next quote ends the folder, and everything before it, blanks and '#'
    // included, is taken as it stands.
    const size_t close = rest.find('"', 1);
    if (close == std::string_view::npos) {
      problem = "the quoted folder has no closing quote";
      return {};
    }
    folder = std::string(rest.substr(1, close - 1));
    const std::string_view after = TrimBlanks(rest.substr(close + 1));
    // After the closing quote a comment may follow directly, without a blank.
    if (!after.empty() && after.front() != '#') {
      problem = "text after the quoted folder";
      return {};
    }
  } else {
    folder = std::string(TrimBlanks(WithoutComment(rest)));
  }
  // Both forms meet here, so an empty pair of quotes is refused like a missing folder.
  if (folder.empty()) {
    problem = "no folder after the drive";
  } else if (folder.front() != '/') {
    problem = "the folder \"" + folder + "\" is not an absolute path (it starts with /)";
  }
  return folder;
}

// The folder must not be empty, since its first and last characters are read; FormatDriveMap
// checks that before calling.
bool NeedsQuotes(const std::string& folder) {
  if (IsBlank(folder.front()) || IsBlank(folder.back()) || folder.front() == '"') return true;
  for (size_t i = 1; i < folder.size(); ++i) {
    if (folder[i] == '#' && IsBlank(folder[i - 1])) return true;
  }
  return false;
}

}  // namespace

ParsedDriveMap ParseDriveMap(std::string_view text, std::string_view fileName) {
  ParsedDriveMap map;
  std::array<int, 26> lineOf{};  // where each drive was named, 0: not yet
  int number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack its line end; the rest of the text is then consumed and the loop
    // stops.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    // Files with CR LF line ends are accepted too.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view content = TrimBlanks(line);
    if (content.empty() || content.front() == '#') continue;

    std::string problem;
    const char letter = DosUpper(content.front());
    if (letter < 'A' || letter > 'Z' || content.size() < 2 || content[1] != ':') {
      problem = "expected a drive letter and a colon, then a folder (C: /home/office/dos/c)";
    }
    std::string folder;
    if (problem.empty()) folder = FolderOf(content.substr(2), problem);
    if (problem.empty()) {
      int& first = lineOf[static_cast<size_t>(letter - 'A')];
      if (first != 0) {
        problem = std::string(1, letter) + ": is named already on line " + std::to_string(first);
      } else {
        first = number;
        map.drives.push_back({letter, std::move(folder)});
      }
    }
    if (!problem.empty()) {
      // Entries from the good lines before are dropped, so that a caller cannot use half a map.
      map.drives.clear();
      map.error = std::string(fileName) + ":" + std::to_string(number) + ": " + problem;
      return map;
    }
  }
  return map;
}

std::optional<std::string> FormatDriveMap(const std::vector<DriveMapEntry>& drives) {
  std::string text =
      "# DOS drives: a drive letter and a colon, then the host folder it stands for.\n";
  for (const DriveMapEntry& drive : drives) {
    const std::string& folder = drive.folder;
    const char letter = DosUpper(drive.letter);
    // A line feed would split the entry in two, and a CR at the end of the line would be stripped
    // on reading.
    if (letter < 'A' || letter > 'Z' || folder.empty() || folder.front() != '/' ||
        folder.find_first_of("\r\n") != std::string::npos) {
      return std::nullopt;
    }
    text += letter;
    text += ": ";
    if (NeedsQuotes(folder)) {
      // A quote within an unquoted folder does no harm, because FolderOf looks for one only in
      // front; inside quotes it would end the folder early.
      if (folder.find('"') != std::string::npos) return std::nullopt;
      text += '"' + folder + '"';
    } else {
      text += folder;
    }
    text += '\n';
  }
  return text;
}

}  // namespace tq
