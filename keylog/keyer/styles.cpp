// The sending styles: what Enter and Ins send for the state of the entry line,
// the queued request, half-baud and the style box.
#include <stdio.h>
#include <string.h>

#include "console/console.h"
#include "keylog/core/clock.h"
#include "keylog/core/entry.h"
#include "keylog/core/opscreen.h"
#include "keylog/core/state.h"
#include "keylog/keyer/keyer.h"
#include "platform/screen.h"

// True when the style sends (DRAV, in CW operating).
static bool Sends() { return Keyer.dravStyle && Station.modeCode == 1; }

// Sends a text made of a prefix and a message.
static void SendJoined(const char* prefix, int message) {
    char text[40];
    snprintf(text, sizeof text, "%s%s", prefix, MessageTable[message]);
    SendMessageOf(message, text);
}

// Enter: the message for the entry state, the send count, the cursor, and logging once the exchange is done.
void EnterSend() {
    int state = ComputeEntryState();
    int callLen = (int)strlen(Entry.call);
    if ((state & 1) && callLen >= 1 && callLen <= 3) ExpandAbbreviation();
    if ((state == 3 || state == 7) && !CheckCall()) return;
    bool send = Sends();
    switch (state) {
        case 0:
            if (send) {
                SendMessage(MessageTable[4]);
                Loop.sendCount = 0;
            }
            break;
        case 1:
            if (send) {
                SendMessage(MessageTable[4]);
                Loop.sendCount++;
            }
            ActivateField(FieldRcvd);
            break;
        case 2:
            if (send) {
                SendMessage(MessageTable[4]);
                Loop.sendCount++;
            }
            Entry.active = FieldCall;
            Entry.cursor = 1;
            DrawCallField();
            break;
        case 4:
            if (send) {
                SendMessage(MessageTable[1]);
                Loop.sendCount = 0;
            }
            break;
        case 5:
            if (send) {
                if (Entry.dupe) {
                    SendJoined("@ ", 8);
                } else {
                    SendMessage(MessageTable[15]);
                    Loop.sendCount++;
                }
            }
            ActivateField(FieldRcvd);
            break;
        case 6:
            if (send) {
                SendMessage(MessageTable[15]);
                Loop.sendCount++;
            }
            ActivateField(FieldCall);
            break;
        case 3:
        case 7:
            if (send) {
                if (state == 3) {
                    if (Loop.sendCount > 0) SendJoined("TU ", 2);
                    else SendMessage(MessageTable[4]);
                } else {
                    SendMessage(MessageTable[Loop.sendCount > 0 ? 11 : 15]);
                }
                Loop.sendCount++;
            } else {
                Loop.sendCount = 2;
            }
            if (ComputeEntryState() == state && Loop.sendCount > 1) Loop.request = RequestLog;
            break;
    }
    PlaceEntryCursor();
}

// Runs the request a key queued while a message was being keyed.
void RunQueuedRequest() {
    if (Keyer.queued == 0) return;
    RefreshClock();
    int request = Keyer.queued;
    Keyer.queued = 0;
    if (request == 20) {
        EnterSend();
        return;
    }
    if (request < 1 || request > 15) return;
    char text[20];
    snprintf(text, sizeof text, " %s", MessageTable[request]);
    SendMessageOf(request, text);
    if (request == 11 || request == 12) {
        int state = ComputeEntryState();
        if ((state == 3 || state == 7) && CheckCall()) Loop.request = RequestLog;
    }
}

// Ins: the station call and number (or the duplicate notice), then on to the number field.
void SendStationAndNumber() {
    int callLen = (int)strlen(Entry.call);
    if (callLen >= 1 && callLen <= 3) ExpandAbbreviation();
    if (Station.modeCode == 1) {
        if (Entry.dupe) {
            SendJoined("@ ", 8);
        } else {
            SendMessage(MessageTable[15]);
            Loop.sendCount++;
        }
    }
    if (strlen(Entry.call) >= 3) ActivateField(FieldRcvd);
}

// "*": half-baud sending on or off, with its label.
void ToggleHalfBaud() {
    OpenWindow(58, 21, 80, 21, 0, 3);
    Keyer.halfBaud = !Keyer.halfBaud;
    if (Keyer.halfBaud) ScreenWriteText("Half-baud sending");
    ScreenTextBackground(7);
    ScreenTextColor(1);
    PlaceEntryCursor();
}

// Ctrl+Ins: PELK (Enter only logs) or DRAV (Enter sends), redrawn in the style box.
void ToggleStyle() {
    ScreenWindow(67, 23, 80, 25);
    ScreenTextBackground(0);
    if (Keyer.dravStyle) {
        ScreenTextColor(3);
        DrawCaptionFrame(10);
        WriteAt(2, 2, 3, "       ");
        WriteAt(6, 3, 15, "PELK");
        WriteAt(11, 2, 15, "   ");
    } else {
        ScreenTextColor(15);
        DrawCaptionFrame(10);
        WriteAt(2, 1, 15, "ENTER");
        WriteAt(6, 3, 15, "DRAV");
        WriteAt(3, 2, 7, Entry.cqMode ? "\"BCEM\"" : "Search");
        WriteAt(11, 2, 7, "F11");
    }
    Keyer.dravStyle = !Keyer.dravStyle;
    ScreenTextBackground(7);
    ScreenTextColor(1);
    PlaceEntryCursor();
}
