/* BareScan.c - the floor of a scan: every drawing of a folder read with the fewest system calls
 * that can answer (open, one read of the first 4096 bytes, close) in K threads or K processes,
 * straight against the kernel, with nothing of the library or the tools in the way.
 *
 * Usage: bare_scan threads|processes|uring K FOLDER [ROUNDS]
 *
 * Lists the regular files of FOLDER (not recursively, sorted by name, before the clock starts),
 * splits them into K runs of consecutive files, and reads them ROUNDS times (default 1). Prints
 * one line: files, workers, mode, seconds, files per second. Exits 1 when a file could not be
 * opened or read, so that a broken run never passes for a fast one.
 *
 * uring, where built with liburing, runs K threads that each hand the same calls to a ring of
 * their own, RingBatch files at a time: open into the ring's own table of files (no descriptor
 * of the process), read, close, linked so that each waits for the one before. */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#if BARE_SCAN_URING
#include <liburing.h>
#endif

enum { WindowSize = 4096 };

struct Listing {
    char** names;
    size_t count;
};

struct Slice {
    const struct Listing* listing;
    int folder;
    size_t first;
    size_t end;
    unsigned rounds;
    int failed;
};

static int CompareNames(const void* a, const void* b) {
    return strcmp(*(char* const*)a, *(char* const*)b);
}

static int ListFolder(const char* path, struct Listing* listing) {
    DIR* folder = opendir(path);
    if (!folder)
        return -1;
    size_t capacity = 1024;
    listing->names = malloc(capacity * sizeof *listing->names);
    listing->count = 0;
    struct dirent* entry;
    while (listing->names && (entry = readdir(folder)) != NULL) {
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN)
            continue;
        if (listing->count == capacity) {
            capacity *= 2;
            char** grown = realloc(listing->names, capacity * sizeof *listing->names);
            if (!grown) {
                closedir(folder);
                return -1;
            }
            listing->names = grown;
        }
        listing->names[listing->count] = strdup(entry->d_name);
        if (!listing->names[listing->count]) {
            closedir(folder);
            return -1;
        }
        ++listing->count;
    }
    closedir(folder);
    if (!listing->names)
        return -1;
    qsort(listing->names, listing->count, sizeof *listing->names, CompareNames);
    return 0;
}

/* The reads of one worker. Names are opened relative to the folder's descriptor, as a scan that
 * lists a folder would; the window is read once, whatever the file's size. */
static void* ReadSlice(void* argument) {
    struct Slice* slice = argument;
    char window[WindowSize];
    for (unsigned round = 0; round < slice->rounds; ++round) {
        for (size_t i = slice->first; i < slice->end; ++i) {
            int file = openat(slice->folder, slice->listing->names[i], O_RDONLY | O_CLOEXEC);
            if (file < 0) {
                slice->failed = 1;
                continue;
            }
            if (read(file, window, sizeof window) < 0)
                slice->failed = 1;
            close(file);
        }
    }
    return NULL;
}

#if BARE_SCAN_URING
enum { RingBatch = 64 };

static void* ReadSliceOnRing(void* argument) {
    struct Slice* slice = argument;
    struct io_uring ring;
    char* windows = malloc((size_t)RingBatch * WindowSize);
    if (!windows || io_uring_queue_init(3 * RingBatch, &ring, 0) != 0) {
        slice->failed = 1;
        free(windows);
        return NULL;
    }
    if (io_uring_register_files_sparse(&ring, RingBatch) != 0) {
        slice->failed = 1;
    } else {
        for (unsigned round = 0; round < slice->rounds; ++round) {
            for (size_t first = slice->first; first < slice->end; first += RingBatch) {
                const unsigned batch = (unsigned)(slice->end - first < RingBatch
                                                      ? slice->end - first : RingBatch);
                for (unsigned k = 0; k < batch; ++k) {
                    struct io_uring_sqe* open = io_uring_get_sqe(&ring);
                    io_uring_prep_openat_direct(open, slice->folder,
                                                slice->listing->names[first + k],
                                                O_RDONLY, 0, k);  /* no descriptor, so no O_CLOEXEC */
                    open->flags |= IOSQE_IO_LINK;
                    struct io_uring_sqe* read = io_uring_get_sqe(&ring);
                    io_uring_prep_read(read, (int)k, windows + (size_t)k * WindowSize,
                                       WindowSize, 0);
                    /* A short read, as of any file below the window, would break a plain link
                     * and cancel the close. */
                    read->flags |= IOSQE_FIXED_FILE | IOSQE_IO_HARDLINK;
                    io_uring_prep_close_direct(io_uring_get_sqe(&ring), k);
                }
                io_uring_submit_and_wait(&ring, 3 * batch);
                for (unsigned seen = 0; seen < 3 * batch; ++seen) {
                    struct io_uring_cqe* done;
                    if (io_uring_wait_cqe(&ring, &done) != 0) {
                        slice->failed = 1;
                        break;
                    }
                    if (done->res < 0)
                        slice->failed = 1;
                    io_uring_cqe_seen(&ring, done);
                }
            }
        }
    }
    io_uring_queue_exit(&ring);
    free(windows);
    return NULL;
}
#endif

