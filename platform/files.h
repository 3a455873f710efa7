// Files in the current directory, the way the programs use them: text lines
// with CR LF ends, whole writes, DOS attributes, and the error code of the
// last operation.
//
// Every operation sets FileError() to 0 on success or to the errno of the
// failure. A rewrite that must never leave a half file on disk is made with
// FileCreateAtomic + FileCommit: the text goes to a temporary file beside the
// target, is synced, and is renamed over the target in one step.
#pragma once
#include <stdint.h>

// Longest file name the programs use.
enum { FileNameMax = 64 };
// Longest path a symbolic link in place of a file may lead to.
enum { FilePathMax = 1024 };

// The error of a read open that found something other than a regular file or a directory (a FIFO, a
// device): beyond the system's codes, with a text of its own in FileErrorText.
enum { FileNotRegular = 1000 };

// An open (or closed) file.
struct TextFile {
    int fd;                       // -1 when closed
    char name[FileNameMax + 1];   // the name the caller gave
    char target[FilePathMax];     // the file an atomic rewrite replaces: name, or where its symbolic link leads
    char temp[FilePathMax + 24];  // the temporary file of an atomic rewrite (beside target), or ""
    uint8_t buf[4096];            // read-ahead for FileReadLine, or the bytes an atomic rewrite holds back
    int bufLen, bufPos;           // bytes in buf and the next one to read
    bool eof;                     // no more bytes after buf
    long long appendFrom;         // the size an append started from, or -1 (FileUndoAppend)
    bool afterCr;                 // the last line ended at a CR: an LF right after it belongs to that end
    int readError;                // the error of a failed read, 0 when none: no more lines, and no end taken for one
};

// Faults that tests inject into the file layer (the plan lives in the test-only switch, filefault.cpp).
struct FileFaultPlan {
    int writesBeforeFailure;  // writes that still succeed before every write fails; -1 never
    int failErrno;            // the error those writes give (ENOSPC: the disk is full)
    int opsBeforeKill;        // file operations before the process kills itself (SIGKILL); -1 never
    int partialBytes = 0;     // bytes the failing write still puts on disk (a disk filling mid-line)
};
extern FileFaultPlan FileFaults;

// Error code of the last file operation (0 after success).
int FileError();
// Sets the error code of the last file operation (for the file services beside this layer, the lock).
void FileSetError(int code);
// True when name exists and is a regular file.
bool FileExists(const char* name);
// Cuts a file opened with FileOpenAppend back to the size it had then (also after its close): a write
// that failed part-way leaves no piece of its line to be read back. Best effort; false when it failed.
bool FileUndoAppend(TextFile* f);
// Opens an existing regular file for reading, without blocking; anything else fails (EISDIR for a
// directory, FileNotRegular for a FIFO or a device).
bool FileOpenRead(TextFile* f, const char* name);
// Creates (or empties) a regular file for writing (a FIFO or a device is refused at once).
bool FileCreate(TextFile* f, const char* name);
// Creates a file for writing only when nothing is in its place (EEXIST otherwise: never overwrites).
bool FileCreateNew(TextFile* f, const char* name);
// Opens a regular file for writing at its end (a FIFO or a device is refused at once).
bool FileOpenAppend(TextFile* f, const char* name);
// Appends one line to a file (made when missing) and syncs it before it returns; false with the error code.
bool FileAppendLineSynced(const char* name, const char* line);
// Starts a rewrite of name: writes go to a temporary file until FileCommit.
// A link in name's place is replaced by the new file: the log's backup may be a link to the same file
// as the log, so the log is never written through one.
bool FileCreateAtomic(TextFile* f, const char* name);
// The same, but the rewrite replaces the file name's symbolic links lead to (a settings file kept
// elsewhere stays linked); a folder, a FIFO or a device at the end is refused, a missing end is made.
bool FileCreateAtomicThroughLinks(TextFile* f, const char* name);
// Finishes an atomic rewrite: sync, close, rename over the target, sync the directory.
bool FileCommit(TextFile* f);
// Gives up an atomic rewrite: closes and deletes the temporary file.
void FileAbandon(TextFile* f);
// Deletes the temporary files of the atomic rewrites not yet committed (the program is stopping).
void FileRemovePendingTemps();
// Reads one line (without its CR LF or LF) into out, at most cap bytes and a NUL;
// the rest of a longer line is skipped. Returns the length, or -1 at the end of the file.
int FileReadLine(TextFile* f, char* out, int cap);
// True when no more lines can be read.
bool FileEof(TextFile* f);
// Writes len bytes in one write; a short write is an error.
bool FileWrite(TextFile* f, const char* data, int len);
// Writes a text followed by CR LF, in one write.
bool FileWriteLine(TextFile* f, const char* text);
// Forces the written bytes to disk.
bool FileSync(TextFile* f);
// Closes the file.
bool FileClose(TextFile* f);
// Deletes a file.
bool FileDelete(const char* name);
// Makes copy a complete copy of name, replacing the old copy in one step (a hard link where the file
// system allows one, else a synced copy, under a temporary name renamed over copy); name is untouched.
bool FileKeepCopy(const char* name, const char* copy);
// Renames a file (replacing the target).
bool FileRename(const char* from, const char* to);
// Sets or clears the DOS read-only attribute (the owner's write bit).
bool FileSetReadOnly(const char* name, bool readOnly);
// True when a rename cannot put a file in name's place: a folder, or a file marked immutable or
// append-only (what stands in the way of a rename is then the target, not the file renamed).
bool FileCannotBeReplaced(const char* name);
// True when the file is marked read-only.
bool FileIsReadOnly(const char* name);
// Error text for an error code (strerror).
const char* FileErrorText(int code);
