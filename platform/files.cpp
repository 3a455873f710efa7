// Files in the current directory: whole writes, CR LF lines, DOS attributes as
// the owner write bit, and crash-safe rewrites through a temporary file.
#include "platform/files.h"
#include "platform/filefault.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

// Error code of the last operation.
static int FileLastError;

// The temporary files of the atomic rewrites in progress, removed when the program stops before their
// commit (a stop on a read error of the old log while the new one is being written).
static struct {
    char names[8][FileNameMax + 16];
    int count;
} FilePending;

/* ---------------------------------------------------------------- helpers */

// Notes a temporary file of a rewrite in progress.
static void FilePendingAdd(const char* temp) {
    if (FilePending.count >= 8) return;
    snprintf(FilePending.names[FilePending.count++], sizeof FilePending.names[0], "%s", temp);
}

// Forgets a temporary file that was committed or given up.
static void FilePendingDrop(const char* temp) {
    for (int i = 0; i < FilePending.count; i++)
        if (strcmp(FilePending.names[i], temp) == 0) {
            FilePending.count--;
            if (i != FilePending.count)
                memcpy(FilePending.names[i], FilePending.names[FilePending.count], sizeof FilePending.names[0]);
            return;
        }
}

// Removes the temporary files of the rewrites still in progress: the program is stopping.
void FileRemovePendingTemps() {
    for (int i = 0; i < FilePending.count; i++) unlink(FilePending.names[i]);
    FilePending.count = 0;
}

// Records the outcome of an operation; returns ok.
static bool FileResult(bool ok) {
    FileLastError = ok ? 0 : (errno ? errno : EIO);
    return ok;
}

// Counts one operation for the kill plan of the tests (linked into test builds only).
static void FileCountOp() {
    if (FileFaultCountOp) FileFaultCountOp();
}

// Resets a file record to closed.
static void FileReset(TextFile* f, const char* name) {
    f->fd = -1;
    snprintf(f->name, sizeof f->name, "%s", name);
    f->temp[0] = 0;
    snprintf(f->target, sizeof f->target, "%s", name);
    f->bufLen = f->bufPos = 0;
    f->eof = false;
    f->appendFrom = -1;
    f->afterCr = false;
    f->readError = 0;
}

// Opens name with flags; mode for new files is rw-r--r--. The open never blocks (a FIFO in place of a
// file would hold the program for ever) and only a regular file is taken: a folder fails with EISDIR,
// a FIFO or a device (/dev/zero would never end) with FileNotRegular.
static bool FileOpenWith(TextFile* f, const char* name, int flags) {
    FileCountOp();
    FileReset(f, name);
    f->fd = FileFaultHit(FileOpOpen) ? -1 : open(name, flags | O_NONBLOCK | O_CLOEXEC, 0644);
    if (f->fd < 0) {
        if (errno == ENXIO) errno = FileNotRegular;  // a FIFO without a reader, a device without its unit
        return FileResult(false);
    }
    struct stat st;
    int err = 0;
    if (fstat(f->fd, &st) != 0) err = errno;
    else if (!S_ISREG(st.st_mode)) err = S_ISDIR(st.st_mode) ? EISDIR : FileNotRegular;
    else if (fcntl(f->fd, F_SETFL, fcntl(f->fd, F_GETFL) & ~O_NONBLOCK) != 0) err = errno;
    if (err) {
        close(f->fd);
        f->fd = -1;
        FileLastError = err;
        return false;
    }
    return FileResult(true);
}

// The folder part of a path, "." for a bare name.
static void FileDirOf(const char* path, char* dir, size_t cap) {
    const char* slash = strrchr(path, '/');
    if (!slash) snprintf(dir, cap, ".");
    else if (slash == path) snprintf(dir, cap, "/");
    else snprintf(dir, cap, "%.*s", (int)(slash - path), path);
}

