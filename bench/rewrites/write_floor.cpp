// The floor for the rewrite benchmark: the least work that leaves the same
// files behind. It reads every file of the given directories (databases
// excepted) into memory, removes them, and then times writing the same bytes
// back to fresh files of the same names, one open, write and close each.
//
//   tq_write_floor [--over] [--probe LIST] DIR...
//                         prints "seconds=<s> files=<n> bytes=<n> probes=<n>"
//
// With --over the files are not removed first: the same bytes are written over
// them (create or truncate), which is what a rewrite over an earlier run's
// files costs the file system.
//
// With --probe the timed work also holds the lookups a forms rewrite cannot do
// without: LIST names the current form directory ("C <host dir>"), the form
// directories in their order ("D <host dir>") and the form names in the order
// the forms check looks them up ("N <name>"). Each name costs one stat() per
// candidate: in the current directory, then in each form directory until one
// holds it, which becomes the current directory.
#include <fcntl.h>
#include <sys/stat.h>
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

struct Lookups {
  std::string current;
  std::vector<std::string> directories;
  std::vector<std::string> names;
};

Lookups ReadLookups(const char* list) {
  Lookups l;
  std::ifstream in(list);
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() < 2) continue;
    const std::string value = line.substr(2);
    if (line[0] == 'C') l.current = value;
    if (line[0] == 'D') l.directories.push_back(value);
    if (line[0] == 'N') l.names.push_back(value);
  }
  return l;
}

bool Exists(const std::string& directory, const std::string& name) {
  struct stat st {};
  return ::stat((directory + '/' + name).c_str(), &st) == 0;
}

size_t Probe(const Lookups& l) {
  size_t probes = 0;
  const std::string* current = &l.current;
  for (const std::string& name : l.names) {
    ++probes;
    if (Exists(*current, name)) continue;
    for (const std::string& d : l.directories) {
      ++probes;
      if (Exists(d, name)) {
        current = &d;
        break;
      }
    }
  }
  return probes;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Held> files;
  size_t total = 0;
  int first = 1;
  bool over = false;
  Lookups lookups;
  for (; first < argc; ++first) {
    const std::string a = argv[first];
    if (a == "--over") {
      over = true;
    } else if (a == "--probe" && first + 1 < argc) {
      lookups = ReadLookups(argv[++first]);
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
    const int fd = ::open(h.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return 1;
    size_t done = 0;
    while (done < h.bytes.size()) {
      const ssize_t n = ::write(fd, h.bytes.data() + done, h.bytes.size() - done);
      if (n <= 0) return 1;
      done += static_cast<size_t>(n);
    }
    ::close(fd);
  }
  const size_t probes = Probe(lookups);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("seconds=%.6f files=%zu bytes=%zu probes=%zu\n", seconds, files.size(), total,
              probes);
  return 0;
}
