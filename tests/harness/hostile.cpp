// Hostile forms of the files the programs read.
#include "tests/harness/hostile.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "tests/harness/harness.h"

// Names of the forms, in their order.
static const char* const HostileNames[HostileFormCount] = {
    "empty",          "binary junk",  "a 10 MB line",    "NUL bytes",      "CR-only ends",  "LF-only ends",
    "no final end",   "bad numbers",  "100,000 lines",   "link to a file", "dangling link", "link loop",
    "link to /dev/zero", "a folder",  "a FIFO",          "unreadable",
};

// The form's name.
const char* HostileFormName(HostileForm form) { return HostileNames[form]; }

// Every CR LF of text replaced by end.
static std::string WithEnds(const std::string& text, const char* end) {
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += end;
            i++;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The bytes of a content form.
static std::string HostileBytes(const HostileFile& file, HostileForm form) {
    switch (form) {
        case HostileEmpty: return "";
        case HostileJunk: {
            std::string out(64 * 1024, 0);
            uint32_t x = 2463534242u;
            for (auto& c : out) {
                x ^= x << 13, x ^= x >> 17, x ^= x << 5;
                c = (char)(x & 0xFF);
            }
            return out;
        }
        case HostileLongLine: return std::string(10 << 20, '7');
        case HostileNuls: {
            std::string out = file.good;
            for (size_t i = 3; i < out.size(); i += 7)
                if (out[i] != '\r' && out[i] != '\n') out[i] = 0;
            return out + std::string(4096, 0);
        }
        case HostileCrOnly: return WithEnds(file.good, "\r");
        case HostileLfOnly: return WithEnds(file.good, "\n");
        case HostileNoFinalEnd: {
            std::string out = file.good;
            while (!out.empty() && (out.back() == '\r' || out.back() == '\n')) out.pop_back();
            return out;
        }
        case HostileNumbers: return file.numbers;
        case HostileManyLines: {
            std::string out;
            char line[32];
            for (int i = 0; i < 100000; i++) {
                snprintf(line, sizeof line, "QQ%dA%c%c %d\r\n", i % 10, 'A' + i % 26, 'A' + i / 26 % 26, i);
                out += line;
            }
            return out;
        }
        default: return file.good;
    }
}

// Puts the file in the form into dir.
void HostilePlace(const std::string& dir, const HostileFile& file, HostileForm form) {
    std::string path = dir + "/" + file.name;
    bool ok = true;
    switch (form) {
        case HostileLinkToFile:
            HarnessWriteFile(path + ".target", file.good);
            ok = symlink((std::string(file.name) + ".target").c_str(), path.c_str()) == 0;
            break;
        case HostileLinkDangling: ok = symlink((std::string(file.name) + ".absent").c_str(), path.c_str()) == 0; break;
        case HostileLinkLoop: ok = symlink(file.name, path.c_str()) == 0; break;
        case HostileLinkToZero: ok = symlink("/dev/zero", path.c_str()) == 0; break;
        case HostileDirectory: ok = mkdir(path.c_str(), 0755) == 0; break;
        case HostileFifo: ok = mkfifo(path.c_str(), 0644) == 0; break;
        case HostileUnreadable:
            HarnessWriteFile(path, file.good);
            ok = chmod(path.c_str(), 0) == 0;
            break;
        default: HarnessWriteFile(path, HostileBytes(file, form)); break;
    }
    if (!ok) abort();
}

// True for the forms read as contents.
bool HostileIsContent(HostileForm form) { return form <= HostileManyLines || form == HostileLinkToFile; }

// The error code of a refused form, 0 for the others.
static int HostileCode(HostileForm form) {
    switch (form) {
        case HostileLinkLoop: return ELOOP;
        case HostileLinkToZero:
        case HostileFifo: return FileNotRegular;
        case HostileDirectory: return EISDIR;
        case HostileUnreadable: return EACCES;
        default: return 0;
    }
}

// The reason a form is refused.
std::string HostileReason(HostileForm form) {
    int code = HostileCode(form);
    return code ? FileErrorText(code) : "";
}

// The report of a refused form.
std::string HostileStopLine(HostileForm form, const char* name) {
    int code = HostileCode(form);
    if (!code) return "";
    return "Runtime error " + std::to_string(code) + " " + name + ": " + FileErrorText(code);
}

// Drops root's rights to an ordinary user's.
void HostileDropRights() {
    if (geteuid() != 0) return;
    chmod(".", 0777);
    if (setegid(65534) != 0 || seteuid(65534) != 0) abort();
}

// The peak resident memory of this process in kB (VmHWM).
long HostilePeakKb() {
    FILE* f = fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    long kb = 0;
    while (fgets(line, sizeof line, f))
        if (strncmp(line, "VmHWM:", 6) == 0) kb = atol(line + 6);
    fclose(f);
    return kb;
}

// The bytes of a regular file, "" for anything else.
std::string HostileRegularBytes(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "";
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return "";
    std::string out;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    fclose(f);
    return out;
}

// Sets or clears the immutable mark of a file.
bool HostileSetImmutable(const std::string& path, bool on) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return ok;
}
