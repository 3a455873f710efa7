// The senders the operator drives: the keys read while a text is keyed, the CQ
// auto-sender, the keyboard sender, the speed and zero-character entries.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "console/console.h"
#include "keylog/core/clock.h"
#include "keylog/core/entry.h"
#include "keylog/core/opscreen.h"
#include "keylog/core/state.h"
#include "keylog/core/worked.h"
#include "keylog/keyer/engine.h"
#include "keylog/keyer/keyer.h"
#include "keylog/reports/quit.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/screen.h"

// Scan codes of the extended keys the senders use.
enum {
    ScanAltQ = 16, ScanAltW = 17, ScanAltS = 31, ScanAltH = 35, ScanAltK = 37, ScanAltX = 45,
    ScanF1 = 59, ScanF9 = 67, ScanF10 = 68, ScanHome = 71, ScanUp = 72, ScanPgUp = 73, ScanLeft = 75,
    ScanRight = 77, ScanEnd = 79, ScanDown = 80, ScanPgDn = 81, ScanIns = 82, ScanDel = 83,
    ScanAltF9 = 112, ScanAltF10 = 113,
};

// Reads one key code, a-z made upper case.
static int ReadUpper() {
    int code = KeyRead();
    return code >= 'a' && code <= 'z' ? code - 32 : code;
}

/* ------------------------------------------------ keys while sending */

// The text of the active field.
static char* ActiveFieldText() { return Entry.active == FieldCall ? Entry.call : Entry.rcvd; }

// A speed step while a text is keyed: the running text goes on at the new unit from its next wait.
static void StepSpeedWhileSending(int direction) {
    int before = Station.speedIndex;
    StepSpeed(direction);
    Keying.steps += Station.speedIndex - before;
    Keying.normalUnit = Keying.currentUnit = Keying.unitMs;
    Keying.textUnit = Keyer.halfBaud ? 2 * Keying.unitMs / 3 : Keying.unitMs;
}

// Del while sending: the character at the cursor goes; the call's check waits for the character's end.
static void DeleteWhileSending() {
    char* text = ActiveFieldText();
    int len = (int)strlen(text);
    if (Entry.cursor < 1) Entry.cursor = 1;
    if (Entry.cursor > len + 1) Entry.cursor = len + 1;
    if (Entry.cursor <= len) memmove(text + Entry.cursor - 1, text + Entry.cursor, (size_t)(len - Entry.cursor + 1));
    if (Entry.active == FieldCall) {
        DrawCallField();
        Keying.delInCall = true;
    } else {
        DrawRcvdField();
    }
}

// An extended key while sending.
static void ExtendedWhileSending(int scan) {
    int len = (int)strlen(ActiveFieldText());
    if (scan == ScanAltW) {
        Entry.call[0] = Entry.rcvd[0] = 0;
        Entry.active = FieldCall;
        Entry.cursor = 1;
        DrawRcvdField();
        DrawCallField();
    } else if (scan >= ScanF1 && scan <= ScanF10) {
        Keyer.queued = scan - ScanF1 + 1;
    } else if (scan == ScanIns) {
        Keyer.queued = 15;
    } else if (scan == ScanHome) {
        Entry.cursor = 1;
    } else if (scan == ScanLeft) {
        if (Entry.cursor > 1) Entry.cursor--;
    } else if (scan == ScanRight) {
        if (Entry.cursor <= len) Entry.cursor++;
    } else if (scan == ScanEnd) {
        Entry.cursor = len + 1;
    } else if (scan == ScanUp || scan == ScanAltF10) {
        StepSpeedWhileSending(1);
    } else if (scan == ScanDown || scan == ScanAltF9) {
        StepSpeedWhileSending(2);
    } else if (scan == ScanDel) {
        DeleteWhileSending();
    }
    PlaceEntryCursor();
}

// A key that arrived while a text is keyed: plain keys run their entry-line action (and end the
// auto-sender), extended keys queue messages, move the cursor or step the speed.
void HandleKeyWhileSending() {
    int code = ReadUpper();
    if (code == 0) {
        ExtendedWhileSending(KeyRead());
        return;
    }
    RunKeyAction(code);
    if (Keyer.autoActive) Keyer.stopSending = true;
}

