/*
 * Turns the mount commands of a DOSBox configuration into drive entries and, the other way, drive
 * entries into mount lines. Reading goes line by line: text in the [autoexec] section is split
 * into words, parsed into a MountCommand and applied to a Reader, which holds the state of the 26
 * drives until Result gathers them. A later command can depend on an earlier one, so lines must be
 * applied in file order.
 */
#include "tools/tqsetup/dosbox_mounts.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/dos_text.h"

namespace tq::setup {

namespace {

// Changes only A to Z, whatever the locale; other bytes stay as they are.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

constexpr bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (IsBlank(s.front()) || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The words of a command as DOSBox splits them.
std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    if (IsBlank(line[i])) {
      ++i;
    } else if (line[i] == '"') {
      // Without a closing quote the word runs to the end of the line. Scanning resumes right after
      // the quote, so "a b"c gives two words, a b and c.
      const size_t close = line.find('"', i + 1);
      const size_t end = close == std::string_view::npos ? line.size() : close;
      words.emplace_back(line.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      size_t end = i;
      while (end < line.size() && !IsBlank(line[end])) ++end;
      words.emplace_back(line.substr(i, end - i));
      i = end;
    }
  }
  return words;
}

// Whether a command word is MOUNT, with or without Z:\ and .COM.
bool IsCommand(const std::string& word, std::string_view name) {
  std::string_view w = word;
  // The size checks demand something besides the prefix or suffix, so a bare .com stays whole.
  // Z:\MOUNT.COM loses both and compares as MOUNT.
  if (w.size() > 3 && DosEqualNoCase(w.substr(0, 3), "z:\\")) w.remove_prefix(3);
  if (w.size() > 4 && DosEqualNoCase(w.substr(w.size() - 4), ".com")) w.remove_suffix(4);
  return DosEqualNoCase(w, name);
}

// The options of DOSBox's mount (and its descendants') that take a value.
bool TakesValue(const std::string& option) {
  static constexpr std::array<std::string_view, 6> kWithValue = {"-t",        "-size",  "-label",
                                                                 "-freesize", "-usecd", "-z"};
  const std::string lower = Lower(option);
  return std::find(kWithValue.begin(), kWithValue.end(), lower) != kWithValue.end();
}

struct MountCommand {
  std::string type = "dir";
  bool unmount = false;
  bool relativeToConfig = false;  // -pr
  std::vector<std::string> arguments;
};

MountCommand ParseMount(const std::vector<std::string>& words) {
  MountCommand mount;
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w.size() < 2 || w.front() != '-') {
      mount.arguments.push_back(w);
      continue;
    }
    // Options match in any case, and an unknown one is skipped as a single word. One that takes a
    // value must be listed in kWithValue, or its value would land among the arguments.
    const std::string option = Lower(w);
    if (TakesValue(option)) {
      // The value is stepped over so that it is not taken for the drive: in "mount -t cdrom d
      // /media/cd", cdrom becomes the type and d the first argument. A value missing at the end of
      // the line leaves the option without effect.
      if (i + 1 < words.size()) {
        if (option == "-t") mount.type = Lower(words[i + 1]);
        ++i;
      }
    } else if (option == "-u") {
      mount.unmount = true;
    } else if (option == "-pr") {
      mount.relativeToConfig = true;
    }
  }
  return mount;
}

// The drive letter of "c" or "c:", or nullopt.
std::optional<char> DriveOf(const std::string& word) {
  // Takes one character, or two when the second is a colon, so "c:\" is refused. The letter comes
  // back in upper case, which the index *letter - 'A' in Mount relies on.
  if (word.empty() || word.size() > 2 || (word.size() == 2 && word[1] != ':')) return std::nullopt;
  const char letter = DosUpper(word[0]);
  if (letter < 'A' || letter > 'Z') return std::nullopt;
  return letter;
}

// Replays mount commands against a table with index 0 for A:. drives_ holds each drive's folder
// and mountedOn_ the line that set it, 0 for none; the two must change together. The context is
// held by reference and must outlive the reader.
class Reader {
 public:
  explicit Reader(const DosboxContext& context) : context_(context) {}

  void Mount(const MountCommand& mount, int line) {
    const std::optional<char> letter =
        mount.arguments.empty() ? std::nullopt : DriveOf(mount.arguments[0]);
    if (!letter) {
      if (!mount.arguments.empty()) Note(line, "\"" + mount.arguments[0] + "\" is no drive letter");
      return;  // bare "mount" lists the drives
    }
    const std::string drive = std::string(1, *letter) + ":";
    std::optional<DriveMapEntry>& slot = drives_[static_cast<size_t>(*letter - 'A')];
    // Handled before the folder check because "mount -u c" names no folder. Clearing the line
    // number too is what lets a later mount of the letter succeed.
    if (mount.unmount) {
      slot.reset();
      mountedOn_[static_cast<size_t>(*letter - 'A')] = 0;
      return;
    }
    if (mount.arguments.size() < 2) {
      Note(line, drive + " has no folder");
      return;
    }
    if (*letter == 'Z') {
      Note(line, "Z: is DOSBox's own drive");
      return;
    }
    if (mount.type == "cdrom" || mount.type == "iso") {
      Note(line, drive + " is a CD-ROM (-t " + mount.type + "), not a folder: skipped");
      return;
    }
    if (mount.type == "overlay") {
      Note(line, drive + " is an overlay on another drive, not a folder of its own: skipped");
      return;
    }
    int& first = mountedOn_[static_cast<size_t>(*letter - 'A')];
    if (first != 0) {
      Note(line, drive + " is mounted already on line " + std::to_string(first) +
                     ", and DOSBox keeps that one: skipped");
      return;
    }
    std::string folder = mount.arguments[1];
    if (mount.arguments.size() > 2) {
      Note(line, "the words after " + folder +
                     " are not part of the folder (DOSBox wants a folder with blanks quoted)");
    }
    // Resolve rewrites folder in place and notes its own refusal. The slot and line are set only
    // after it succeeds, so a skipped mount does not block a later one for the same drive.
    if (!Resolve(folder, mount.relativeToConfig, drive, line)) return;
    first = line;
    slot = DriveMapEntry{*letter, folder};
  }

