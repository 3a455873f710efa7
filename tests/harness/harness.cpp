// The whole-program harness: a fork per run, the headless backend in the child,
// the results written to a file the parent reads back.
#include "tests/harness/harness.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

#include "platform/keys.h"
#include "platform/screen.h"

/* ---------------------------------------------------------------- scripts */

// Each byte of text as a key.
HarnessScript& HarnessScript::Keys(const char* text) {
    for (const char* p = text; *p; p++) events.push_back({EventKey, (uint8_t)*p});
    return *this;
}

// One plain key code.
HarnessScript& HarnessScript::Key(int code) {
    events.push_back({EventKey, code});
    return *this;
}

// An extended key.
HarnessScript& HarnessScript::Ext(int scan) {
    events.push_back({EventKey, 0});
    events.push_back({EventKey, scan});
    return *this;
}

// No key for ms of virtual time.
HarnessScript& HarnessScript::Idle(int ms) {
    events.push_back({EventIdle, ms});
    return *this;
}

// Keep the screen here.
HarnessScript& HarnessScript::Snap() {
    events.push_back({EventSnapshot, 0});
    return *this;
}

// Keys dropped unseen at this point.
HarnessScript& HarnessScript::Blind() {
    events.push_back({EventBlind, 0});
    return *this;
}

// All rows with trailing spaces cut.
std::string HarnessScreen::Dump() const {
    std::string out;
    for (int r = 0; r < 25; r++) {
        std::string row = rows[r];
        while (!row.empty() && row.back() == ' ') row.pop_back();
        out += row + "\n";
    }
    return out;
}

/* ------------------------------------------------------- temp directories */

// Directories made by this test binary, removed at exit.
static std::vector<std::string> HarnessDirs;

// Removes a directory tree (the run's directory holds only plain files and folders).
static void HarnessRemoveTree(const std::string& path) {
    DIR* d = opendir(path.c_str());
    if (d) {
        while (struct dirent* e = readdir(d)) {
            if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
            std::string sub = path + "/" + e->d_name;
            struct stat st;
            if (lstat(sub.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                chmod(sub.c_str(), 0700);
                HarnessRemoveTree(sub);
            } else {
                unlink(sub.c_str());
            }
        }
        closedir(d);
    }
    rmdir(path.c_str());
}

// Removes every directory made by this binary.
static void HarnessCleanup() {
    for (auto& d : HarnessDirs) HarnessRemoveTree(d);
}

// A fresh empty temporary directory.
std::string HarnessTempDir() {
    const char* base = getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/klh.XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) abort();
    if (HarnessDirs.empty()) atexit(HarnessCleanup);
    HarnessDirs.push_back(buf.data());
    return buf.data();
}

// Writes a file.
void HarnessWriteFile(const std::string& path, const std::string& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) abort();
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// The lines of a file's text, split at CR LF.
std::vector<std::string> HarnessLines(const std::string& text) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return out;
}

// Reads a whole file; "" when missing.
std::string HarnessReadFile(const std::string& path) {
    std::string out;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return out;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    fclose(f);
    return out;
}

// The bytes of a file of the run.
std::string HarnessResult::File(const std::string& name) const { return HarnessReadFile(dir + "/" + name); }

// Holds a lock file's flock as another program would.
int HarnessHoldLock(const std::string& dir, const std::string& lockName, const std::string& text) {
    HarnessWriteFile(dir + "/" + lockName, text);
    int fd = open((dir + "/" + lockName).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) abort();
    return fd;
}

// The sorted names of a directory.
std::vector<std::string> HarnessDirNames(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    while (struct dirent* e = d ? readdir(d) : nullptr)
        if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) names.push_back(e->d_name);
    if (d) closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// True when the run left the file.
bool HarnessResult::Exists(const std::string& name) const {
    struct stat st;
    return stat((dir + "/" + name).c_str(), &st) == 0;
}

