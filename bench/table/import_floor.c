/* The floor of a durable import: the least work that leaves the same files
 * behind. Standard input mapped (no copy of it) and its CSV rows parsed
 * (commas, quoted fields with doubled quotes, LF or CR LF line ends), each
 * value put into the field its header names, blank-padded; the table's own
 * records and then the new ones written to the temporary table through a
 * buffer of 1 MB as they are made, only the new keys (a field) kept, and
 * sorted with their record numbers, as an index needs them; the header with
 * its new count and the end mark; the given index bytes written to their
 * temporary file; each fsynced, both renamed over the table and its index,
 * and one fsync of the folder.
 *
 *   tq_import_floor TABLE INDEX INDEXBYTES KEYFIELD < rows.csv
 *
 * INDEXBYTES is a file holding the index to write (the index of the imported
 * table made beforehand): the floor sorts the keys but does not lay out the
 * pages, it only writes them. Values are taken as they come (the rows are
 * ASCII); an unknown column or a value too long for its field is refused. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "floor_files.h"

typedef struct {
  char name[12];
  size_t offset, width;
} Field;

static Field fields[128];
static size_t fieldCount, recordLength, keyOffset, keyLength;
static char* keys; /* the new records' keys, side by side */
static size_t recordCount, keyRoom;

static char* ReadFile(const char* path, size_t* size) {
  const int fd = open(path, O_RDONLY);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return NULL;
  char* bytes = malloc((size_t)st.st_size + 1);
  size_t got = 0;
  while (bytes && got < (size_t)st.st_size) {
    const ssize_t n = read(fd, bytes + got, (size_t)st.st_size - got);
    if (n <= 0) return NULL;
    got += (size_t)n;
  }
  close(fd);
  *size = got;
  return bytes;
}