// Syncs the folder of path (the current directory for a bare name), so a rename or a new file there
// survives a power cut.
static void FileSyncDir(const char* path = "") {
    char dir[FilePathMax];
    FileDirOf(path, dir, sizeof dir);
    int d = FileFaultHit(FileOpOpen) ? -1 : open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0) return;
    if (!FileFaultHit(FileOpSync)) fsync(d);
    FileFaultHit(FileOpClose);  // counted; the descriptor goes either way
    close(d);
}

/* ------------------------------------------------------------------ opens */

// Error code of the last file operation.
int FileError() { return FileLastError; }

// Sets the error code of the last file operation (for the file services beside this layer).
void FileSetError(int code) { FileLastError = code; }

// True when name exists and is a regular file.
bool FileExists(const char* name) {
    struct stat st;
    return stat(name, &st) == 0 && S_ISREG(st.st_mode);
}

// Opens an existing regular file for reading (a FIFO or a device is refused at once).
bool FileOpenRead(TextFile* f, const char* name) { return FileOpenWith(f, name, O_RDONLY); }

// Creates (or empties) a file for writing.
bool FileCreate(TextFile* f, const char* name) { return FileOpenWith(f, name, O_WRONLY | O_CREAT | O_TRUNC); }

// Creates a file that is not there yet; anything in its place (a file, a folder, a link) fails with EEXIST.
bool FileCreateNew(TextFile* f, const char* name) { return FileOpenWith(f, name, O_WRONLY | O_CREAT | O_EXCL); }

// Opens an existing file for writing at its end (a missing file is an error, as on DOS).
bool FileOpenAppend(TextFile* f, const char* name) {
    if (!FileOpenWith(f, name, O_WRONLY | O_APPEND)) return false;
    struct stat st;
    if (fstat(f->fd, &st) == 0) f->appendFrom = (long long)st.st_size;
    return true;
}

// Appends one line to a file, which is made when missing, and syncs it to the disk before it returns:
// for records that must outlive any interruption (the deleted QSOs). False, with the error code, on a
// failure; a line half-written is cut off again.
bool FileAppendLineSynced(const char* name, const char* line) {
    TextFile f;
    bool made = !FileExists(name);
    if (!FileOpenWith(&f, name, O_WRONLY | O_APPEND | O_CREAT)) return false;
    struct stat st;
    f.appendFrom = fstat(f.fd, &st) == 0 ? (long long)st.st_size : -1;
    if (!FileWriteLine(&f, line) || !FileSync(&f) || !FileClose(&f)) {
        int code = FileError();
        FileClose(&f);
        FileUndoAppend(&f);
        FileSetError(code);
        return false;
    }
    if (made) FileSyncDir(name);
    return true;
}

// Truncates back to the size at the open and syncs the cut, keeping the error of the failure.
bool FileUndoAppend(TextFile* f) {
    if (f->appendFrom < 0) return false;
    int saved = FileLastError;
    bool ok = !FileFaultHit(FileOpWrite) && truncate(f->name, (off_t)f->appendFrom) == 0;
    int fd = FileFaultHit(FileOpOpen) ? -1 : open(f->name, O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
        ok = !FileFaultHit(FileOpSync) && fsync(fd) == 0 && ok;
        ok = !FileFaultHit(FileOpClose) && ok;
        close(fd);
    }
    FileLastError = saved;
    return ok;
}

// True when the process of a temporary file's id is gone: the rewrite it made was cut short and no
// one will commit it. A live process (another program in the folder, a --export) keeps its file;
// this process's own id can only be left from a killed process that had it before.
static bool FileTempOwnerGone(const char* digits, size_t len) {
    if (len == 0 || len > 9) return len > 9;  // no id of a process is that long
    long pid = 0;
    for (size_t i = 0; i < len; i++) pid = pid * 10 + (digits[i] - '0');
    if (pid <= 0 || pid == (long)getpid()) return true;
    return kill((pid_t)pid, 0) != 0 && errno == ESRCH;  // EPERM: alive, another user's
}

