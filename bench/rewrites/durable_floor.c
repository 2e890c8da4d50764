/* The floor of a durable rewrite: the least work that leaves the same files
 * behind and durable. It reads every file of the given directories
 * (databases and dot-files excepted) into memory, removes them unless told
 * --over, and then times writing the same bytes back the durable way: each
 * file to a temporary of its own (all of them first, each kept open, its
 * writeback begun as soon as it is written), then each temporary fsynced and
 * closed, then each renamed over its file, then one fsync of each directory.
 *
 *   tq_durable_floor [--over] DIR...   prints "seconds=<s> files=<n> bytes=<n>" */
#define _GNU_SOURCE
#include <ctype.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

struct Held {
  int dir;        /* index into the directories */
  char name[256]; /* in its directory */
  char* bytes;
  size_t size;
  int fd; /* the temporary's, while it waits for its sync */
};

static int IsSkipped(const char* name) {
  const size_t n = strlen(name);
  if (name[0] == '.') return 1;
  return n > 4 && name[n - 4] == '.' && toupper((unsigned char)name[n - 3]) == 'D' &&
         toupper((unsigned char)name[n - 2]) == 'B' && toupper((unsigned char)name[n - 1]) == 'F';
}

static char* ReadFile(int dirFd, const char* name, size_t* size) {
  const int fd = openat(dirFd, name, O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return NULL;
  char* bytes = malloc((size_t)st.st_size + 1);
  size_t done = 0;
  while (bytes != NULL && done < (size_t)st.st_size) {
    const ssize_t n = read(fd, bytes + done, (size_t)st.st_size - done);
    if (n <= 0) break;
    done += (size_t)n;
  }
  close(fd);
  *size = done;
  return bytes;
}

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
  int first = 1, over = 0;
  if (first < argc && strcmp(argv[first], "--over") == 0) {
    over = 1;
    ++first;
  }
  const int dirCount = argc - first;
  if (dirCount <= 0) return 2;
  int* dirs = calloc((size_t)dirCount, sizeof *dirs);
  size_t count = 0, capacity = 1024, total = 0;
  struct Held* files = malloc(capacity * sizeof *files);
  for (int d = 0; d < dirCount; ++d) {
    dirs[d] = open(argv[first + d], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = opendir(argv[first + d]);
    if (dirs[d] < 0 || listing == NULL) return 1;
    for (struct dirent* e; (e = readdir(listing)) != NULL;) {
      if (e->d_type != DT_REG || IsSkipped(e->d_name)) continue;
      if (count == capacity) files = realloc(files, (capacity *= 2) * sizeof *files);
      struct Held* h = &files[count++];
      h->dir = d;
      snprintf(h->name, sizeof h->name, "%s", e->d_name);
      h->bytes = ReadFile(dirs[d], h->name, &h->size);
      if (h->bytes == NULL) return 1;
      total += h->size;
    }
    closedir(listing);
  }
  for (size_t i = 0; !over && i < count; ++i) unlinkat(dirs[files[i].dir], files[i].name, 0);
  /* Every temporary is held open until its sync. */
  struct rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < count + 64) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
  sync();

  const double start = Now();
  char temporary[300];
  for (size_t i = 0; i < count; ++i) {
    struct Held* h = &files[i];
    snprintf(temporary, sizeof temporary, ".%s.floor", h->name);
    h->fd = openat(dirs[h->dir], temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (h->fd < 0) return 1;
    for (size_t done = 0; done < h->size;) {
      const ssize_t n = write(h->fd, h->bytes + done, h->size - done);
      if (n <= 0) return 1;
      done += (size_t)n;
    }
    sync_file_range(h->fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  }
  for (size_t i = 0; i < count; ++i) {
    if (fsync(files[i].fd) != 0 || close(files[i].fd) != 0) return 1;
  }
  for (size_t i = 0; i < count; ++i) {
    struct Held* h = &files[i];
    snprintf(temporary, sizeof temporary, ".%s.floor", h->name);
    if (renameat(dirs[h->dir], temporary, dirs[h->dir], h->name) != 0) return 1;
  }
  for (int d = 0; d < dirCount; ++d)
    if (fsync(dirs[d]) != 0) return 1;
  const double seconds = Now() - start;
  printf("seconds=%.6f files=%zu bytes=%zu\n", seconds, count, total);
  return 0;
}
