/*
 * Builds the launcher macros in memory and brings the files in the macro folder into line with
 * them. LauncherBytes runs the ordinary launcher writer against a file system whose Replace fills
 * strings instead of files. SetUpLaunchers does this for the present paths, and for the earlier
 * ones when given, then compares each result with the file on disk. A missing file or one matching
 * the earlier bytes is written, a matching one is kept, and another is left and reported. A
 * failure on one launcher does not stop the others.
 */
#include "tools/tqsetup/launcher_setup.h"

#include <map>
#include <string_view>

#include "platform/cp437.h"
#include "platform/files/dos_file.h"
#include "platform/files/forwarding_file_system.h"
#include "textui/text.h"
#include "wpoutput/launchers.h"
#include "wpoutput/wpwriter.h"

namespace tq::setup {

namespace {

// What each launcher does for the office, as the report says it.
std::string_view Purpose(std::string_view name) {
  // Names are matched exactly, and the last return takes whatever is not listed, so another
  // launcher needs a line of its own here.
  if (name == "TqPath.WPM") return "tells the other four where the product directory is";
  if (name == "AltC.WPM") return "Alt-C starts a pleading";
  if (name == "AltF.WPM") return "Alt-F starts the forms menu";
  if (name == "PSig.WPM") return "Alt-F10 PSig starts the pleading signature menu";
  return "Alt-F10 LSig starts the letter signature menu";
}

// The bytes of one file written through Replace, kept instead of written:
// each step of its publishing does nothing.
class CapturedFile : public PendingFile {
 public:
  CapturedFile(std::string& bytes, std::string_view name) : bytes_(bytes), name_(name) {}
  Status Write(const void* bytes, size_t n) override {
    const size_t at = static_cast<size_t>(at_);
    // Grows the string but never shortens it. With 10 bytes held, 3 written at offset 4 leave the
    // size at 10; 3 written at offset 12 make it 15, with bytes 10 and 11 zero.
    if (bytes_.size() < at + n) bytes_.resize(at + n);
    bytes_.replace(at, n, static_cast<const char*>(bytes), n);
    at_ += n;
    return {};
  }
  Status Seek(uint64_t offset) override {
    at_ = offset;
    return {};
  }
  Status EndWriting() override { return {}; }
  Status SyncData() override { return {}; }
  Status Rename() override { return {}; }
  Status SyncFolder() override { return {}; }
  std::string Folder() const override { return {}; }
  const std::string& Name() const override { return name_; }

 private:
  // Refers to a string in the map of CapturingFileSystem, which must outlive this object; std::map
  // keeps the reference valid while other names are added.
  std::string& bytes_;
  std::string name_;
  uint64_t at_ = 0;
};

// Keeps what the launcher writer would write, by name, and writes nothing.
class CapturingFileSystem : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  Result<std::unique_ptr<PendingFile>> Replace(std::string_view dosName) override {
    std::string& bytes = written_[std::string(dosName)];
    // A second Replace of the same name starts from nothing, so no tail of longer earlier bytes
    // remains.
    bytes.clear();
    return std::unique_ptr<PendingFile>(std::make_unique<CapturedFile>(bytes, dosName));
  }
  // The name must be spelt exactly as the writer passed it to Replace; one that was not written
  // gives an empty string.
  std::string Written(const std::string& dosName) const {
    const auto it = written_.find(dosName);
    return it == written_.end() ? std::string() : it->second;
  }

 private:
  std::map<std::string, std::string> written_;
};

}  // namespace

std::vector<std::pair<std::string, std::string>> LauncherBytes(FileSystem& files,
                                                               const WorkingPaths& paths) {
  CapturingFileSystem capture(files);
  WriteLauncherMacros(capture, paths);
  std::vector<std::pair<std::string, std::string>> out;
  // The order is the same for whatever paths are given, which lets SetUpLaunchers pair two results
  // by index.
  for (std::string_view name : kLauncherMacroNames) {
    out.emplace_back(std::string(name), capture.Written(JoinName(paths.wpMacroPath, name)));
  }
  return out;
}

LauncherReport SetUpLaunchers(FileSystem& files, const WorkingPaths& paths,
                              const std::optional<WorkingPaths>& earlier) {
  LauncherReport report;
  std::vector<std::pair<std::string, std::string>> before;
  // Just the bytes come from the earlier paths. The files are looked for in the present macro
  // folder, so launchers in a former one are not touched.
  if (earlier) before = LauncherBytes(files, *earlier);
  const std::vector<std::pair<std::string, std::string>> wanted = LauncherBytes(files, paths);
  for (size_t i = 0; i < wanted.size(); ++i) {
    const auto& [name, bytes] = wanted[i];
    const std::string dosName = JoinName(paths.wpMacroPath, name);
    const std::string shown = Cp437TextToUtf8(dosName);
    const Result<std::optional<std::string>> there = ReadDosFileIfThere(files, dosName);
    // A file that cannot be read is not taken for a missing one, since writing it could destroy
    // the office's own macro.
    if (!there) {
      report.errors.push_back("cannot read " + shown + ": " + there.status().Reason() +
                              "; it was left as it was");
      continue;
    }
    const std::optional<std::string>& current = *there;
    if (current && *current == bytes) {
      report.steps.push_back({shown, "up to date: " + std::string(Purpose(name))});
      continue;
    }
    // `before` is empty when there was no earlier configuration, so that test must come ahead of
    // before[i]; a differing file is then treated as the office's own.
    const bool earlierOne = current && !before.empty() && *current == before[i].second;
    if (current && !earlierOne) {
      const std::string host = files.HostPathOf(dosName).value_or(shown);
      report.errors.push_back(
          shown + " (" + host +
          ") is not a launcher tquill51 or tqsetup wrote for these paths: left alone, so " +
          std::string(Purpose(name)) +
          " only once it is moved away (or give WordPerfect another macro folder with "
          "--wp-macros)");
      continue;
    }
    if (Status written = ReplaceWholeDosFile(files, dosName, bytes); !written) {
      report.errors.push_back("cannot write " + shown + ": " + written.Message());
      continue;
    }
    report.steps.push_back(
        {shown, std::string(current ? "rewritten for the new paths: " : "written: ") +
                    std::string(Purpose(name))});
  }
  return report;
}

}  // namespace tq::setup