// Removes the temporary files that rewrites of the file base in folder dir left when their process was killed.
static void FileRemoveStaleTemps(const char* dir, const char* base) {
    char prefix[FilePathMax];
    snprintf(prefix, sizeof prefix, ".%s.", base);
    size_t prefixLen = strlen(prefix);
    DIR* d = opendir(dir);
    if (!d) return;
    int saved = errno;
    while (struct dirent* e = readdir(d)) {
        size_t len = strlen(e->d_name);
        if (len > prefixLen + 4 && strncmp(e->d_name, prefix, prefixLen) == 0 &&
            strcmp(e->d_name + len - 4, ".tmp") == 0 &&
            strspn(e->d_name + prefixLen, "0123456789") == len - prefixLen - 4 &&
            FileTempOwnerGone(e->d_name + prefixLen, len - prefixLen - 4) && !FileFaultHit(FileOpUnlink))
            unlinkat(dirfd(d), e->d_name, 0);
    }
    closedir(d);
    errno = saved;
}

// Names the temporary file of a rewrite of target, beside it with this process's id, after clearing
// the ones killed rewrites of target left there (one may carry this very id); false when it does not fit.
static bool FileTempBeside(const char* target, char* temp, size_t cap) {
    char dir[FilePathMax];
    FileDirOf(target, dir, sizeof dir);
    const char* base = strrchr(target, '/') ? strrchr(target, '/') + 1 : target;
    FileRemoveStaleTemps(dir, base);
    int len = strcmp(dir, ".") == 0 ? snprintf(temp, cap, ".%s.%d.tmp", base, (int)getpid())
                                    : snprintf(temp, cap, "%s/.%s.%d.tmp", dir, base, (int)getpid());
    return len >= 0 && (size_t)len < cap;
}

// The file a rewrite of name replaces: name, or the end of its chain of symbolic links (a settings
// file kept elsewhere through a link stays a link). A missing end is made new; a folder, a FIFO or a
// device is never replaced. False with the reason (ELOOP for a loop of links).
static bool FileRewriteTarget(const char* name, char* target, size_t cap) {
    snprintf(target, cap, "%s", name);
    for (int hops = 0; hops < 40; hops++) {
        struct stat st;
        if (lstat(target, &st) != 0) return true;
        if (!S_ISLNK(st.st_mode)) {
            if (S_ISREG(st.st_mode)) return true;
            errno = S_ISDIR(st.st_mode) ? EISDIR : FileNotRegular;
            return false;
        }
        char link[FilePathMax];
        ssize_t n = readlink(target, link, sizeof link - 1);
        if (n < 0) return false;
        link[n] = 0;
        char dir[FilePathMax];
        FileDirOf(target, dir, sizeof dir);
        int len = link[0] == '/' || strcmp(dir, ".") == 0 ? snprintf(target, cap, "%s", link)
                                                          : snprintf(target, cap, "%s/%s", dir, link);
        if (len < 0 || (size_t)len >= cap) {
            errno = ENAMETOOLONG;
            return false;
        }
    }
    errno = ELOOP;
    return false;
}

