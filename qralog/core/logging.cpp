// Logging a QSO: counted, scored, appended to the log file and synced before the next
// entry, kept in memory; and the header block of a new log file.
#include "qralog/core/logging.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "console/console.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/program.h"
#include "platform/screen.h"
#include "qralog/core/radio.h"
#include "qralog/core/record.h"
#include "qralog/core/scoring.h"
#include "qralog/core/state.h"

namespace qra {

static const char Underscores[] = "____________________________________________________________________";
static_assert(sizeof Underscores == 69, "the header rules are 68 underscores");

/* ----------------------------------------------------------------- header */

// Gives up the new log: a rewrite notes why and goes on without it, a start stops with the common I/O
// report.
static void HeaderWriteFailed() {
    int code = FileError() ? FileError() : EIO;
    FileAbandon(&QraLogFile.out);
    if (!QraLogFile.rewriting) ProgramIoStop(code, QraLogFile.logName);
    if (!QraLogFile.rewriteError) QraLogFile.rewriteError = code;
}

// Starts the new log file (a temporary file until committed) and writes its header block.
void WriteQraLogHeader() {
    if (!FileCreateAtomic(&QraLogFile.out, QraLogFile.logName)) {
        HeaderWriteFailed();
        return;
    }
    char station[32];
    snprintf(station, sizeof station, "Station: %s", QraStation.ownCall);
    const char* const lines[] = {
        "Contest: YAROSLAV  OPEN  CHAMPIONSHIP",
        station,
        "LOG for ALL BANDs",
        Underscores,
        "",
        "DATE         BAND MODE UT    STN          SENT     RCVD        QSO",
        "                                                               pts",
        Underscores,
        "",
    };
    for (const char* line : lines)
        if (!FileWriteLine(&QraLogFile.out, line)) {
            HeaderWriteFailed();
            return;
        }
}

/* ---------------------------------------------------------------- logging */

// The points character the QSO would get, changing nothing (for the line of a QSO that is not saved).
static char PreviewPoints(const char* call, int band, int mode) {
    char key8[9];
    PadText(call, 8, key8);
    int pos;
    if (FindWorked(key8, &pos) && QraWorkedTable.entries[pos].text[9 + band] == '1') return '-';
    return mode == ModeCw ? '6' : '3';
}

// The fields of the QSO in hand with its points character.
static QsoFields EntryFields(const char* call, const char* rcvd, char points) {
    int band = QraStation.band == 1 ? 1 : 2;
    int mode = QraStation.mode == ModeCw ? ModeCw : ModeSb;
    return {QraTexts.dateText, QraTexts.yearText, BandName[band], ModeName[mode], mode,
            QraTexts.timeText, call,               QraStation.sentText, rcvd, points};
}

// Logs the entry line's QSO.
void LogQso() {
    int band = QraStation.band == 1 ? 1 : 2;
    int mode = QraStation.mode == ModeCw ? ModeCw : ModeSb;
    char call[CallCapacity + 1], rcvd[RcvdCapacity + 1], line[LogLineLength + 1];
    PadText(QraEntry.call, CallCapacity, call);
    NormaliseRcvd(QraEntry.rcvd, rcvd);
    TextFile f;
    if (!FileOpenAppend(&f, QraLogFile.logName)) {
        int code = FileError();
        MakeLogLine(EntryFields(call, rcvd, PreviewPoints(call, band, mode)), line);
        StopOnDiskWritingError(code, line);
    }
    QraEntry.dupe = false;
    CountQso(band);
    if (QraRate.slot >= 1 && QraRate.slot <= 11) QraRate.counters[QraRate.slot]++;
    char qraText[3];
    char points = ScoreQso(call, band, mode, qraText);
    QsoFields q = EntryFields(call, rcvd, points);
    char entry[EntryTextCapacity + 2];
    MakeLogLine(q, line);
    MakeEntryText(q, entry);
    StoreEntry(entry, QraTexts.yearText);
    if (!FileWriteLine(&f, line) || !FileSync(&f) || !FileClose(&f)) {
        int code = FileError();
        FileClose(&f);
        FileUndoAppend(&f);  // no piece of the line the message calls not saved stays on disk
        StopOnDiskWritingError(code, line);
    }
    KeepRadioFrequency(entry);
}

}  // namespace qra
