// Hostile forms of the files the programs read: broken contents, and things that are no plain file
// (links, a folder, a FIFO, a device, no read rights), for the table tests of every reader.
#pragma once
#include <string>
#include <vector>

// The forms, contents first, then the kinds of things in a file's place.
enum HostileForm {
    HostileEmpty,         // no bytes
    HostileJunk,          // 64 kB of random bytes
    HostileLongLine,      // one line of 10 MB
    HostileNuls,          // the good text with NUL bytes in lines and a block of them at the end
    HostileCrOnly,        // the good text with CR alone as the line end
    HostileLfOnly,        // the good text with LF alone as the line end
    HostileNoFinalEnd,    // the good text without its last line end
    HostileNumbers,       // numbers out of range, negative and huge (the file's own text)
    HostileManyLines,     // 100,000 lines
    HostileLinkToFile,    // a symbolic link to a file holding the good text
    HostileLinkDangling,  // a symbolic link to "<name>.absent", which is not there
    HostileLinkLoop,      // a symbolic link to itself
    HostileLinkToZero,    // a symbolic link to /dev/zero
    HostileDirectory,     // a folder
    HostileFifo,          // a FIFO that no one writes
    HostileUnreadable,    // the good text without read rights (mode 000)
    HostileFormCount
};

// A file as the tests place it: its name, a good text, and its text of bad numbers.
struct HostileFile {
    const char* name;
    std::string good;
    std::string numbers;
};

// The form's name, for messages.
const char* HostileFormName(HostileForm form);
// Puts the file in the form into dir (a link to a file points to "<name>.target").
void HostilePlace(const std::string& dir, const HostileFile& file, HostileForm form);
// True for the forms that are read as contents (a link to a file too).
bool HostileIsContent(HostileForm form);
// For a form a reader must refuse: the report "Runtime error <code> <name>: <reason>" it gives;
// "" for the contents and for the dangling link (a missing file).
std::string HostileStopLine(HostileForm form, const char* name);
// The reason a form is refused, as the error text says it ("" when it is not refused).
std::string HostileReason(HostileForm form);
// In the child of a run: drops root's rights to those of an ordinary user (rights bind only such a
// user) and keeps the folder writable for it.
void HostileDropRights();
// The bytes of path when it is a regular file ("" otherwise: a FIFO is never opened).
std::string HostileRegularBytes(const std::string& path);
// The peak resident memory of this process in kB.
long HostilePeakKb();
// Marks a file immutable (chattr +i) or clears the mark; false where the system does not let the
// tests do that (an ordinary user, a file system without the mark).
bool HostileSetImmutable(const std::string& path, bool on);

// Runs the start-up readers (body, in a child, as an ordinary user where the tests run as root) once
// for every form of every file, the others in their good form, and checks each run: a refused form
// stops with exit code 2 and its report line only, except a folder in place of a file that is not
// the log (as if missing), and the files that show a notice (they tell the reason and go on); the
// other forms start with no report and without reading the file into memory; the old log (the file
// named log, goodLog its good text) is kept whole as the backup when it was read and untouched when
// the start stopped. body prints "peak growth <kB>" last. Returns the number of runs.
int HostileRunTable(const std::vector<HostileFile>& files, const char* log, void (*body)(),
                    const std::vector<std::string>& noticeFiles);
// Runs body (the recovery of log "QQ1ABC.all") with a folder and then an immutable file in place of
// the backup "QQ1ABC.bak": the start stops with the report naming the backup; the log is untouched.
void HostileExpectBackupRefusal(const std::string& goodLog, void (*body)());
// Runs body (the settings writer of the quit) with the settings file name a link into a folder:
// the file the link leads to gets the text (it begins with ownCall) and is read-only, the link stays.
void HostileExpectWriteThroughLink(const char* name, const char* ownCall, void (*body)());
