// The Morse keying engine: the keying port's values, the Morse patterns, the speeds and
// the senders that key a prepared text element by element.
//
// The engine plans, the keying executor keys: each character becomes its edges (instant, port
// value) before it begins, and the platform's executor sets the lines at those instants while the
// program goes on reading keys, drawing and refreshing the clock. A program held up (a terminal that
// stops reading) can only start the next character later; it never lengthens a key-down.
//
// Every instant follows on from the previous one, so the length of each element is its number of
// units whatever the work between two waits costs; only a wait that ends far too late starts the
// count afresh, so that one delay lengthens one space and never shortens what comes after it.
#include "keylog/keyer/engine.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "console/console.h"
#include "keylog/core/clock.h"
#include "keylog/core/opscreen.h"
#include "keylog/core/state.h"
#include "keylog/core/worked.h"
#include "keylog/keyer/keyer.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/port.h"
#include "platform/program.h"
#include "platform/screen.h"

KeyingPortState KeyingPort = {1, PortNone, 0, 0, 0, 0, 0, false, ""};
KeyingState Keying = {40, 0, 40, 40, 40, 0, false, false, false};
const char* MorseTable[256];

// A wait that ends more than this late starts the deadlines afresh from the moment it ended.
static const uint64_t KeyingSlipUs = 2000;

const SpeedEntry SpeedTable[SpeedCount + 1] = {
    {0, ""},     {20, "48"}, {21, "46"}, {22, "44"}, {23, "42"}, {24, "40"}, {25, "38"}, {26, "36"},
    {28, "34"},  {30, "32"}, {32, "30"}, {34, "28"}, {37, "26"}, {40, "24"}, {45, "22"}, {48, "20"},
    {53, "18"},  {59, "16"}, {68, "14"}, {80, "12"}, {96, "10"}, {120, "8"}, {160, "6"},
};

/* ------------------------------------------------------------ the tables */

// Fills MorseTable: every code empty, then the patterns of the sendable characters.
void BuildMorseTable() {
    for (auto& p : MorseTable) p = "";
    static const struct {
        char c;
        const char* pattern;
    } patterns[] = {
        {'"', "11131"},  {'\'', "11131"}, {'/', "31131"}, {'0', "33333"}, {'1', "13333"}, {'2', "11333"},
        {'3', "11133"},  {'4', "11113"},  {'5', "11111"}, {'6', "31111"}, {'7', "33111"}, {'8', "33311"},
        {'9', "33331"},  {'?', "113311"}, {'A', "13"},    {'B', "3111"},  {'C', "3131"},  {'D', "311"},
        {'E', "1"},      {'F', "1131"},   {'G', "331"},   {'H', "1111"},  {'I', "11"},    {'J', "1333"},
        {'K', "313"},    {'L', "1311"},   {'M', "33"},    {'N', "31"},    {'O', "333"},   {'P', "1331"},
        {'Q', "3313"},   {'R', "131"},    {'S', "111"},   {'T', "3"},     {'U', "113"},   {'V', "1113"},
        {'W', "133"},    {'X', "3113"},   {'Y', "3133"},  {'Z', "3311"},
    };
    for (auto& p : patterns) MorseTable[(uint8_t)p.c] = p.pattern;
}

// The pattern of a code; "" for codes without one (and before the table is built).
static const char* PatternOf(int code) {
    if (code < 0 || code > 255 || !MorseTable[code]) return "";
    return MorseTable[code];
}

// The label of a speed index, clamped to the table.
const char* SpeedLabel(int index) {
    if (index < 1) index = 1;
    if (index > SpeedCount) index = SpeedCount;
    return SpeedTable[index].label;
}

// The index whose label is wpm; 0 when no label matches.
int SpeedIndexOfWpm(int wpm) {
    char text[8];
    snprintf(text, sizeof text, "%d", wpm);
    for (int i = 1; i <= SpeedCount; i++)
        if (strcmp(SpeedTable[i].label, text) == 0) return i;
    return 0;
}