// Starts a rewrite of name into a temporary file beside the file it replaces (clearing what killed
// rewrites left): name itself, or with throughLinks the file its symbolic links lead to.
static bool FileStartRewrite(TextFile* f, const char* name, bool throughLinks) {
    FileCountOp();
    FileReset(f, name);
    if (throughLinks && !FileRewriteTarget(name, f->target, sizeof f->target)) return FileResult(false);
    if (!FileTempBeside(f->target, f->temp, sizeof f->temp)) {
        f->temp[0] = 0;
        errno = ENAMETOOLONG;
        return FileResult(false);
    }
    f->fd = FileFaultHit(FileOpOpen) ? -1 : open(f->temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (f->fd < 0) f->temp[0] = 0;
    else FilePendingAdd(f->temp);
    return FileResult(f->fd >= 0);
}

// Starts a rewrite of name that replaces name itself (a link in its place too).
bool FileCreateAtomic(TextFile* f, const char* name) { return FileStartRewrite(f, name, false); }

// Starts a rewrite of name that replaces the file its symbolic links lead to.
bool FileCreateAtomicThroughLinks(TextFile* f, const char* name) { return FileStartRewrite(f, name, true); }

// Hands the bytes an atomic rewrite holds back to the system; false on a failed or short write.
static bool FileFlush(TextFile* f) {
    int done = 0;
    while (done < f->bufLen) {
        ssize_t n = FileFaultHit(FileOpWrite) ? -1 : write(f->fd, f->buf + done, (size_t)(f->bufLen - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            f->bufLen = 0;
            return false;
        }
        done += (int)n;
    }
    f->bufLen = 0;
    return true;
}

// Finishes an atomic rewrite: the target is replaced only by a complete, synced file.
bool FileCommit(TextFile* f) {
    if (f->fd < 0 || !f->temp[0]) {
        errno = EBADF;
        return FileResult(false);
    }
    FileCountOp();
    if (!FileFlush(f)) {
        int err = errno;
        FileAbandon(f);
        errno = err;
        return FileResult(false);
    }
    errno = 0;
    bool ok = !FileFaultHit(FileOpSync) && fsync(f->fd) == 0;
    int err = errno;
    bool closed = !FileFaultHit(FileOpClose);
    if (!closed && !err) err = errno;
    ok = (close(f->fd) == 0) && closed && ok;
    if (!ok && !err) err = errno;
    f->fd = -1;
    if (ok) {
        FileCountOp();
        ok = !FileFaultHit(FileOpRename) && rename(f->temp, f->target) == 0;
        if (!ok) err = errno;
    }
    if (!ok && !FileFaultHit(FileOpUnlink)) unlink(f->temp);
    else if (ok) FileSyncDir(f->target);
    FilePendingDrop(f->temp);
    f->temp[0] = 0;
    errno = err;
    return FileResult(ok);
}

// Gives up an atomic rewrite.
void FileAbandon(TextFile* f) {
    f->bufLen = 0;
    if (f->fd >= 0) {
        FileFaultHit(FileOpClose);  // counted; the descriptor goes either way
        close(f->fd);
    }
    f->fd = -1;
    if (f->temp[0] && !FileFaultHit(FileOpUnlink)) unlink(f->temp);
    FilePendingDrop(f->temp);
    f->temp[0] = 0;
}

/* ---------------------------------------------------------------- reading */

// Refills the read-ahead buffer; false at the end of the file or on an error.
static bool FileFill(TextFile* f) {
    if (f->eof) return false;
    ssize_t n;
    do n = FileFaultHit(FileOpRead) ? -1 : read(f->fd, f->buf, sizeof f->buf);
    while (n < 0 && errno == EINTR);
    if (n <= 0) {
        f->eof = true;
        f->bufLen = f->bufPos = 0;
        if (n < 0) f->readError = errno ? errno : EIO;
        if (n < 0) FileResult(false);
        return false;
    }
    f->bufLen = (int)n;
    f->bufPos = 0;
    return true;
}

// Skips the LF of a CR LF whose CR ended the last line (it may stand at the start of the next buffer).
static void FileSkipLfAfterCr(TextFile* f) {
    if (!f->afterCr) return;
    if (f->bufPos >= f->bufLen && !FileFill(f)) return;
    f->afterCr = false;
    if (f->buf[f->bufPos] == '\n') f->bufPos++;
}

// The place of the first line end (CR or LF) in n bytes, or n.
static int FileLineEnd(const uint8_t* bytes, int n) {
    for (int i = 0; i < n; i++)
        if (bytes[i] == '\n' || bytes[i] == '\r') return i;
    return n;
}

// Reads one line without its end (CR LF, LF, or a CR alone as old Mac files have it); the rest of a
// longer line is skipped.
int FileReadLine(TextFile* f, char* out, int cap) {
    FileLastError = 0;
    if (f->fd < 0) {
        FileLastError = EBADF;
        return -1;
    }
    FileSkipLfAfterCr(f);
    int len = 0;
    bool any = false;
    for (;;) {  // a buffer at a time: the bytes up to the line end, or all of them
        if (f->bufPos >= f->bufLen && !FileFill(f)) break;
        any = true;
        const uint8_t* from = f->buf + f->bufPos;
        int avail = f->bufLen - f->bufPos;
        int take = FileLineEnd(from, avail);
        int room = cap > len ? cap - len : 0;
        int kept = take < room ? take : room;
        memcpy(out + len, from, (size_t)kept);
        len += kept;
        f->bufPos += take;
        if (take < avail) {
            f->afterCr = f->buf[f->bufPos] == '\r';
            f->bufPos++;
            break;
        }
    }
    if (!any || f->readError) {  // a line a failed read cut short is never handed on as a whole one
        if (cap >= 0) out[0] = 0;
        FileLastError = f->readError;
        return -1;
    }
    out[len] = 0;
    return len;
}

// True when no more lines can be read.
bool FileEof(TextFile* f) {
    if (f->fd < 0) return true;
    FileSkipLfAfterCr(f);
    if (f->bufPos < f->bufLen) return false;
    return !FileFill(f);
}

/* ---------------------------------------------------------------- writing */

// Writes len bytes in one write; a short write is an error.
bool FileWrite(TextFile* f, const char* data, int len) {
    FileCountOp();
    if (f->fd < 0) {
        errno = EBADF;
        return FileResult(false);
    }
    if (FileFaultWritePlan && FileFaultWritePlan(f->fd, data, len, f->temp[0] != 0)) return FileResult(false);
    // An atomic rewrite is invisible until its commit, so its lines can gather in the buffer.
    if (f->temp[0]) {
        if (f->bufLen + len > (int)sizeof f->buf && !FileFlush(f)) return FileResult(false);
        if (len > (int)sizeof f->buf) {
            ssize_t n = FileFaultHit(FileOpWrite) ? -1 : write(f->fd, data, (size_t)len);
            if (n >= 0 && n != len) errno = ENOSPC;
            return FileResult(n == len);
        }
        memcpy(f->buf + f->bufLen, data, (size_t)len);
        f->bufLen += len;
        return FileResult(true);
    }
    ssize_t n;
    do n = FileFaultHit(FileOpWrite) ? -1 : write(f->fd, data, (size_t)len);
    while (n < 0 && errno == EINTR);
    if (n >= 0 && n != len) errno = ENOSPC;
    return FileResult(n == len);
}

// Writes a text and CR LF in one write.
bool FileWriteLine(TextFile* f, const char* text) {
    char line[1024];
    int len = (int)strlen(text);
    if (len > (int)sizeof line - 2) len = (int)sizeof line - 2;
    memcpy(line, text, (size_t)len);
    line[len] = '\r';
    line[len + 1] = '\n';
    return FileWrite(f, line, len + 2);
}

// Forces the written bytes to disk.
bool FileSync(TextFile* f) {
    FileCountOp();
    if (f->fd >= 0 && f->temp[0] && !FileFlush(f)) return FileResult(false);
    return FileResult(f->fd >= 0 && !FileFaultHit(FileOpSync) && fsync(f->fd) == 0);
}

// Closes the file; an atomic rewrite not committed is abandoned.
bool FileClose(TextFile* f) {
    if (f->temp[0]) {
        FileAbandon(f);
        return FileResult(true);
    }
    if (f->fd < 0) return FileResult(true);
    bool failed = FileFaultHit(FileOpClose);
    bool ok = close(f->fd) == 0 && !failed;
    f->fd = -1;
    return FileResult(ok);
}

/* ------------------------------------------------------ names, attributes */

// Deletes a file.
bool FileDelete(const char* name) {
    FileCountOp();
    return FileResult(!FileFaultHit(FileOpUnlink) && unlink(name) == 0);
}

// Renames a file, replacing the target.
bool FileRename(const char* from, const char* to) {
    FileCountOp();
    bool ok = !FileFaultHit(FileOpRename) && rename(from, to) == 0;
    if (ok) FileSyncDir();
    return FileResult(ok);
}

// Copies the file open on from into the new file to and syncs it: the way to a copy where no link can be made.
static bool FileCopyInto(int from, const char* to) {
    int out = FileFaultHit(FileOpOpen) ? -1 : open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) return false;
    char chunk[8192];
    bool ok = true;
    for (;;) {
        ssize_t n = FileFaultHit(FileOpRead) ? -1 : read(from, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        FileCountOp();
        ssize_t put = FileFaultHit(FileOpWrite) ? -1 : write(out, chunk, (size_t)n);
        if (put != n) {
            if (put >= 0) errno = ENOSPC;
            ok = false;
            break;
        }
    }
    if (ok) FileCountOp();
    ok = ok && !FileFaultHit(FileOpSync) && fsync(out) == 0;
    int err = errno;
    bool closed = !FileFaultHit(FileOpClose);
    if (!closed) err = errno;
    ok = close(out) == 0 && closed && ok;
    errno = err;
    return ok;
}

// True when a link failed because the file system makes none (FAT, some network shares), not for a fault.
static bool FileLinkImpossible(int code) {
    return code == EPERM || code == EXDEV || code == EMLINK || code == EOPNOTSUPP || code == ENOSYS;
}

// Makes copy a complete copy of name in one step: a hard link (or, where links cannot be made, a synced
// copy) under a temporary name, renamed over copy. name is not changed; at every instant copy is the old
// copy or the new one, whole.
bool FileKeepCopy(const char* name, const char* copy) {
    struct stat a, b;
    if (stat(name, &a) == 0 && stat(copy, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino)
        return FileResult(true);  // a start stopped after the link already made copy the very file
    char temp[FilePathMax + 24];
    if (!FileTempBeside(copy, temp, sizeof temp)) {
        errno = ENAMETOOLONG;
        return FileResult(false);
    }
    FileCountOp();
    bool ok = !FileFaultHit(FileOpLink) && linkat(AT_FDCWD, name, AT_FDCWD, temp, AT_SYMLINK_FOLLOW) == 0;
    if (!ok && FileLinkImpossible(errno)) {
        int from = FileFaultHit(FileOpOpen) ? -1 : open(name, O_RDONLY | O_CLOEXEC);
        ok = from >= 0 && FileCopyInto(from, temp);
        int err = errno;
        if (from >= 0) {
            FileFaultHit(FileOpClose);  // counted; the descriptor goes either way
            close(from);
        }
        errno = err;
    }
    if (ok) {
        FileCountOp();
        ok = !FileFaultHit(FileOpRename) && rename(temp, copy) == 0;
    }
    int err = errno;
    if (!ok && !FileFaultHit(FileOpUnlink)) unlink(temp);
    if (ok) FileSyncDir(copy);
    errno = err;
    return FileResult(ok);
}
// Sets or clears the read-only attribute: no write bits, or the owner's restored. Only a regular file
// the owner can read carries the attribute: a file without read rights (mode 000) or a device, a folder
// or a FIFO in its place keeps its mode, and the read that follows reports it.
bool FileSetReadOnly(const char* name, bool readOnly) {
    struct stat st;
    if (stat(name, &st) != 0) return FileResult(false);
    if (!S_ISREG(st.st_mode) || !(st.st_mode & S_IRUSR)) {
        errno = S_ISREG(st.st_mode) ? EACCES : S_ISDIR(st.st_mode) ? EISDIR : FileNotRegular;
        return FileResult(false);
    }
    mode_t mode = st.st_mode & 07777;
    mode = readOnly ? (mode & ~(mode_t)0222) : (mode | S_IWUSR);
    return FileResult(chmod(name, mode) == 0);
}

// True when name is a folder or an immutable or append-only file, which no rename replaces.
bool FileCannotBeReplaced(const char* name) {
    struct stat st;
    if (lstat(name, &st) != 0) return false;
    if (S_ISDIR(st.st_mode)) return true;
    if (!S_ISREG(st.st_mode)) return false;
    int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    int flags = 0;
    bool locked = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL));
    close(fd);
    return locked;
}

// True when the file has no owner write bit.
bool FileIsReadOnly(const char* name) {
    struct stat st;
    return stat(name, &st) == 0 && !(st.st_mode & S_IWUSR);
}

// Error text for an error code.
const char* FileErrorText(int code) { return code == FileNotRegular ? "Not a regular file" : strerror(code); }
