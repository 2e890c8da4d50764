// The floor for the rewrite benchmark: the least work that leaves the same
// files behind. It reads every file of the given directories (databases
// excepted) into memory, removes them, and then times writing the same bytes
// back to fresh files of the same names, one open, write and close each.
//
//   tq_write_floor [--over] [--safe] [--probe LIST] DIR...
//                         prints "seconds=<s> files=<n> bytes=<n> probes=<n>"
//
// With --over the files are not removed first: the same bytes are written over
// them (create or truncate), which is what a rewrite over an earlier run's
// files costs the file system.
//
// With --safe each file is written the way the programs write it: under a
// temporary name in its directory, then renamed over the file of that name.
//
// With --probe the timed work also holds work of a forms check on the form
// documents, which LIST gives in its order: "S <host path>" a stat of a form
// that must exist, "P <host path>" a stat of a candidate that may not, and
// "H <host path>" the test for the hook (the form opened for writing, its
// 13-byte head and its last byte read, closed).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Held {
  fs::path path;
  std::string bytes;
};

bool IsDatabase(const fs::path& p) {
  std::string ext = p.extension().string();
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext == ".DBF";
}

struct Probe {
  char kind;  // 'S', 'P' or 'H'
  std::string path;
};

std::vector<Probe> ReadProbes(const char* list) {
  std::vector<Probe> probes;
  std::ifstream in(list);
  std::string line;
  while (std::getline(in, line))
    if (line.size() > 2 && (line[0] == 'S' || line[0] == 'P' || line[0] == 'H'))
      probes.push_back({line[0], line.substr(2)});
  return probes;
}

// The probes' own system calls; false when a form is not there.
bool RunProbes(const std::vector<Probe>& probes) {
  for (const Probe& p : probes) {
    struct stat st {};
    if (p.kind == 'S' || p.kind == 'P') {
      if (::stat(p.path.c_str(), &st) != 0 && p.kind == 'S') return false;
      continue;
    }
    const int fd = ::open(p.path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    unsigned char head[13];
    unsigned char last = 0;
    const bool ok = ::pread(fd, head, sizeof head, 0) == sizeof head && ::fstat(fd, &st) == 0 &&
                    ::pread(fd, &last, 1, st.st_size - 1) == 1;
    ::close(fd);
    if (!ok) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Held> files;
  size_t total = 0;
  int first = 1;
  bool over = false;
  bool safe = false;
  std::vector<Probe> probes;
  for (; first < argc; ++first) {
    const std::string a = argv[first];
    if (a == "--over") {
      over = true;
    } else if (a == "--safe") {
      safe = true;
    } else if (a == "--probe" && first + 1 < argc) {
      probes = ReadProbes(argv[++first]);
    } else {
      break;
    }
  }
  for (int i = first; i < argc; ++i) {
    for (const auto& entry : fs::directory_iterator(argv[i])) {
      if (!entry.is_regular_file() || IsDatabase(entry.path())) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      Held h{entry.path(), {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}};
      total += h.bytes.size();
      files.push_back(std::move(h));
    }
  }
  if (!over)
    for (const Held& h : files) fs::remove(h.path);
  ::sync();

  const auto start = std::chrono::steady_clock::now();
  for (const Held& h : files) {
    std::string temporaryName = h.path.filename().string();
    temporaryName.insert(0, 1, '.');
    temporaryName += ".floor";
    const std::string temporary = (h.path.parent_path() / temporaryName).string();
    const char* target = safe ? temporary.c_str() : h.path.c_str();
    const int fd = ::open(target, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return 1;
    size_t done = 0;
    while (done < h.bytes.size()) {
      const ssize_t n = ::write(fd, h.bytes.data() + done, h.bytes.size() - done);
      if (n <= 0) return 1;
      done += static_cast<size_t>(n);
    }
    ::close(fd);
    if (safe && ::rename(temporary.c_str(), h.path.c_str()) != 0) return 1;
  }
  if (!RunProbes(probes)) return 1;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("seconds=%.6f files=%zu bytes=%zu probes=%zu\n", seconds, files.size(), total,
              probes.size());
  return 0;
}