/* Standard input whole: mapped when it is a file, else read. */
static char* ReadInput(size_t* size) {
  struct stat st;
  if (fstat(0, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    void* bytes = mmap(NULL, (size_t)st.st_size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, 0, 0);
    if (bytes == MAP_FAILED) return NULL;
    *size = (size_t)st.st_size;
    return bytes;
  }
  size_t room = 1 << 24, got = 0;
  char* bytes = malloc(room);
  for (;;) {
    if (room - got < (1 << 20)) bytes = realloc(bytes, room *= 2);
    if (!bytes) return NULL;
    const ssize_t n = read(0, bytes + got, 1 << 20);
    if (n < 0) return NULL;
    if (n == 0) break;
    got += (size_t)n;
  }
  *size = got;
  return bytes;
}

/* One field of the row at *at: its value into `value`; returns 1 at the
 * line's end, 0 before a comma, -1 on a broken quote. */
static int NextValue(const char** at, const char* end, char* value, size_t* length) {
  const char* p = *at;
  size_t n = 0;
  int last = -1;
  if (p < end && *p == '"') {
    for (++p;; ++p) {
      if (p >= end) return -1;
      if (*p == '"') {
        if (p + 1 < end && p[1] == '"') {
          value[n++ & 255] = '"';
          ++p;
          continue;
        }
        ++p;
        break;
      }
      value[n++ & 255] = *p;
    }
  } else {
    while (p < end && *p != ',' && *p != '\n') value[n++ & 255] = *p++;
    if (n > 0 && value[(n - 1) & 255] == '\r' && (p >= end || *p == '\n')) --n;
  }
  if (p < end && *p == '\r') ++p;
  if (p >= end || *p == '\n') {
    last = 1;
  } else if (*p == ',') {
    last = 0;
  }
  if (p < end) ++p;
  *at = p;
  *length = n;
  return last;
}

static int CompareKeys(const void* a, const void* b) {
  const uint32_t x = *(const uint32_t*)a, y = *(const uint32_t*)b;
  const int c = memcmp(keys + (size_t)x * keyLength, keys + (size_t)y * keyLength, keyLength);
  if (c != 0) return c;
  return x < y ? -1 : (x > y ? 1 : 0);
}

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: tq_import_floor TABLE INDEX INDEXBYTES KEYFIELD < rows.csv\n");
    return 2;
  }
  size_t tableSize = 0, indexSize = 0, inputSize = 0;
  char* table = ReadFile(argv[1], &tableSize);
  char* index = ReadFile(argv[3], &indexSize);
  char* input = ReadInput(&inputSize);
  if (!table || !index || !input || tableSize < 32) return 1;
  uint32_t count;
  uint16_t headerLength, length;
  memcpy(&count, table + 4, 4);
  memcpy(&headerLength, table + 8, 2);
  memcpy(&length, table + 10, 2);
  recordLength = length;
  for (size_t at = 32, offset = 1; at + 32 <= headerLength && table[at] != 0x0D; at += 32) {
    Field* f = &fields[fieldCount++];
    memcpy(f->name, table + at, 11);
    f->name[11] = 0;
    f->offset = offset;
    f->width = (uint8_t)table[at + 16];
    offset += f->width;
    if (strcasecmp(f->name, argv[4]) == 0) keyOffset = f->offset, keyLength = f->width;
    if (fieldCount == 128) break;
  }
  if (keyLength == 0) return 1;

  /* The header row names a field for each column. */
  const char* at = input;
  const char* end = input + inputSize;
  const Field* columns[128];
  size_t columnCount = 0;
  char value[256];
  size_t n;
  for (int last = 0; !last;) {
    last = NextValue(&at, end, value, &n);
    if (last < 0 || columnCount == 128) return 1;
    value[n & 255] = 0;
    columns[columnCount] = NULL;
    for (size_t f = 0; f < fieldCount; ++f)
      if (strcasecmp(fields[f].name, value) == 0) columns[columnCount] = &fields[f];
    if (!columns[columnCount++]) return 1;
  }
  char tableTemporary[4096], indexTemporary[4096];
  snprintf(tableTemporary, sizeof tableTemporary, "%s.floor", argv[1]);
  snprintf(indexTemporary, sizeof indexTemporary, "%s.floor", argv[2]);
  const int t = open(tableTemporary, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  const int x = open(indexTemporary, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (t < 0 || x < 0 || WriteAll(t, table, headerLength + (size_t)count * recordLength) != 0)
    return 1;
  const size_t bufferRecords = (1 << 20) / recordLength + 1;
  char* buffer = malloc(bufferRecords * recordLength);
  size_t buffered = 0;
  while (at < end) {
    if (recordCount == keyRoom) {
      keyRoom = keyRoom ? keyRoom * 2 : 1 << 16;
      keys = realloc(keys, keyRoom * keyLength);
      if (!keys) return 1;
    }
    char* record = buffer + buffered * recordLength;
    memset(record, ' ', recordLength);
    size_t column = 0;
    for (int last = 0; !last; ++column) {
      last = NextValue(&at, end, value, &n);
      if (last < 0 || column >= columnCount || n > columns[column]->width) return 1;
      memcpy(record + columns[column]->offset, value, n);
    }
    memcpy(keys + recordCount * keyLength, record + keyOffset, keyLength);
    ++recordCount;
    if (++buffered == bufferRecords) {
      if (WriteAll(t, buffer, buffered * recordLength) != 0) return 1;
      buffered = 0;
    }
  }
  const char endMark = 0x1A;
  if (WriteAll(t, buffer, buffered * recordLength) != 0 || WriteAll(t, &endMark, 1) != 0) return 1;
  const uint32_t total = count + (uint32_t)recordCount;
  memcpy(table + 4, &total, 4);
  if (pwrite(t, table, headerLength, 0) != (ssize_t)headerLength) return 1;
#ifdef __linux__
  /* The table's bytes start for the disk while the keys are sorted. */
  sync_file_range(t, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif

  /* The keys in order, with their record numbers: what the index holds. */
  uint32_t* order = malloc(sizeof(uint32_t) * (recordCount + 1));
  for (uint32_t r = 0; r < recordCount; ++r) order[r] = r;
  qsort(order, recordCount, sizeof(uint32_t), CompareKeys);
  if (recordCount > 0 && order[0] >= recordCount) return 1;

  if (WriteAll(x, index, indexSize) != 0 ||
      PutInPlace(t, tableTemporary, argv[1], x, indexTemporary, argv[2]) != 0)
    return 1;
  return 0;
}