// The unit of a speed index, clamped to the table.
static int UnitOf(int index) {
    if (index < 1) index = 1;
    if (index > SpeedCount) index = SpeedCount;
    return SpeedTable[index].unitMs;
}

/* ---------------------------------------------------------- the port */

// COM: bit 0 DTR is the key, bit 1 RTS is on while sending. LPT: the control register's low
// bits (0 STROBE, 2 INIT, 3 SELECT IN) under its upper four bits as found.
void ComputeKeyingValues(int kind, uint8_t found, uint8_t* idle, uint8_t* keyUp, uint8_t* keyDown) {
    if (kind == PortLpt) {
        uint8_t b = found & 0xF0;
        *idle = (uint8_t)(b + 8);
        *keyUp = (uint8_t)(b + 13);
        *keyDown = (uint8_t)(b + 5);
        return;
    }
    *idle = 0;
    *keyUp = 2;
    *keyDown = 3;
}

// The notice for a port that cannot be opened; Alt+X leaves the program.
static void PortNotice(int choice) {
    static const char* const names[8] = {"", "NONE", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2"};
    char line[40];
    snprintf(line, sizeof line, "  KEYING PORT %s CANNOT BE OPENED", names[choice]);
    OpenWindow(10, 5, 47, 8, 1, 15);
    ScreenWriteText(line);
    ScreenNewLine();
    ScreenWriteText("  (keying gives the sidetone only)");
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

// Opens the port of a choice and writes its idle value. The found value stays 0: the parallel-port
// driver shows only the four low bits of the control register, and those of a serial port's modem
// control register that can be set are DTR and RTS; the platform puts the lines back as it found them.
int OpenKeyingPort(int choice) {
    KeyingPort.choice = choice;
    KeyingPort.kind = PortNone;
    KeyingPort.index = 0;
    KeyingPort.found = 0;
    KeyingPort.tried = true;
    KeyingPort.device[0] = 0;
    int kind = choice >= 2 && choice <= 5 ? PortCom : choice == 6 || choice == 7 ? PortLpt : PortNone;
    int index = kind == PortCom ? choice - 1 : kind == PortLpt ? choice - 5 : 0;
    ComputeKeyingValues(kind, KeyingPort.found, &KeyingPort.idle, &KeyingPort.keyUp, &KeyingPort.keyDown);
    if (kind == PortNone) return PortFailed;
    int result = PortOpen(kind, index, KeyingPort.device, sizeof KeyingPort.device);
    if (result == PortBusy) {
        KeyingPort.choice = 1;
        return result;
    }
    if (result != PortOpened) {
        PortNotice(choice);
        return result;
    }
    KeyingPort.kind = kind;
    KeyingPort.index = index;
    WriteIdle();
    return result;
}

// After the port choice: the patterns, the messages once more, the port, the sound device, the unit
// of the speed read.
void StartKeyer(int choice) {
    BuildMorseTable();
    ReloadTexts();
    if (!KeyingPort.tried || KeyingPort.choice != choice) OpenKeyingPort(choice);
    SpeakerReady();
    Keying.unitMs = UnitOf(Station.speedIndex);
}

/* ------------------------------------------------------------ the timeline */

// The time of the next planned change and where the next wait counts from: the deadline just
// reached, or now when it is long past (the start of a text, or a program held up for a while); the
// deadlines then start afresh from here.
static uint64_t EdgeUs() {
    uint64_t now = ClockUs();
    if (now > Keying.deadlineUs + KeyingSlipUs) Keying.deadlineUs = now;
    return Keying.deadlineUs;
}

// How long before an instant of the keying the program wakes to plan what follows it: the plan's lead,
// less a fortieth (see WaitForInstant).
static uint64_t WakeLeadUs() { return PortPlanLeadUs() - PortPlanLeadUs() / 40; }

// The first edge of a character planned now: on the deadline, but never sooner than aheadUs from now
// (then the character begins a little later, whole).
static uint64_t PlanStartUs(uint64_t aheadUs) {
    uint64_t start = EdgeUs(), soonest = ClockUs() + aheadUs;
    if (start < soonest) start = Keying.deadlineUs = soonest;
    return start;
}

// Where the timeline stands: the end of what is still planned (never more than the lead ahead of
// now), or now once that has passed. A deadline further on belongs to another clock and is forgotten.
static uint64_t TimelineUs() {
    uint64_t now = ClockUs();
    if (Keying.deadlineUs < now || Keying.deadlineUs > now + PortPlanLeadUs()) return now;
    return Keying.deadlineUs;
}

// One of the port's values, planned where the timeline stands.
static void WritePort(uint8_t value) {
    if (KeyingPort.kind == PortNone) return;
    PortEdge edge = {TimelineUs(), value};
    PortPlan(&edge, 1);
}

// Writes the idle value.
void WriteIdle() {
    WritePort(KeyingPort.idle);
    Keying.transmitting = false;
}

// Writes the key-up value.
void WriteKeyUp() {
    WritePort(KeyingPort.keyUp);
    Keying.transmitting = true;
}

// Writes the key-down value; a port whose guard is lost ends the message instead (its lines stay low).
void WriteKeyDown() {
    if (PortGuardLost()) Keyer.stopSending = true;
    WritePort(KeyingPort.keyDown);
    Keying.transmitting = true;
}

// Puts the keying port back at quit: the tone off, the lines as found, the device released.
void RestoreKeyingPort() {
    SpeakerOff();
    SpeakerStop();
    PortClose();
    KeyingPort.kind = PortNone;
    Keying.transmitting = false;
}

/* --------------------------------------------------------------- waits */

// The program's wait while the keying executor keys: the screen shown, the clock refreshed and the
// keys read as they come (handed to the in-sending handler when read is set, else left in the queue),
// until the monotonic time untilUs. Keys still waiting at the end are handled then.
static void SendingWait(uint64_t untilUs, bool read) {
    for (;;) {
        uint64_t now = ClockUs();
        if (now >= untilUs) break;
        int tickMs = ClockIdleWaitMs(1000);
        uint64_t tickUs = now + (uint64_t)(tickMs > 0 ? tickMs : 1) * 1000;
        ClockWaitInputUntilUs(tickUs < untilUs ? tickUs : untilUs);
        RefreshClock();
        if (read && ClockUs() < untilUs)
            while (KeyQueueCount() > 0) HandleKeyWhileSending();
    }
    if (read)
        while (KeyPressed()) HandleKeyWhileSending();
}

// Waits for an instant of the keying as far as the program must: up to the lead before it, where the
// next character is planned. The wake-up is put half a millisecond (a fortieth of the lead) after that
// point: a lead of a whole number of units would otherwise wake the program on the very instants the
// keying thread writes its edges, and the wake-up's interrupt can reach the thread in its last moments.
static void WaitForInstant(uint64_t atUs, bool read) {
    uint64_t early = WakeLeadUs();
    SendingWait(atUs > early ? atUs - early : 0, read);
}

// Waits us on from the last deadline (keys read meanwhile wait in the queue).
static void WaitOnDeadline(uint64_t us) {
    Keying.deadlineUs = EdgeUs() + us;
    WaitForInstant(Keying.deadlineUs, false);
}

// Waits ms on the keying deadlines.
void KeyerWaitMs(int ms) {
    if (ms > 0) WaitOnDeadline((uint64_t)ms * 1000);
}

// Waits one current unit, then hands every waiting key to the in-sending handler.
static void WaitUnitAndRead() {
    Keying.deadlineUs = EdgeUs() + (uint64_t)Keying.currentUnit * 1000;
    WaitForInstant(Keying.deadlineUs, true);
}

// Waits until everything planned has been keyed: the edges of the message are behind (half a
// millisecond behind where there is a lead, so as not to wake on the last edge's very instant).
static void WaitForTimelineEnd() { SendingWait(Keying.deadlineUs + PortPlanLeadUs() / 40, false); }

/* ------------------------------------------------------------ planning */

// Plans the elements of a pattern from start on at unit (element d units down, one unit up between
// two): the port's edges to the keying executor and the sidetone's to the speaker, all before the
// first begins. Returns the instant of the last key-up.
static uint64_t PlanElements(const char* pattern, uint64_t start, uint64_t downLessUs, uint64_t unitUs,
                             uint64_t gapUs) {
    if (PortGuardLost()) {  // its lines stay low: the message ends instead of keying the character
        Keyer.stopSending = true;
        return start;
    }
    PortEdge edges[2 * 8];
    int n = 0;
    uint64_t at = start;
    for (const char* d = pattern; *d && n + 2 <= (int)(sizeof edges / sizeof edges[0]); d++) {
        if (d != pattern) at += gapUs;
        edges[n++] = {at, KeyingPort.keyDown};
        if (Keyer.soundOn) SpeakerOnAt(SidetoneHz, at);
        at += unitUs * (uint64_t)(*d - '0') - downLessUs;
        edges[n++] = {at, KeyingPort.keyUp};
        SpeakerOffAt(at);
    }
    if (KeyingPort.kind != PortNone) PortPlan(edges, n);
    Keying.transmitting = true;
    return at;
}

// Key-up and the transmitter lead time, in which the sidetone's stream starts; the deadlines of the
// message count from here.
void BeginMessage() {
    Keying.deadlineUs = TimelineUs();
    WriteKeyUp();
    if (Keyer.soundOn) SpeakerStart();
    WaitOnDeadline((uint64_t)LeadTimeMs * 1000);
}

// The transmitter released and the tone's stream ended once the message's last edge is behind; inside
// the keyboard sender the transmitter stays on (key-up) until the sender closes.
void EndMessage() {
    if (!Keying.senderOpen || !Keying.transmitting) WriteIdle();
    SpeakerOffAt(TimelineUs());
    WaitForTimelineEnd();
    SpeakerStop();
}

/* ---------------------------------------------------------- the senders */

// One character of a running text: its elements planned at the current unit before the first begins,
// then the character space. A character once begun is keyed whole at the unit it began with (a dash
// cut short would put another letter on the air); keys are read meanwhile on its unit steps, and a
// speed step or Esc acts from the character space on. Esc ends the text after its character space.
void SendChar(int code) {
    if (code < 34 || code > 90) return;
    const char* pattern = PatternOf(code);
    if (*pattern) {
        uint64_t unit = (uint64_t)Keying.currentUnit * 1000;
        uint64_t look = PlanStartUs(PortPlanLeadUs() / 4);  // the plan reaches the keying executor in time
        uint64_t lastUp = PlanElements(pattern, look, 0, unit, unit);
        for (const char* d = pattern; *d; d++) {
            if (d != pattern) {
                look += unit;
                WaitForInstant(look, true);
            }
            for (int n = 0; n < *d - '0'; n++) {
                look += unit;
                WaitForInstant(look, true);
            }
        }
        Keying.deadlineUs = lastUp;
        WaitUnitAndRead();
    }
    RefreshClock();
    for (int n = 0; n < 2; n++) WaitUnitAndRead();
    if (Keying.delInCall) {
        Keying.delInCall = false;
        CheckDupe();
    }
}

// One typed character at the global unit U: elements of U x d - 5 ms, gaps of U - 3 ms, then 2U - 10 ms.
// A transmitter written idle meanwhile is first switched on alone, the lead time before the key.
void KeyChar(int code) {
    int u = Keying.unitMs;
    const char* pattern = PatternOf(code);
    if (*pattern && !Keying.transmitting) {
        BeginMessage();
    } else if (*pattern && Keyer.soundOn) {
        SpeakerStart();
    }
    if (*pattern) {
        uint64_t unit = (uint64_t)u * 1000;
        // A character typed while nothing is keyed is planned as far ahead as a running text's are:
        // its sidetone (a stream of its own, written a lead ahead of what is heard) then sounds on
        // its key edges. The key follows the typing by the plan's lead, 20 ms: no one notices.
        uint64_t lastUp = PlanElements(pattern, PlanStartUs(WakeLeadUs()), 5000, unit, unit - 3000);
        Keying.deadlineUs = lastUp + unit - 3000;
        WaitForTimelineEnd();
        SpeakerStop();
    }
    KeyerWaitMs(2 * u - 10);
}

// Puts a text right after position at of buf (capacity SendTextCapacity), cut at the capacity.
static void InsertAfter(char* buf, int at, const char* text) {
    char tail[SendTextCapacity + 1];
    snprintf(tail, sizeof tail, "%s", buf + at);
    snprintf(buf + at, (size_t)(SendTextCapacity + 1 - at), "%s%s", text, tail);
}

// Sets all three units of the running text to the unit of a speed index.
static void UseSpeedIndex(int index) {
    Station.speedIndex = index;
    Keying.normalUnit = Keying.textUnit = Keying.currentUnit = UnitOf(index);
}

// "@": the call-sign field keyed as it stands (re-read for every character), or the last call
// put into the text when the field is empty.
static void SendStationCall(char* buf, int at) {
    Keying.currentUnit = Keying.normalUnit;
    if (!Entry.call[0]) {
        InsertAfter(buf, at + 1, Station.lastCall);
        return;
    }
    for (int k = 0; k < (int)strlen(Entry.call) && !Keyer.stopSending; k++) SendChar((uint8_t)Entry.call[k]);
    if (!Keyer.stopSending) WaitOnDeadline((uint64_t)Keying.currentUnit * 1000);
}

// Keys a prepared text: characters, word spaces, the marks "@", "#", "$", "+" and "-".
void SendText(const char* text) {
    char buf[SendTextCapacity + 1];
    snprintf(buf, sizeof buf, "%s", text);
    Keying.normalUnit = Keying.unitMs;
    Keying.textUnit = Keyer.halfBaud ? 2 * Keying.normalUnit / 3 : Keying.normalUnit;
    Keying.currentUnit = Keying.textUnit;
    Keying.steps = 0;
    Keying.delInCall = false;
    int remembered = Station.speedIndex;
    Keyer.stopSending = false;
    for (int i = 0; buf[i] && !Keyer.stopSending; i++) {
        uint8_t c = (uint8_t)buf[i];
        if (c == ' ') {  // keys typed in a word space wait for the next character, or for the entry line
            WaitOnDeadline((uint64_t)Keying.currentUnit * 3000);
            Keying.currentUnit = Keying.textUnit;
        } else if (c == '@') {
            SendStationCall(buf, i);
        } else if (c == '#' || c == '$') {
            Keying.currentUnit = Keying.normalUnit;
        } else if (c == '+') {
            UseSpeedIndex(Station.speedIndex > 5 ? Station.speedIndex - 5 : 1);
        } else if (c == '-') {
            if (Station.speedIndex < 18) UseSpeedIndex(Station.speedIndex + 5);
        } else if (c == '"' || (c >= '/' && c <= 'Z')) {
            SendChar(c);
        }
    }
    // The marks' speeds end with the text; the steps the operator made while it was keyed stay.
    Station.speedIndex = remembered;
    if (Keying.steps != 0) {
        Station.speedIndex = std::min(std::max(remembered + Keying.steps, 1), (int)SpeedCount);
        StepSpeed(0);
    }
}

/* ---------------------------------------------------------------- speed */

// One speed step (1 faster, 2 slower, 0 none), the label redrawn and the unit taken from the table.
void StepSpeed(int direction) {
    if (Station.speedIndex < 1) Station.speedIndex = 1;
    if (Station.speedIndex > SpeedCount) Station.speedIndex = SpeedCount;
    if (direction == 1 && Station.speedIndex > 1) Station.speedIndex--;
    if (direction == 2 && Station.speedIndex < SpeedCount) Station.speedIndex++;
    OpenWindow(74, 22, 77, 22, 0, 3);
    char text[8];
    snprintf(text, sizeof text, "%3s", SpeedLabel(Station.speedIndex));
    ScreenWriteText(text);
    Keying.unitMs = UnitOf(Station.speedIndex);
    ScreenTextBackground(7);
    ScreenTextColor(1);
    PlaceEntryCursor();
}