/* ---------------------------------------------------- CQ auto-sender */

// One key read in the auto-sender's pause.
static void AutoCqKey() {
    int code = ReadUpper();
    if (code == 0) {
        int scan = KeyRead();
        if (scan == ScanUp) StepSpeed(1);
        else if (scan == ScanDown) StepSpeed(2);
    } else if (code == '*') {
        Keyer.halfBaud = !Keyer.halfBaud;
    } else if (code >= 8 && code <= 90) {
        Keyer.stopSending = true;
        RunKeyAction(code);
    }
}

// F10: entry 10 over and over, with a pause of forty 28 ms waits between, until a key stops it.
void AutoCq() {
    Keyer.autoActive = true;
    SetCqMode(true);
    ShowSendingSign();
    do {
        SendMessage(MessageTable[10]);
        for (int n = 0; n < 40 && !Keyer.stopSending; n++) {
            ClockWait(28);
            RefreshClock();
            if (KeyPressed()) AutoCqKey();
        }
    } while (!Keyer.stopSending);
    Keyer.autoActive = false;
    ShowSendingSign();
}

/* ---------------------------------------------------- keyboard sender */

// Alt+H in the keyboard sender: the help panel shown at its first line, or hidden.
static void ToggleSenderHelp() {
    if (Entry.helpShown) {
        Entry.helpShown = false;
        OpenWindow(58, 1, 80, 1, 0, 1);
        ScreenTextBackground(7);
        CheckDupe();
        return;
    }
    Entry.helpShown = true;
    OpenWindow(58, 1, 80, 1, 0, 14);
    ScreenWriteText(" PgUp ");
    ScreenPutChar(24);
    ScreenWriteText("        PgDwn ");
    ScreenPutChar(25);
    Entry.helpOffset = 0;
    ShowHelp();
}

// Writes the sender's caption on rows 22-23 in a colour (12 open, 3 closed).
static void SenderCaption(int colour, const char* text) {
    ScreenWindow(58, 22, 74, 23);
    ScreenTextBackground(0);
    ScreenTextColor(colour);
    ScreenWriteText(text);
    ScreenTextBackground(7);
    ScreenTextColor(1);
    PlaceEntryCursor();
}

// One extended key of the keyboard sender; false when it closes the sender.
static bool SenderExtended(int scan) {
    if (scan == ScanAltK) return false;
    if (scan == ScanAltH) {
        ToggleSenderHelp();
    } else if (scan == ScanAltQ || scan == ScanAltX) {
        QuitDialog();
    } else if (scan >= ScanF1 && scan <= ScanF9) {
        SendMessage(MessageTable[scan - ScanF1 + 1]);
    } else if (scan == ScanUp) {
        StepSpeed(1);
    } else if (scan == ScanDown) {
        StepSpeed(2);
    } else if (scan == ScanPgUp && Entry.helpShown && Entry.helpOffset > 13) {
        Entry.helpOffset -= 14;
        ShowHelp();
    } else if (scan == ScanPgDn && Entry.helpShown && Entry.helpOffset < 26) {
        Entry.helpOffset += 14;
        ShowHelp();
    }
    return true;
}

// One key of the keyboard sender; false when it closes the sender.
static bool SenderKey(int code) {
    if (code == 0) return SenderExtended(KeyRead());
    if (code == 27) return false;
    if (code == 13) {
        SendMessage("DE $");
    } else if (code == 19) {
        Keyer.soundOn = !Keyer.soundOn;
    } else if (code == ' ') {
        KeyerWaitMs(3 * Keying.unitMs);
    } else if (code == '+' || code == '=') {
        SendMessage(MessageTable[11]);
        int state = ComputeEntryState();
        if ((state == 3 || state == 7) && !Keyer.stopSending) {
            Loop.request = RequestLog;
            return false;
        }
    } else if (code == '-' || code == '_') {
        SendMessage(MessageTable[12]);
    } else if (code == '\\' || code == '|') {
        SendMessage(MessageTable[13]);
    } else if (code >= 34 && code <= 128) {
        KeyChar(code);
    }
    return true;
}