  void Note(int line, const std::string& what) {
    notes_.push_back(context_.fileName + ":" + std::to_string(line) + ": " + what);
  }

  // Walking the table from A to Z gives the drive order. The notes are moved out, so this is
  // called once, after the last line.
  DosboxMounts Result() {
    DosboxMounts result;
    for (const std::optional<DriveMapEntry>& d : drives_) {
      if (d) result.drives.push_back(*d);
    }
    result.notes = std::move(notes_);
    return result;
  }

 private:
  // The host folder of a mount's folder word, made absolute as DOSBox would.
  bool Resolve(std::string& folder, bool relativeToConfig, const std::string& drive, int line) {
    // Only ~ alone or before a slash is expanded: with home /home/office, ~/dos becomes
    // /home/office/dos.
    if (folder == "~" || folder.starts_with("~/")) {
      if (context_.home.empty()) {
        Note(line, drive + " " + folder + ": the home folder is not known here: skipped");
        return false;
      }
      folder = context_.home + folder.substr(1);
    } else if (relativeToConfig && folder.front() != '/') {
      folder = context_.configFolder + "/" + folder;
    }
    // Checked after both expansions, so a folder built on a relative home or configuration folder
    // is refused too.
    if (folder.front() != '/') {
      Note(line, drive + " " + folder +
                     " is relative to the folder DOSBox starts in, which is not known here: "
                     "skipped");
      return false;
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return true;
  }

  const DosboxContext& context_;
  std::array<std::optional<DriveMapEntry>, 26> drives_{};
  std::array<int, 26> mountedOn_{};
  std::vector<std::string> notes_;
};

}  // namespace

DosboxMounts ReadDosboxMounts(std::string_view config, const DosboxContext& context) {
  Reader reader(context);
  bool inAutoexec = false;
  int number = 0;
  while (!config.empty()) {
    const size_t end = config.find('\n');
    std::string_view line = Trim(config.substr(0, end));
    config.remove_prefix(end == std::string_view::npos ? config.size() : end + 1);
    // Counted before blank lines and comments are skipped, so that notes give the line's place in
    // the file. Counting from 1 also leaves 0 free to mean "not mounted" in mountedOn_.
    ++number;
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // As DOSBox reads a section name: up to the bracket, case aside.
      const size_t close = line.find(']');
      // A bracket that never closes ends the section, and a second [autoexec] opens it again.
      inAutoexec =
          close != std::string_view::npos && DosEqualNoCase(line.substr(1, close - 1), "autoexec");
      continue;
    }
    if (!inAutoexec) continue;
    // A leading @ only keeps a batch line from being echoed. A line with nothing after it yields
    // no words, which the check below skips.
    if (line.front() == '@') line.remove_prefix(1);
    const std::vector<std::string> words = Words(line);
    if (words.empty()) continue;
    if (IsCommand(words[0], "mount")) {
      reader.Mount(ParseMount(words), number);
    } else if (IsCommand(words[0], "imgmount")) {
      // Parsed like a mount so that options and their values are passed over and the note can name
      // the drive.
      const MountCommand image = ParseMount(words);
      const std::string drive = image.arguments.empty() ? "a drive" : image.arguments[0];
      reader.Note(number, "imgmount " + drive + " mounts an image, not a folder: skipped");
    }
  }
  return reader.Result();
}

DosboxMountLines MountLinesFor(const std::vector<DriveMapEntry>& drives) {
  std::vector<DriveMapEntry> sorted = drives;
  std::sort(sorted.begin(), sorted.end(),
            [](const DriveMapEntry& a, const DriveMapEntry& b) { return a.letter < b.letter; });
  DosboxMountLines lines;
  for (const DriveMapEntry& d : sorted) {
    const char letter = static_cast<char>(d.letter - 'A' + 'a');
    const bool blank = d.folder.find_first_of(" \t") != std::string::npos;
    const bool quote = d.folder.find('"') != std::string::npos;
    if (d.folder.empty() || (blank && quote) ||
        d.folder.find_first_of("\r\n") != std::string::npos) {
      // A problem drops only this drive; the others still get their lines.
      lines.problems.push_back(std::string(1, d.letter) + ": " + d.folder +
                               ": DOSBox cannot mount a folder whose name holds both a blank "
                               "and a quote, or a line end");
      continue;
    }
    lines.text += std::string("mount ") + letter + " ";
    lines.text += blank ? '"' + d.folder + '"' : d.folder;
    lines.text += '\n';
  }
  return lines;
}

}  // namespace tq::setup
