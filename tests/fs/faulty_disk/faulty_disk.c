// SPDX-License-Identifier: GPL-3.0-or-later
/* A disk image that fails chosen offsets: a FUSE file system with two
 * files. "disk" is the image BACKING, read and written in place, except
 * that a transfer touching the failing range ends with EIO; "ctl" takes
 * "w START LENGTH" (fail writes), "r START LENGTH" (fail reads) or "0" (fail
 * nothing) and reads back as the number of transfers failed so far. A loop
 * device over "disk" gives a file system real I/O errors on chosen blocks
 * (this kernel has no device-mapper to do that).
 *
 * faulty_disk BACKING MOUNTPOINT [FUSE options] */
#define FUSE_USE_VERSION 31
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int backing = -1;
static off_t backing_size = 0;
static int fail_writes = 0, fail_reads = 0;
static uint64_t fail_start = 0, fail_length = 0;
static uint64_t failed = 0;

static int hits(off_t off, size_t n) {
  return fail_length > 0 && (uint64_t)off < fail_start + fail_length && (uint64_t)off + n > fail_start;
}

static int fd_getattr(const char *path, struct stat *st, struct fuse_file_info *fi) {
  (void)fi;
  memset(st, 0, sizeof *st);
  if (strcmp(path, "/") == 0) {
    st->st_mode = S_IFDIR | 0755;
    st->st_nlink = 2;
    return 0;
  }
  if (strcmp(path, "/disk") == 0) {
    st->st_mode = S_IFREG | 0600;
    st->st_nlink = 1;
    st->st_size = backing_size;
    return 0;
  }
  if (strcmp(path, "/ctl") == 0) {
    st->st_mode = S_IFREG | 0600;
    st->st_nlink = 1;
    st->st_size = 32;
    return 0;
  }
  return -ENOENT;
}

static int fd_readdir(const char *path, void *buf, fuse_fill_dir_t fill, off_t off, struct fuse_file_info *fi,
                      enum fuse_readdir_flags flags) {
  (void)off;
  (void)fi;
  (void)flags;
  if (strcmp(path, "/") != 0) return -ENOENT;
  fill(buf, ".", NULL, 0, 0);
  fill(buf, "..", NULL, 0, 0);
  fill(buf, "disk", NULL, 0, 0);
  fill(buf, "ctl", NULL, 0, 0);
  return 0;
}

static int fd_open(const char *path, struct fuse_file_info *fi) {
  if (strcmp(path, "/disk") != 0 && strcmp(path, "/ctl") != 0) return -ENOENT;
  /* Every transfer reaches this program: no page cache in between. */
  fi->direct_io = 1;
  return 0;
}

static int fd_read(const char *path, char *buf, size_t n, off_t off, struct fuse_file_info *fi) {
  (void)fi;
  if (strcmp(path, "/ctl") == 0) {
    char text[32];
    int len = snprintf(text, sizeof text, "%" PRIu64 "\n", failed);
    if (off >= len) return 0;
    if (n > (size_t)(len - off)) n = (size_t)(len - off);
    memcpy(buf, text + off, n);
    return (int)n;
  }
  if (fail_reads && hits(off, n)) {
    ++failed;
    return -EIO;
  }
  ssize_t r = pread(backing, buf, n, off);
  return r < 0 ? -errno : (int)r;
}

static int fd_write(const char *path, const char *buf, size_t n, off_t off, struct fuse_file_info *fi) {
  (void)fi;
  if (strcmp(path, "/ctl") == 0) {
    char text[96];
    size_t k = n < sizeof text - 1 ? n : sizeof text - 1;
    memcpy(text, buf, k);
    text[k] = 0;
    char mode = 0;
    unsigned long long start = 0, length = 0;
    if (sscanf(text, " %c %llu %llu", &mode, &start, &length) == 3 && (mode == 'w' || mode == 'r')) {
      fail_writes = mode == 'w';
      fail_reads = mode == 'r';
      fail_start = start;
      fail_length = length;
    } else {
      fail_writes = fail_reads = 0;
      fail_length = 0;
    }
    return (int)n;
  }
  if (fail_writes && hits(off, n)) {
    ++failed;
    return -EIO;
  }
  ssize_t w = pwrite(backing, buf, n, off);
  return w < 0 ? -errno : (int)w;
}

static int fd_truncate(const char *path, off_t size, struct fuse_file_info *fi) {
  (void)path;
  (void)size;
  (void)fi;
  return 0;
}

static int fd_fsync(const char *path, int datasync, struct fuse_file_info *fi) {
  (void)path;
  (void)fi;
  return (datasync ? fdatasync(backing) : fsync(backing)) == 0 ? 0 : -errno;
}

static void *fd_init(struct fuse_conn_info *conn, struct fuse_config *cfg) {
  (void)cfg;
  conn->max_write = 64 * 1024;
  return NULL;
}

static const struct fuse_operations ops = {
    .init = fd_init,
    .getattr = fd_getattr,
    .truncate = fd_truncate,
    .open = fd_open,
    .read = fd_read,
    .write = fd_write,
    .fsync = fd_fsync,
    .readdir = fd_readdir,
};

int main(int argc, char **argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: faulty_disk BACKING MOUNTPOINT [FUSE options]\n");
    return 2;
  }
  backing = open(argv[1], O_RDWR | O_CLOEXEC);
  if (backing < 0) {
    perror(argv[1]);
    return 1;
  }
  struct stat st;
  if (fstat(backing, &st) != 0) return 1;
  backing_size = st.st_size;
  /* One thread: the failing range and the counter need no locks. */
  char *fargs[32];
  int fargc = 0;
  fargs[fargc++] = argv[0];
  fargs[fargc++] = "-s";
  for (int i = 2; i < argc && fargc < 31; ++i) fargs[fargc++] = argv[i];
  fargs[fargc] = NULL;
  return fuse_main(fargc, fargs, &ops, NULL);
}
