/* The floor a file system sets for writing many small files: the files of
 * SOURCE_DIR, read into memory first, written into TARGET_DIR under the same
 * names as barimg's -O writes a file (a temporary file, then a rename), by
 * THREADS threads taking the files in turn. Prints the files a second.
 *   file_floor SOURCE_DIR TARGET_DIR THREADS
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

struct file {
    char name[256];
    char* bytes;
    size_t size;
};

static struct file* files;
static size_t file_count;
static const char* target;
static atomic_size_t next_file;

static void* write_files(void* unused) {
    (void)unused;
    char temporary[512], path[512];
    for (;;) {
        const size_t i = atomic_fetch_add(&next_file, 1);
        if (i >= file_count) return NULL;
        snprintf(temporary, sizeof temporary, "%s/.floor-%zu", target, i);
        snprintf(path, sizeof path, "%s/%s", target, files[i].name);
        const int fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 || write(fd, files[i].bytes, files[i].size) != (ssize_t)files[i].size || close(fd) != 0 ||
            rename(temporary, path) != 0) {
            perror(path);
            exit(1);
        }
    }
}

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: file_floor SOURCE_DIR TARGET_DIR THREADS\n");
        return 2;
    }
    target = argv[2];
    const int threads = atoi(argv[3]);
    DIR* dir = opendir(argv[1]);
    if (!dir || threads < 1) return 2;
    size_t capacity = 1024;
    files = malloc(capacity * sizeof *files);
    for (struct dirent* e; (e = readdir(dir));) {
        if (e->d_name[0] == '.') continue;
        if (file_count == capacity) files = realloc(files, (capacity *= 2) * sizeof *files);
        struct file* f = &files[file_count++];
        snprintf(f->name, sizeof f->name, "%s", e->d_name);
        char path[512];
        snprintf(path, sizeof path, "%s/%s", argv[1], e->d_name);
        FILE* in = fopen(path, "rb");
        if (!in) return 1;
        fseek(in, 0, SEEK_END);
        f->size = (size_t)ftell(in);
        rewind(in);
        f->bytes = malloc(f->size + 1);
        if (fread(f->bytes, 1, f->size, in) != f->size) return 1;
        fclose(in);
    }
    closedir(dir);

    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    pthread_t* workers = malloc((size_t)threads * sizeof *workers);
    for (int i = 0; i < threads; ++i) pthread_create(&workers[i], NULL, write_files, NULL);
    for (int i = 0; i < threads; ++i) pthread_join(workers[i], NULL);
    clock_gettime(CLOCK_MONOTONIC, &end);
    const double seconds = (double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) / 1e9;
    printf("%.0f\n", (double)file_count / seconds);
    return 0;
}
