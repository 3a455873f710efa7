// Shared set-up for qralog tests.
#include "tests/qralog/support.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include "console/console.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "qralog/core/clock.h"
#include "qralog/core/entry.h"
#include "qralog/core/logging.h"
#include "qralog/core/program.h"
#include "qralog/core/record.h"
#include "qralog/core/scoring.h"
#include "qralog/core/state.h"

using namespace qra;

// Puts qralog on its operating screen as station QQ1ABC.
void QralogOperatingScreen(int mode, int firstNumber) {
    ScreenInit();
    ResetScreen();
    BuildKeyTable();
    snprintf(QraStation.ownCall, sizeof QraStation.ownCall, "QQ1ABC");
    MakeQraFileNames(QraStation.ownCall);
    // The start-up always leaves a log file (a header at least); QSOs are appended to it.
    if (!FileExists(QraLogFile.logName)) {
        TextFile log;
        if (FileCreate(&log, QraLogFile.logName)) FileClose(&log);
    }
    QraStation.band = 1;
    QraStation.mode = mode;
    QraStation.sentNumber = (unsigned)firstNumber;
    SentTextOf(QraStation.sentNumber, QraStation.sentText);
    ResetQraCounters();
    ClearEntries();
    QraTour = {1, false, 25, 60};  // no old log: no time seen yet
    QraEntry = {"", "", FieldCall, 1, 0, false, false, 1};
    QraLoop.request = RequestLog;
    ReadQraDate();
    BeginOperating();
}

// Runs main-loop passes for ever.
void QralogRunPasses() {
    for (;;) MainLoopStep();
}

// The entry line's state as one text.
std::string QralogEntrySummary() {
    char buf[96];
    snprintf(buf, sizeof buf, "%s|%s|%d|%d|%d|%d|%d|%s", QraEntry.call, QraEntry.rcvd, QraEntry.active,
             QraEntry.cursor, QraLoop.request, QraStation.band, QraStation.mode, QraStation.sentText);
    return buf;
}

// A log line laid out from its fields.
std::string QralogLine(const char* band, const char* mode, const char* time, const char* call, const char* sent,
                       const char* rcvd, char points) {
    const char* report = mode[0] == 'C' ? "599 " : "59  ";
    char buf[96];
    snprintf(buf, sizeof buf, "DEC.23.2026  %s  %s  %s  %-12s %s%s %s%-7s    %c\r\n", band, mode, time, call, report,
             sent, report, rcvd, points);
    return buf;
}

// The screen glyphs the expected rows use, written as UTF-8, with their code page 866 bytes.
static const struct {
    const char* utf8;
    unsigned char cp866;
} Glyphs[] = {
    {"│", 179}, {"╕", 184}, {"║", 186}, {"└", 192}, {"─", 196}, {"╔", 201}, {"═", 205}, {"╙", 211},
    {"╒", 213}, {"┘", 217}, {"█", 219}, {"▄", 220}, {"→", 26},  {"←", 27},
};

// A screen text in UTF-8, trailing spaces cut.
std::string QralogReadable(const std::string& cp866) {
    std::string out;
    for (unsigned char c : cp866) {
        const char* glyph = nullptr;
        for (auto& g : Glyphs)
            if (g.cp866 == c) glyph = g.utf8;
        if (glyph) {
            out += glyph;
        } else if (c >= 32 && c < 127) {
            out += (char)c;
        } else {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Compares an area of the screen with the expected rows.
void QralogExpectArea(const HarnessScreen& s, int col, int len, int first, const std::vector<std::string>& rows) {
    for (size_t i = 0; i < rows.size(); i++) {
        std::string want = rows[i];
        while (!want.empty() && want.back() == ' ') want.pop_back();
        int row = first + (int)i;
        EXPECT_EQ(QralogReadable(s.Text(col, row, len)), want) << "row " << row;
    }
}

// Logs a QSO straight through LogQso.
void QralogLogDirect(const char* call, const char* rcvd) {
    ShowSentNumber(+1);
    ClockTick();
    snprintf(QraEntry.call, sizeof QraEntry.call, "%s", call);
    snprintf(QraEntry.rcvd, sizeof QraEntry.rcvd, "%s", rcvd);
    LogQso();
    if (QraTour.markerShown) {  // as the main loop takes " TOUR" down after a logged QSO
        QraTour.markerShown = false;
        OpenWindow(49, 21, 55, 21, 7, 1);
    }
}