static double Now(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
    const int processes = argc > 1 && strcmp(argv[1], "processes") == 0;
    void* (*const reader)(void*) =
#if BARE_SCAN_URING
        argc > 1 && strcmp(argv[1], "uring") == 0 ? ReadSliceOnRing :
#endif
        ReadSlice;
    if (argc < 4 || argc > 5 ||
        (!processes && reader == ReadSlice && strcmp(argv[1], "threads") != 0)) {
        fprintf(stderr, "usage: bare_scan threads|processes%s K FOLDER [ROUNDS]\n",
                BARE_SCAN_URING ? "|uring" : "");
        return 2;
    }
    const long workers = strtol(argv[2], NULL, 10);
    const long rounds = argc == 5 ? strtol(argv[4], NULL, 10) : 1;
    if (workers < 1 || workers > 4096 || rounds < 1) {
        fprintf(stderr, "bare_scan: K must be 1 to 4096 and ROUNDS at least 1\n");
        return 2;
    }

    struct Listing listing;
    const int folder = open(argv[3], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0 || ListFolder(argv[3], &listing) != 0) {
        fprintf(stderr, "bare_scan: cannot list '%s': %s\n", argv[3], strerror(errno));
        return 1;
    }

    struct Slice* slices = calloc((size_t)workers, sizeof *slices);
    pthread_t* threads = calloc((size_t)workers, sizeof *threads);
    pid_t* children = calloc((size_t)workers, sizeof *children);
    char* started = calloc((size_t)workers, 1);
    if (!slices || !threads || !children || !started) {
        fprintf(stderr, "bare_scan: out of memory\n");
        return 1;
    }
    for (long k = 0; k < workers; ++k) {
        slices[k].listing = &listing;
        slices[k].folder = folder;
        slices[k].first = listing.count * (size_t)k / (size_t)workers;
        slices[k].end = listing.count * (size_t)(k + 1) / (size_t)workers;
        slices[k].rounds = (unsigned)rounds;
    }

    int failed = 0;
    const double start = Now();
    for (long k = 0; k < workers; ++k) {
        if (processes) {
            children[k] = fork();
            if (children[k] == 0) {
                ReadSlice(&slices[k]);
                _exit(slices[k].failed);
            }
            if (children[k] < 0)
                failed = 1;
        } else if (pthread_create(&threads[k], NULL, reader, &slices[k]) == 0) {
            started[k] = 1;
        } else {
            failed = 1;
        }
    }
    for (long k = 0; k < workers; ++k) {
        if (processes) {
            int status = 0;
            if (children[k] > 0 &&
                (waitpid(children[k], &status, 0) < 0 || !WIFEXITED(status) ||
                 WEXITSTATUS(status) != 0))
                failed = 1;
        } else if (started[k]) {
            pthread_join(threads[k], NULL);
            failed |= slices[k].failed;
        }
    }
    const double seconds = Now() - start;

    const double files = (double)listing.count * (double)rounds;
    printf("%.0f files, %ld %s, %.6f s, %.0f files/s\n", files, workers, argv[1], seconds,
           seconds > 0 ? files / seconds : 0.0);
    if (failed)
        fprintf(stderr, "bare_scan: some files could not be read\n");
    return failed;
}