// Every control byte in the files of the run that is not part of a CR LF line end, as "name@offset=0xNN"
// (the first of each file), with the number of files looked at.
std::string HarnessResult::ControlBytes(int* filesSeen) const {
    std::string found;
    int seen = 0;
    DIR* d = opendir(dir.c_str());
    if (!d) return "no directory";
    while (struct dirent* e = readdir(d)) {
        std::string name = e->d_name;
        struct stat st;
        if (stat((dir + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        std::string bytes = HarnessReadFile(dir + "/" + name);
        seen++;
        for (size_t i = 0; i < bytes.size(); i++) {
            unsigned char c = (unsigned char)bytes[i];
            bool lineEnd = (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ||
                           (c == '\n' && i > 0 && bytes[i - 1] == '\r');
            if (c >= ' ' || lineEnd) continue;
            char text[32];
            snprintf(text, sizeof text, "@%zu=0x%02X ", i, c);
            found += name + text;
            break;
        }
    }
    closedir(d);
    if (filesSeen) *filesSeen = seen;
    return found;
}

/* ------------------------------------------------------------ child side */

// Where the child writes its results (a descriptor opened before the fork).
static int HarnessOut = -1;

// Writes raw bytes to the result file.
static void HarnessPut(const void* data, size_t len) {
    const char* p = (const char*)data;
    while (len > 0) {
        ssize_t n = write(HarnessOut, p, len);
        if (n <= 0) _exit(121);
        p += n;
        len -= (size_t)n;
    }
}

// Writes one screen: 25x80 characters, 25x80 attributes, the cursor.
static void HarnessPutScreen() {
    uint8_t block[2 * 25 * 80 + 2];
    for (int r = 0; r < 25; r++)
        for (int c = 0; c < 80; c++) {
            block[r * 80 + c] = Screen.cells[r][c].ch;
            block[2000 + r * 80 + c] = Screen.cells[r][c].attr;
        }
    block[4000] = (uint8_t)(Screen.left + Screen.x - 1);
    block[4001] = (uint8_t)(Screen.top + Screen.y - 1);
    HarnessPut(block, sizeof block);
}

// A snapshot record: tag 'S' and the screen.
static void HarnessChildSnapshot() {
    HarnessPut("S", 1);
    HarnessPutScreen();
}

// The end record: tag 'E', how, code, time, the recordings and the last screen; then the child ends.
static void HarnessChildEnd(HeadlessEnd how, int code) {
    HarnessPut("E", 1);
    int32_t head[4] = {(int32_t)how, code, Headless.portKind, Headless.portIndex};
    HarnessPut(head, sizeof head);
    uint64_t tail[2] = {Headless.nowUs, Headless.script.size() - Headless.next};
    HarnessPut(tail, sizeof tail);
    int64_t ops[3] = {FileFail.count, FileFail.failedKind, Headless.shutDown};
    HarnessPut(ops, sizeof ops);
    for (auto* marks : {&Headless.port, &Headless.speaker, &Headless.voice, &Headless.radioPtt}) {
        uint64_t n = marks->size();
        HarnessPut(&n, sizeof n);
        if (n) HarnessPut(marks->data(), n * sizeof(HeadlessMark));
    }
    HarnessPutScreen();
    fflush(stderr);
    _exit(0);
}

// The child: into the directory, the headless backend, the body, the end.
static void HarnessChild(const HarnessScript& script, const std::function<void()>& body,
                         const HarnessOptions& o, const std::string& dir, int errFd) {
    dup2(errFd, 2);
    close(errFd);
    if (chdir(dir.c_str()) != 0) _exit(122);
    Headless.script = script.events;
    Headless.start = o.start;
    Headless.memAvailable = o.memAvailable;
    Headless.portWorks = o.portWorks;
    Headless.onSnapshot = HarnessChildSnapshot;
    Headless.onEnd = HarnessChildEnd;
    HeadlessInstall();
    ScreenInit();
    KeyQueueClear();
    FileFaults = o.faults;
    FileFail = o.fail;
    body();
    HarnessChildEnd(EndReturned, 0);
}

/* ----------------------------------------------------------- parent side */

// Reads one screen from the result bytes at pos.
static bool HarnessGetScreen(const std::string& in, size_t& pos, HarnessScreen* s) {
    if (pos + 4002 > in.size()) return false;
    for (int r = 0; r < 25; r++) {
        s->rows[r] = in.substr(pos + r * 80, 80);
        memcpy(s->attr[r], in.data() + pos + 2000 + r * 80, 80);
    }
    s->cursorCol = (uint8_t)in[pos + 4000];
    s->cursorRow = (uint8_t)in[pos + 4001];
    pos += 4002;
    return true;
}

// Reads n bytes from the result bytes at pos.
static bool HarnessGet(const std::string& in, size_t& pos, void* out, size_t n) {
    if (pos + n > in.size()) return false;
    memcpy(out, in.data() + pos, n);
    pos += n;
    return true;
}

// Parses the child's result file.
static void HarnessParse(const std::string& in, HarnessResult* r) {
    size_t pos = 0;
    while (pos < in.size()) {
        char tag = in[pos++];
        if (tag == 'S') {
            HarnessScreen s;
            if (!HarnessGetScreen(in, pos, &s)) return;
            r->snaps.push_back(s);
            continue;
        }
        if (tag != 'E') return;
        int32_t head[4];
        uint64_t tail[2];
        int64_t ops[3];
        if (!HarnessGet(in, pos, head, sizeof head) || !HarnessGet(in, pos, tail, sizeof tail) ||
            !HarnessGet(in, pos, ops, sizeof ops))
            return;
        r->fileOps = (long)ops[0];
        r->failedKind = (int)ops[1];
        r->restored = ops[2] != 0;
        r->end = (HeadlessEnd)head[0];
        r->exitCode = head[1];
        r->portKind = head[2];
        r->portIndex = head[3];
        r->endUs = tail[0];
        r->keysLeft = tail[1];
        for (auto* marks : {&r->port, &r->speaker, &r->voice, &r->radioPtt}) {
            uint64_t n;
            if (!HarnessGet(in, pos, &n, sizeof n)) return;
            marks->resize(n);
            if (n && !HarnessGet(in, pos, marks->data(), n * sizeof(HeadlessMark))) return;
        }
        HarnessGetScreen(in, pos, &r->screen);
        return;
    }
}

// Runs body in a child process against the script.
HarnessResult HarnessRun(const HarnessScript& script, const std::function<void()>& body,
                         const HarnessOptions& o) {
    HarnessResult r;
    r.dir = o.dir.empty() ? HarnessTempDir() : o.dir;
    for (auto& f : o.files) HarnessWriteFile(r.dir + "/" + f.first, f.second);
    std::string outPath = r.dir + ".result", errPath = r.dir + ".stderr";
    HarnessOut = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int errFd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (HarnessOut < 0 || errFd < 0) abort();
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) HarnessChild(script, body, o, r.dir, errFd);
    close(HarnessOut);
    close(errFd);
    HarnessOut = -1;

    int status = 0;
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        pid_t w = waitpid(pid, &status, WNOHANG);
        if (w == pid) break;
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        long elapsed = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (elapsed > o.timeoutMs) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            r.end = EndTimeout;
            break;
        }
        struct timespec pause = {0, 1000000};
        nanosleep(&pause, nullptr);
    }
    HarnessParse(HarnessReadFile(outPath), &r);
    if (r.end != EndTimeout && WIFSIGNALED(status)) {
        r.end = EndCrashed;
        r.signal = WTERMSIG(status);
    }
    r.err = HarnessReadFile(errPath);
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    return r;
}
