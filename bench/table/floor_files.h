/* The floors' durable end, the same for each: a table and its index written
 * to temporary files, both fsynced, renamed over the originals, and one fsync
 * of their folder. */
#pragma once

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static int WriteAll(int fd, const char* bytes, size_t n) {
  while (n > 0) {
    const ssize_t put = write(fd, bytes, n);
    if (put <= 0) return -1;
    bytes += put;
    n -= (size_t)put;
  }
  return 0;
}

/* `t` and `x` open on tableTemporary and indexTemporary, fully written. */
static int PutInPlace(int t, const char* tableTemporary, const char* table, int x,
                      const char* indexTemporary, const char* index) {
  if (fsync(t) != 0 || fsync(x) != 0 || close(t) != 0 || close(x) != 0) return -1;
  if (rename(tableTemporary, table) != 0 || rename(indexTemporary, index) != 0) return -1;
  char folder[4096];
  const char* slash = strrchr(table, '/');
  if (snprintf(folder, sizeof folder, "%.*s", slash ? (int)(slash - table) : 1,
               slash ? table : ".") < 0)
    return -1;
  const int d = open(folder, O_RDONLY | O_DIRECTORY);
  if (d < 0 || fsync(d) != 0) return -1;
  return close(d);
}