// Alt+K: typed characters are keyed at once until Esc or Alt+K; the transmitter is on (key-up)
// from the opening to the closing, across the messages sent from here too. Each key waits 10 ms
// first, a key typed ahead as well, so characters never follow closer than that.
void KeyboardSender() {
    if (KeyerGuardLost()) return;
    WriteKeyUp();
    Keying.senderOpen = true;
    SenderCaption(12, "KeyBoard sender:");
    for (bool open = true; open;) {
        KeyerWaitMs(10);
        RefreshClock();
        while (!KeyPressed()) {
            KeyWait(ClockIdleWaitMs(10));
            RefreshClock();
        }
        open = SenderKey(ReadUpper());
    }
    Keying.senderOpen = false;
    WriteIdle();
    SenderCaption(3, "FuncKeys sender:");
}

/* -------------------------------------------------------- speed entry */

// Alt+S: the speed typed as words per minute; odd values go one down, the rest into 6..48.
void EditSpeed() {
    char text[4];
    snprintf(text, sizeof text, "%.2s", SpeedLabel(Station.speedIndex));
    int p = 2;
    for (;;) {
        ScreenWindow(74, 22, 77, 22);
        ScreenTextBackground(7);
        ScreenTextColor(0);
        ScreenClear();
        ScreenPutChar(' ');
        ScreenWriteText(text);
        ScreenGotoXY(p, 1);
        int key = KeyRead();
        int len = (int)strlen(text);
        if (key == 13) break;
        if (key >= '0' && key <= '9') {
            int at = p - 2 < len ? p - 2 : len;
            memmove(text + at + 1, text + at, (size_t)(len - at + 1));
            text[at] = (char)key;
            text[2] = 0;
            if (p < 3) p++;
        } else if (key == 8) {
            if (p >= 3) {
                p--;
                memmove(text + p - 2, text + p - 1, (size_t)(len - p + 2));
            }
        } else if (key == 27) {
            text[0] = 0;
            p = 2;
        } else if (key == 0) {
            int scan = KeyRead();
            if (scan == ScanAltS) break;
            if (scan == ScanAltX) QuitDialog();
            else if (scan == ScanHome) p = 2;
            else if (scan == ScanLeft && p > 2) p--;
            else if (scan == ScanRight && p <= len + 1) p++;
            else if (scan == ScanEnd) p = len + 2;
            else if (scan == ScanDel && p - 2 < len) memmove(text + p - 2, text + p - 1, (size_t)(len - p + 2));
        }
    }
    if (text[0]) {
        int wpm = atoi(text);
        if (wpm % 2) wpm--;
        if (wpm < 6) wpm = 6;
        if (wpm > 48) wpm = 48;
        Station.speedIndex = SpeedIndexOfWpm(wpm);
    }
    StepSpeed(0);
}

/* ------------------------------------------------- zero character */

// Alt+0: how a 0 of the sent number is keyed: "0", the letter O or the letter T.
void EditZeroChar() {
    ScreenTextColor(0);
    ScreenWindow(58, 21, 80, 21);
    ScreenClear();
    ScreenWriteText("Send \"0\" as \" \" (+Esc)");
    for (;;) {
        ScreenWindow(71, 21, 72, 21);
        ScreenGotoXY(1, 1);
        ScreenPutChar((uint8_t)Keyer.zeroChar);
        ScreenGotoXY(1, 1);
        int key = ReadUpper();
        // An extended key is read whole: its scan code is no choice.
        if (key == 0) {
            KeyRead();
            continue;
        }
        if (key == '0' || key == 'O' || key == 'T') Keyer.zeroChar = (char)key;
        if (key == 13 || key == 27) break;
    }
    OpenWindow(58, 21, 80, 21, 0, 3);
    if (Keyer.halfBaud) ScreenWriteText("Half-baud sending");
    ScreenTextBackground(7);
    ScreenTextColor(1);
    PlaceEntryCursor();
}
