/* The floor of a durable pack: the least work that leaves the same files
 * behind. The table mapped (no copy of it); the live records sorted by their
 * key (a field at a fixed offset); the sorted records written straight from
 * the mapping, and the given index bytes, to temporary files, each fsynced, both renamed over the
 * table and its index, and one fsync of the folder. The table's flush is begun before the index is
 * written, so that the disk works while the index is written.
 *
 *   tq_pack_floor TABLE INDEX INDEXBYTES KEYOFFSET KEYLENGTH
 *
 * INDEXBYTES is a file holding the index to write (an index of the packed
 * table made beforehand): the floor does not build one, it only writes it. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "floor_files.h"

static size_t keyOffset, keyLength;

static int CompareRecords(const void* a, const void* b) {
  const char* x = *(const char* const*)a;
  const char* y = *(const char* const*)b;
  const int c = memcmp(x + keyOffset, y + keyOffset, keyLength);
  if (c != 0) return c;
  return x < y ? -1 : (x > y ? 1 : 0); /* equal keys in record order */
}

/* The whole file mapped, its pages brought in at once: no copy of it. */
static char* ReadAll(const char* path, size_t* size) {
  const int fd = open(path, O_RDONLY);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || st.st_size == 0) return NULL;
  void* bytes = mmap(NULL, (size_t)st.st_size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  close(fd);
  if (bytes == MAP_FAILED) return NULL;
  *size = (size_t)st.st_size;
  return bytes;
}

/* The records the pointers name, straight from the mapping, many to a call. */
static int WriteRecords(int fd, char** records, uint32_t n, size_t length) {
  struct iovec pieces[1024];
  for (uint32_t at = 0; at < n;) {
    int count = 0;
    size_t bytes = 0;
    for (; count < 1024 && at < n; ++count, ++at) {
      pieces[count].iov_base = records[at];
      pieces[count].iov_len = length;
      bytes += length;
    }
    if (writev(fd, pieces, count) != (ssize_t)bytes) return -1;
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 6) {
    fprintf(stderr, "usage: tq_pack_floor TABLE INDEX INDEXBYTES KEYOFFSET KEYLENGTH\n");
    return 2;
  }
  keyOffset = strtoul(argv[4], NULL, 10);
  keyLength = strtoul(argv[5], NULL, 10);
  size_t tableSize = 0, indexSize = 0;
  char* table = ReadAll(argv[1], &tableSize);
  char* index = ReadAll(argv[3], &indexSize);
  if (!table || !index || tableSize < 32) return 1;
  uint32_t count;
  uint16_t headerLength, recordLength;
  memcpy(&count, table + 4, 4);
  memcpy(&headerLength, table + 8, 2);
  memcpy(&recordLength, table + 10, 2);
  char** live = malloc(sizeof(char*) * (count + 1u));
  uint32_t n = 0;
  for (uint32_t r = 0; r < count; ++r) {
    char* record = table + headerLength + (size_t)r * recordLength;
    if (record[0] != '*') live[n++] = record;
  }
  qsort(live, n, sizeof(char*), CompareRecords);
  const size_t outSize = headerLength + (size_t)n * recordLength + 1;
  char header[4096];
  if (headerLength > sizeof header) return 1;
  memcpy(header, table, headerLength);
  memcpy(header + 4, &n, 4);
  const char endMark = 0x1A;

  char tableTemporary[4096], indexTemporary[4096];
  snprintf(tableTemporary, sizeof tableTemporary, "%s.floor", argv[1]);
  snprintf(indexTemporary, sizeof indexTemporary, "%s.floor", argv[2]);
  const int t = open(tableTemporary, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  const int x = open(indexTemporary, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (t < 0 || x < 0 || WriteAll(t, header, headerLength) != 0 ||
      WriteRecords(t, live, n, recordLength) != 0 || WriteAll(t, &endMark, 1) != 0)
    return 1;
#ifdef __linux__
  /* The table's bytes start for the disk while the index is written. */
  sync_file_range(t, 0, (off_t)outSize, SYNC_FILE_RANGE_WRITE);
#endif
  if (WriteAll(x, index, indexSize) != 0 ||
      PutInPlace(t, tableTemporary, argv[1], x, indexTemporary, argv[2]) != 0)
    return 1;
  return 0;
}
