// The fuzz targets' folder and input files, shared by the targets of both programs.
#pragma once
#include <dirent.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

// The directory the inputs are written in, removed at the end of the run.
static char FuzzDir[64];

// Removes the fuzz directory and what the readers left in it.
static void RemoveFuzzDir() {
    DIR* d = opendir(FuzzDir);
    if (!d) return;
    while (struct dirent* e = readdir(d))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) unlinkat(dirfd(d), e->d_name, 0);
    closedir(d);
    rmdir(FuzzDir);
}

// Makes a fresh folder named after prefix and works in it until the fuzzer ends. The files live in
// memory (tmpfs) where there is one: the recovery renames, writes and syncs on every run, and a disk
// would make each run cost milliseconds instead of microseconds.
static void EnterFuzzDir(const char* prefix) {
    char shm[64], tmp[64];
    snprintf(shm, sizeof shm, "/dev/shm/%s.XXXXXX", prefix);
    snprintf(tmp, sizeof tmp, "/tmp/%s.XXXXXX", prefix);
    const char* dir = mkdtemp(shm);
    if (!dir) dir = mkdtemp(tmp);
    if (!dir || chdir(dir) != 0) abort();
    snprintf(FuzzDir, sizeof FuzzDir, "%s", dir);
    atexit(RemoveFuzzDir);
}

// Writes the input as a file of the fuzz directory.
static void WriteInput(const char* name, const uint8_t* data, size_t size) {
    FILE* f = fopen(name, "wb");
    if (!f) abort();
    fwrite(data, 1, size, f);
    fclose(f);
}
