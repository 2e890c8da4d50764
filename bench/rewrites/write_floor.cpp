// The floor for the rewrite benchmark: the least work that leaves the same
// files behind. It reads every file of the given directories (databases
// excepted) into memory, removes them, and then times writing the same bytes
// back to fresh files of the same names, one open, write and close each.
//
//   tq_write_floor [--over] DIR...   prints "seconds=<s> files=<n> bytes=<n>"
//
// With --over the files are not removed first: the same bytes are written over
// them (create or truncate), which is what a rewrite over an earlier run's
// files costs the file system.
#include <fcntl.h>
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

}  // namespace

int main(int argc, char** argv) {
  std::vector<Held> files;
  size_t total = 0;
  int first = 1;
  const bool over = argc > 1 && std::string(argv[1]) == "--over";
  if (over) first = 2;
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
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("seconds=%.6f files=%zu bytes=%zu\n", seconds, files.size(), total);
  return 0;
}
