// The CW messages: "Texts.lst", the marks filled in before keying, SendMessage.
#include <stdio.h>
#include <string.h>

#include "console/console.h"
#include "console/startfile.h"
#include "keylog/core/entry.h"
#include "keylog/core/opscreen.h"
#include "keylog/core/state.h"
#include "keylog/keyer/engine.h"
#include "keylog/keyer/keyer.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/port.h"
#include "platform/program.h"
#include "platform/screen.h"

KeyerState Keyer = {true, false, false, false, false, 0, 'T'};
char MessageTable[MessageCount + 1][MessageCapacity + 1];
SendingSign Sending;

// The entry the next SendMessage's text was built from, when it is no entry of the table itself.
static int ComposedEntry;

/* ---------------------------------------------------------------- loading */

// Stores a text in a message, cut to 16 characters; a control byte is kept as a space, so the editor never
// writes one back into the file.
static void StoreMessage(int k, const char* text) {
    snprintf(MessageTable[k], MessageCapacity + 1, "%s", text);
    for (char* p = MessageTable[k]; *p; p++)
        if ((unsigned char)*p < ' ') *p = ' ';
}

// The notice for a missing "Texts.lst", or one that cannot be read and why; Alt+X leaves the program.
static void MissingTextsNotice(int error) {
    OpenWindow(10, 5, 47, 8, 1, 15);
    WriteFileNoticeHead("Texts.lst", error, "  (needed only for  CW sending)");
    ScreenNewLine();
    ScreenWriteText("  OK ?    Any key to continue,");
    ScreenNewLine();
    ScreenWriteText("          \"Alt+X\" to EXIT...");
    if (KeyRead() == 0 && KeyRead() == 45) {
        ResetScreen();
        ProgramExit(0);
    }
    OpenWindow(10, 5, 47, 8, 1, 1);
}

// Fills the messages from "Texts.lst": the text after the first colon of each of 13 lines.
void LoadTexts() {
    for (int k = 1; k <= 13; k++) MessageTable[k][0] = 0;
    StoreMessage(14, "$?");
    StoreMessage(15, "@ #");
    TextFile f;
    if (!FileOpenRead(&f, "Texts.lst")) {
        MissingTextsNotice(FileError());
        return;
    }
    int k = 0;
    char line[41];
    while (k < 13 && FileReadLine(&f, line, 40) >= 0) {
        k++;
        const char* colon = strchr(line, ':');
        if (!colon) continue;
        colon++;
        while (*colon == ' ') colon++;
        StoreMessage(k, colon);
    }
    if (FileError()) ProgramIoStop(FileError(), "Texts.lst");
    if (k > 4) {
        char joined[40];
        snprintf(joined, sizeof joined, "%s %s", MessageTable[5], MessageTable[2]);
        StoreMessage(15, joined);
    }
    FileClose(&f);
}

// Reads "Texts.lst" once more when it can be read: the first reading told the operator why it could not.
void ReloadTexts() {
    TextFile f;
    if (!FileOpenRead(&f, "Texts.lst")) return;
    FileClose(&f);
    LoadTexts();
}

/* ---------------------------------------------------------------- sending */

// Inserts text into buf (capacity 255) right after position at; cut at the capacity.
static void InsertAfter(char* buf, int at, const char* text) {
    char tail[256];
    snprintf(tail, sizeof tail, "%s", buf + at);
    buf[at] = 0;
    int len = (int)strlen(buf);
    snprintf(buf + len, (size_t)(256 - len), "%s%s", text, tail);
}

// Fills in the own call after each "$" and the sent number after each "#".
static void ExpandMarks(char* buf) {
    for (int i = 0; buf[i]; i++) {
        if (buf[i] == '$') {
            InsertAfter(buf, i + 1, Station.ownCall);
        } else if (buf[i] == '#') {
            char number[6];
            snprintf(number, sizeof number, "%s", (Entry.call[0] || Entry.rcvd[0]) ? Texts.sentText : Station.lastSent);
            for (char* p = number; *p; p++)
                if (*p == '0') *p = Keyer.zeroChar;
            InsertAfter(buf, i + 1, number);
        }
    }
}

// True when the keying port's guard is lost: the keyer's row says so (in the keyer's area, beside the
// message area) and whatever was being sent stops; nothing is keyed until the port is chosen again.
bool KeyerGuardLost() {
    if (!PortGuardLost()) return false;
    Keyer.stopSending = true;
    ScreenWindow(58, 21, 80, 21);
    ScreenTextBackground(4);
    ScreenTextColor(14);
    ScreenWriteText(" KEYER GUARD LOST ");
    PlaceEntryCursor();
    return true;
}

// The entry a text to key comes from: the table entry it is, else the one it was built from.
static int EntryOfText(const char* text) {
    for (int k = 1; k <= MessageCount; k++)
        if (text == MessageTable[k]) return k;
    return ComposedEntry;
}

// Prepares and keys one message; the key bar shows it while it is keyed.
void SendMessage(const char* text) {
    int entry = EntryOfText(text);
    ComposedEntry = 0;
    char buf[256];
    snprintf(buf, sizeof buf, "%s", text);
    if (Station.modeCode != 1 || !buf[0] || KeyerGuardLost()) return;
    SendingSign before = Sending;
    Sending = {true, entry};
    ShowSendingSign();
    BeginMessage();
    if (strstr(buf, "WSEM")) {
        SetCqMode(true);
        Loop.sendCount = 0;
    } else if (strstr(buf, "DE")) {
        SetCqMode(false);
        Loop.sendCount = 1;
    }
    Keyer.queued = 0;
    ExpandMarks(buf);
    SendText(buf);
    EndMessage();
    Sending = before;
    ShowSendingSign();
}

// Keys a text built from a message entry.
void SendMessageOf(int entry, const char* text) {
    ComposedEntry = entry;
    SendMessage(text);
}
