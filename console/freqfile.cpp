// The side file of QSO frequencies: "<key> <hz>" per line, read once into memory, appended per QSO.
#include "console/freqfile.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/files.h"
#include "platform/rig.h"

// One line of the side file.
struct FreqLine {
    char key[FreqKeyCapacity + 1];
    uint64_t hz;
};

// The side file in use and its lines in file order.
struct FreqFileState {
    char name[FileNameMax + 1];  // "" before FreqFileUse
    bool loaded;                 // the file was read since the name was set
    FreqLine* lines;             // heap array, grown by doubling
    int count, capacity;
};
static FreqFileState FreqFile;

// Keeps a line in memory; false when there is no memory for it.
static bool FreqFileKeep(const char* key, uint64_t hz) {
    if (FreqFile.count == FreqFile.capacity) {
        int capacity = FreqFile.capacity ? FreqFile.capacity * 2 : 256;
        FreqLine* grown = (FreqLine*)realloc(FreqFile.lines, (size_t)capacity * sizeof(FreqLine));
        if (!grown) return false;
        FreqFile.lines = grown;
        FreqFile.capacity = capacity;
    }
    FreqLine& line = FreqFile.lines[FreqFile.count++];
    snprintf(line.key, sizeof line.key, "%s", key);
    line.hz = hz;
    return true;
}

// The frequency of a side file's value: all digits, at most ten of them and no more than a radio
// reading may give; false for anything else.
static bool FreqValueOf(const char* text, uint64_t* hz) {
    size_t n = strlen(text);
    if (n == 0 || n > 10 || strspn(text, "0123456789") != n) return false;
    *hz = strtoull(text, nullptr, 10);
    return *hz <= RigHighestHz;
}

// Reads the side file; a line without a key and a value after its last space, or with a NUL byte
// anywhere, is skipped; a value that is no frequency keeps the key as "none" (an older line of the key
// must not stand in for it).
static void FreqFileLoad() {
    FreqFile.loaded = true;
    FreqFile.count = 0;
    TextFile f;
    if (!FreqFile.name[0] || !FileExists(FreqFile.name) || !FileOpenRead(&f, FreqFile.name)) return;
    char text[128];
    int n;
    while ((n = FileReadLine(&f, text, sizeof text - 1)) >= 0) {
        if (memchr(text, 0, (size_t)n)) continue;
        char* space = strrchr(text, ' ');
        uint64_t hz = 0;
        if (!space || space == text || !space[1]) continue;
        if (!FreqValueOf(space + 1, &hz)) hz = 0;
        *space = 0;
        if (strlen(text) > FreqKeyCapacity) continue;
        if (!FreqFileKeep(text, hz)) break;
    }
    FileClose(&f);
}

// Names the side file in use.
void FreqFileUse(const char* name) {
    if (strcmp(FreqFile.name, name) == 0) return;
    snprintf(FreqFile.name, sizeof FreqFile.name, "%s", name);
    FreqFile.loaded = false;
}

// The newest frequency of a key.
uint64_t FreqFileLookup(const char* key) {
    if (!FreqFile.loaded) FreqFileLoad();
    for (int i = FreqFile.count - 1; i >= 0; i--)
        if (strcmp(FreqFile.lines[i].key, key) == 0) return FreqFile.lines[i].hz;
    return 0;
}

// Appends and syncs a line, then keeps it in memory.
bool FreqFileAppend(const char* key, uint64_t hz) {
    if (!FreqFile.loaded) FreqFileLoad();
    char line[FreqKeyCapacity + 32];
    snprintf(line, sizeof line, "%s %llu", key, (unsigned long long)hz);
    TextFile f;
    if (!FreqFile.name[0]) return false;
    bool fresh = !FileExists(FreqFile.name);  // the first QSO with a radio makes the file
    if (!(fresh ? FileCreate(&f, FreqFile.name) : FileOpenAppend(&f, FreqFile.name))) return false;
    if (!FileWriteLine(&f, line) || !FileSync(&f) || !FileClose(&f)) {
        FileClose(&f);
        if (fresh) FileDelete(FreqFile.name);
        else FileUndoAppend(&f);  // no piece of the line stays to be misread
        return false;
    }
    FreqFileKeep(key, hz);
    return true;
}

// Joins trimmed texts with single spaces, cut to the key's capacity.
void FreqKeyJoin(const char* const* parts, int count, char out[FreqKeyCapacity + 1]) {
    int at = 0;
    out[0] = 0;
    for (int i = 0; i < count; i++) {
        const char* p = parts[i];
        while (*p == ' ') p++;
        int len = (int)strlen(p);
        while (len > 0 && p[len - 1] == ' ') len--;
        if (i > 0 && at < FreqKeyCapacity) out[at++] = ' ';
        for (int k = 0; k < len && at < FreqKeyCapacity; k++) out[at++] = p[k];
        out[at] = 0;
    }
}
