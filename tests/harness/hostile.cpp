// Hostile forms of the files the programs read.
#include "tests/harness/hostile.h"
#include "tests/harness/harness.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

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
        // Only a full CR LF pair is replaced and both its bytes are skipped; a lone CR or LF is
        // copied as it is.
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
            // An xorshift generator with a fixed start gives the same junk on every run, so a
            // failure can be repeated. The start must not be 0, as the shifts and xors would then
            // yield 0 for ever.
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
            // Offsets 3, 10, 17 and so on become NUL, but CR and LF bytes are spared, so the text
            // still splits into the same lines.
            for (size_t i = 3; i < out.size(); i += 7)
                if (out[i] != '\r' && out[i] != '\n') out[i] = 0;
            return out + std::string(4096, 0);
        }
        case HostileCrOnly: return WithEnds(file.good, "\r");
        case HostileLfOnly: return WithEnds(file.good, "\n");
        case HostileNoFinalEnd: {
            // The loop takes off every trailing CR and LF, so blank lines at the end go as well:
            // "A\r\n\r\n" becomes "A".
            std::string out = file.good;
            while (!out.empty() && (out.back() == '\r' || out.back() == '\n')) out.pop_back();
            return out;
        }
        case HostileNumbers: return file.numbers;
        case HostileManyLines: {
            std::string out;
            char line[32];
            for (int i = 0; i < 100000; i++) {
                // For i = 27 the line is "QQ7ABB 27". The letters and digit repeat in time, but
                // the number at the end keeps each line different. The longest line is 14 bytes
                // with its CR LF, well within the buffer.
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
    // The name must still be free in dir: symlink, mkdir and mkfifo fail on an existing entry,
    // which ends in the abort below.
    switch (form) {
        case HostileLinkToFile:
            HarnessWriteFile(path + ".target", file.good);
            // The link text is relative, so it is resolved from the link's own directory, whatever
            // directory the process is in.
            ok = symlink((std::string(file.name) + ".target").c_str(), path.c_str()) == 0;
            break;
        case HostileLinkDangling: ok = symlink((std::string(file.name) + ".absent").c_str(), path.c_str()) == 0; break;
        // The link names itself, so following it fails with ELOOP, the code HostileCode gives for
        // this form.
        case HostileLinkLoop: ok = symlink(file.name, path.c_str()) == 0; break;
        case HostileLinkToZero: ok = symlink("/dev/zero", path.c_str()) == 0; break;
        case HostileDirectory: ok = mkdir(path.c_str(), 0755) == 0; break;
        case HostileFifo: ok = mkfifo(path.c_str(), 0644) == 0; break;
        case HostileUnreadable:
            HarnessWriteFile(path, file.good);
            // The mode is cleared only after the contents are written. Root normally passes mode
            // checks, so this form refuses a reader only once it runs with an ordinary user's
            // rights.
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
    // A dangling link gets 0 like the content forms: it counts as a file that is not there, not as
    // a refusal, although HostileIsContent is false for it.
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
    // The text has no line end; HostileRunCase adds the "\n" when it compares this with the whole
    // of standard error.
    return "Runtime error " + std::to_string(code) + " " + name + ": " + FileErrorText(code);
}

// Drops root's rights to an ordinary user's.
void HostileDropRights() {
    if (geteuid() != 0) return;
    // The order matters. The directory is opened to everybody while the process still has root's
    // rights, so the ordinary user can create files there. The group is changed before the user,
    // because without root's user id the group change would be refused.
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
    // lstat looks at the entry itself, so a link gives "" even when it leads to a regular file.
    // The check must come before the read: opening a FIFO could block, and reading through a link
    // to /dev/zero would never end.
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "";
    return HarnessReadFile(path);
}

// Sets or clears the immutable mark of a file.
bool HostileSetImmutable(const std::string& path, bool on) {
    // O_NONBLOCK keeps the open from waiting should the path be a FIFO.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    // The flags just read are changed in one bit and written back, so the file's other marks stay.
    // If reading them failed, the && below skips the write.
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return ok;
}

/* ------------------------------------------------------------ the tables */

// All screens of a run as one text.
static std::string HostileScreens(const HarnessResult& r) {
    std::string all;
    for (auto& s : r.snaps) all += s.Dump();
    return all + r.screen.Dump();
}

// The peak growth a run printed, in kB.
static long HostilePeakGrowth(const std::string& err) {
    size_t at = err.find("peak growth ");
    // 12 is the length of the searched text, so "peak growth 340" gives 340. Without that text the
    // result is -1, which fails the check for at least 0 in HostileRunCase.
    return at == std::string::npos ? -1 : atol(err.c_str() + at + 12);
}

// The old log after a run that stopped on it: the same kind of thing in its place, a mode 000 kept.
static void HostileExpectLogUntouched(const std::string& dir, const char* log, HostileForm form,
                                      const std::string& good, const std::string& what) {
    struct stat st;
    // lstat is needed here because stat would follow the link forms and report on the target, or
    // fail on a loop.
    ASSERT_EQ(lstat((dir + "/" + log).c_str(), &st), 0) << what << ": the log is gone";
    mode_t kind = form == HostileDirectory    ? S_IFDIR
                  : form == HostileFifo       ? S_IFIFO
                  : form == HostileUnreadable ? S_IFREG
                                              : S_IFLNK;
    EXPECT_EQ(st.st_mode & S_IFMT, kind) << what;
    if (form == HostileUnreadable) {
        EXPECT_EQ(st.st_mode & 07777, 0u) << what << ": the mode was changed";
        EXPECT_EQ(HostileRegularBytes(dir + "/" + log), good) << what;
    }
}

// One file in one form: the run and its checks.
static void HostileRunCase(const std::vector<HostileFile>& files, const HostileFile& file, HostileForm form,
                           const char* log, void (*body)(), bool hasNotice) {
    std::string name = file.name, what = name + ", " + HostileFormName(form);
    // The last four characters of the log's name are exchanged, as in "QQ1ABC.all" to
    // "QQ1ABC.bak", so the name needs an extension of three letters and its dot.
    std::string backup = std::string(log, strlen(log) - 4) + ".bak";
    // The files must include one named as the log, since goodLog is dereferenced in the checks
    // below.
    const std::string* goodLog = nullptr;
    for (const HostileFile& other : files)
        if (!strcmp(other.name, log)) goodLog = &other.good;
    bool isLog = name == log;
    std::string dir = HarnessTempDir();
    for (const HostileFile& other : files)
        if (&other != &file) HarnessWriteFile(dir + "/" + other.name, other.good);
    HostilePlace(dir, file, form);
    // Taken now because the run may rewrite the log; the backup is compared with these bytes
    // later.
    std::string placed = HostileRegularBytes(dir + "/" + name);  // the bytes before the run
    HarnessOptions o;
    o.dir = dir;
    o.timeoutMs = 60000;  // a start-up held by a FIFO ends here
    HarnessScript s;
    // A snapshot comes before each key, so a notice that a key press clears away is still found in
    // HostileScreens.
    for (int k = 0; k < 4; k++) s.Snap().Key(' ');
    HarnessResult r = HarnessRun(s, body, o);
    std::string stop = HostileStopLine(form, file.name);
    // A refused form is expected to end the program, with two exceptions: files that have a notice
    // on the screen, and a folder in place of a file other than the log. A folder in place of the
    // log does stop it.
    bool stops = !stop.empty() && !hasNotice && !(form == HostileDirectory && !isLog);
    if (stops) {
        // A failed ASSERT leaves only this function, so HostileRunTable still goes on to the next
        // form.
        ASSERT_EQ(r.end, EndExited) << what << "\n" << r.err;
        EXPECT_EQ(r.exitCode, 2) << what;
        EXPECT_EQ(r.err, stop + "\n") << what;
    } else {
        ASSERT_EQ(r.end, EndReturned) << what << "\n" << r.err << HostileScreens(r);
        EXPECT_EQ(r.err.find("Runtime error"), std::string::npos) << what << r.err;
        EXPECT_GE(HostilePeakGrowth(r.err), 0) << what;
        // The limit is 6,144 kB. The long line alone is 10,240 kB, so a body that held it whole
        // would exceed the limit, while the 100,000 short lines come to less than 1,400 kB.
        EXPECT_LT(HostilePeakGrowth(r.err), 6 * 1024) << what << ": the file was read into memory";
    }
    if (hasNotice && !stop.empty()) {
        EXPECT_NE(HostileScreens(r).find("FILE \"" + name + "\" CANNOT BE READ"), std::string::npos) << what;
        EXPECT_NE(HostileScreens(r).find("(" + HostileReason(form) + ")"), std::string::npos) << what;
    }
    if (isLog && form == HostileLinkToFile) {
        EXPECT_EQ(r.File(name + ".target"), file.good) << what;
    } else if (stops) {
        // A start that was refused must not have made a backup, and the log must be as it was.
        EXPECT_FALSE(r.Exists(backup)) << what;
        if (isLog) HostileExpectLogUntouched(dir, log, form, *goodLog, what);
        else EXPECT_EQ(r.File(log), *goodLog) << what << ": the start stopped before the log";
    } else if (!(isLog && form == HostileLinkDangling)) {
        EXPECT_EQ(r.File(backup), isLog ? placed : *goodLog) << what;
    }
}

// Every file in every form.
int HostileRunTable(const std::vector<HostileFile>& files, const char* log, void (*body)(),
                    const std::vector<std::string>& noticeFiles) {
    int runs = 0;
    for (const HostileFile& file : files) {
        bool hasNotice = false;
        for (auto& n : noticeFiles) hasNotice = hasNotice || n == file.name;
        for (int f = 0; f < HostileFormCount; f++, runs++) HostileRunCase(files, file, (HostileForm)f, log, body, hasNotice);
    }
    // The count is the number of files times HostileFormCount; cases whose checks failed are
    // included.
    return runs;
}

// A folder and an immutable file in place of the backup.
void HostileExpectBackupRefusal(const std::string& goodLog, void (*body)()) {
    const struct {
        const char* name;
        bool immutable;
        const char* line;
    } cases[] = {
        {"a folder", false, "Runtime error 21 QQ1ABC.bak: Is a directory"},
        {"an immutable file", true, "Runtime error 1 QQ1ABC.bak: Operation not permitted"},
    };
    for (auto& c : cases) {
        std::string dir = HarnessTempDir();
        HarnessWriteFile(dir + "/QQ1ABC.all", goodLog);
        std::string bak = dir + "/QQ1ABC.bak";
        if (c.immutable) {
            HarnessWriteFile(bak, "an older log\r\n");
            // Setting the mark needs special rights and a file system that supports it, so where
            // it fails the case is reported as not run instead of failing the test.
            if (!HostileSetImmutable(bak, true)) {
                printf("%s: the immutable mark cannot be set here, case not run\n", c.name);
                continue;
            }
        } else {
            ASSERT_EQ(mkdir(bak.c_str(), 0755), 0);
        }
        HarnessOptions o;
        o.dir = dir;
        HarnessResult r = HarnessRun(HarnessScript().Key(' '), body, o);
        // The mark is cleared before the first ASSERT, which may return from here: an immutable
        // file cannot be unlinked, so the clean-up at exit would leave it and its directory
        // behind.
        if (c.immutable) HostileSetImmutable(bak, false);
        ASSERT_EQ(r.end, EndExited) << c.name << r.err;
        EXPECT_EQ(r.exitCode, 2) << c.name;
        EXPECT_EQ(r.err, std::string(c.line) + "\n") << c.name;
        // The log must be unchanged, so the refusal has to come before the program writes to it.
        EXPECT_EQ(r.File("QQ1ABC.all"), goodLog) << c.name;
        if (c.immutable) {
            EXPECT_EQ(r.File("QQ1ABC.bak"), "an older log\r\n") << c.name;
        }
    }
}

// The settings written through a link.
void HostileExpectWriteThroughLink(const char* name, const char* ownCall, void (*body)()) {
    std::string dir = HarnessTempDir();
    ASSERT_EQ(mkdir((dir + "/conf").c_str(), 0755), 0);
    HarnessWriteFile(dir + "/conf/station.ini", "old\r\n");
    ASSERT_EQ(symlink("conf/station.ini", (dir + "/" + name).c_str()), 0);
    HarnessOptions o;
    o.dir = dir;
    HarnessResult r = HarnessRun(HarnessScript(), body, o);
    ASSERT_EQ(r.end, EndReturned) << r.err;
    struct stat st;
    ASSERT_EQ(lstat((dir + "/" + name).c_str(), &st), 0);
    // Writing a new file and renaming it over the name would put a plain file where the link was;
    // this check catches that.
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a plain file";
    std::string written = r.File("conf/station.ini"), first = std::string(ownCall) + "\r\n";
    // Only the first line is compared, with its CR LF. substr gives what there is when the file is
    // shorter, so a short file fails the check without an exception.
    EXPECT_EQ(written.substr(0, first.size()), first) << written;
    ASSERT_EQ(stat((dir + "/conf/station.ini").c_str(), &st), 0);
    // 0222 covers the write bits of owner, group and others, and none may be set.
    EXPECT_EQ(st.st_mode & 0222, 0u) << "the settings file is not marked read-only";
}
