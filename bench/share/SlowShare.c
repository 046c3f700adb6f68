/* SlowShare.c - a folder shown again through FUSE, read-only, that answers each open and each
 * read only after a set delay: a stand-in for a network share, where every request is a round
 * trip and a scan is as fast as the number of requests it keeps in flight.
 *
 * Usage: slow_share [--delay-us=N] SOURCE MOUNTPOINT [FUSE OPTIONS]
 *
 * N is the delay in microseconds (default 1000). The requests are answered on FUSE's own pool
 * of threads, so requests in flight wait side by side, as on a share; pass -o max_threads=M
 * for more than FUSE's default of ten at once. Unmount with fusermount3 -u MOUNTPOINT. */
#define FUSE_USE_VERSION 35
#define _GNU_SOURCE
#include <fuse.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

struct ShareOptions {
    unsigned delayMicroseconds;
    const char* source;
};

static struct ShareOptions share = {1000, NULL};
static int sourceFolder = -1;

/* The round trip of one request. */
static void Wait(void) {
    struct timespec delay = {(time_t)(share.delayMicroseconds / 1000000u),
                             (long)(share.delayMicroseconds % 1000000u) * 1000L};
    while (nanosleep(&delay, &delay) != 0 && errno == EINTR) {
    }
}

/* FUSE gives paths from the share's root ("/a/b"); the source folder's descriptor takes them
 * without the leading slash, and the root itself as ".". */
static const char* Relative(const char* path) {
    while (*path == '/')
        ++path;
    return *path ? path : ".";
}

static void* Init(struct fuse_conn_info* connection, struct fuse_config* config) {
    (void)connection;
    /* Every open reads the file anew from the source, as a share that does not lease files. */
    config->kernel_cache = 0;
    return NULL;
}

static int GetAttributes(const char* path, struct stat* status, struct fuse_file_info* file) {
    if (file)
        return fstat((int)file->fh, status) == 0 ? 0 : -errno;
    return fstatat(sourceFolder, Relative(path), status, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : -errno;
}

static int ReadLink(const char* path, char* target, size_t size) {
    if (size == 0)
        return -EINVAL;
    const ssize_t length = readlinkat(sourceFolder, Relative(path), target, size - 1);
    if (length < 0)
        return -errno;
    target[length] = '\0';
    return 0;
}

static int ReadFolder(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset,
                      struct fuse_file_info* file, enum fuse_readdir_flags flags) {
    (void)offset;
    (void)file;
    (void)flags;
    const int descriptor = openat(sourceFolder, Relative(path), O_RDONLY | O_DIRECTORY);
    if (descriptor < 0)
        return -errno;
    DIR* folder = fdopendir(descriptor);
    if (!folder) {
        const int error = errno;
        close(descriptor);
        return -error;
    }
    struct dirent* entry;
    while ((entry = readdir(folder)) != NULL) {
        struct stat status;
        memset(&status, 0, sizeof status);
        status.st_ino = entry->d_ino;
        status.st_mode = (mode_t)DTTOIF(entry->d_type);
        if (fill(buffer, entry->d_name, &status, 0, 0) != 0)
            break;
    }
    closedir(folder);
    return 0;
}

static int Open(const char* path, struct fuse_file_info* file) {
    if ((file->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    Wait();
    const int descriptor = openat(sourceFolder, Relative(path), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return -errno;
    file->fh = (uint64_t)descriptor;
    return 0;
}

static int Read(const char* path, char* buffer, size_t size, off_t offset,
                struct fuse_file_info* file) {
    (void)path;
    Wait();
    const ssize_t count = pread((int)file->fh, buffer, size, offset);
    return count >= 0 ? (int)count : -errno;
}

static int Release(const char* path, struct fuse_file_info* file) {
    (void)path;
    close((int)file->fh);
    return 0;
}

static const struct fuse_operations Operations = {
    .init = Init,
    .getattr = GetAttributes,
    .readlink = ReadLink,
    .readdir = ReadFolder,
    .open = Open,
    .read = Read,
    .release = Release,
};

static const struct fuse_opt OptionSpecs[] = {
    {"--delay-us=%u", offsetof(struct ShareOptions, delayMicroseconds), 0},
    FUSE_OPT_END,
};

/* The first argument that is no option is the source folder; the rest goes to FUSE. */
static int TakeSource(void* data, const char* argument, int key, struct fuse_args* args) {
    (void)data;
    (void)args;
    if (key == FUSE_OPT_KEY_NONOPT && share.source == NULL) {
        share.source = argument;
        return 0;
    }
    return 1;
}

int main(int argc, char** argv) {
    struct fuse_args args = FUSE_ARGS_INIT(argc, argv);
    if (fuse_opt_parse(&args, &share, OptionSpecs, TakeSource) != 0 || share.source == NULL) {
        fprintf(stderr, "usage: slow_share [--delay-us=N] SOURCE MOUNTPOINT [FUSE OPTIONS]\n");
        return 2;
    }
    sourceFolder = open(share.source, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (sourceFolder < 0) {
        fprintf(stderr, "slow_share: cannot open '%s': %s\n", share.source, strerror(errno));
        return 1;
    }
    const int status = fuse_main(args.argc, args.argv, &Operations, NULL);
    fuse_opt_free_args(&args);
    close(sourceFolder);
    return status;
}
