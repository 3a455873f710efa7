// Shared helpers of the keyer tests: a CW operating screen with a keying port, and the
// recorded port writes read back as spans of time and as Morse text.
#pragma once
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "keylog/core/state.h"
#include "keylog/core/worked.h"
#include "keylog/keyer/engine.h"
#include "keylog/keyer/keyer.h"
#include "tests/keylog/support.h"

// Key codes of the tests: plain codes, and the scan codes of extended keys (sent with Ext).
enum {
    KBackspace = 8, KTab = 9, KEnter = 13, KCtrlS = 19, KEsc = 27,
    SAltQ = 16, SAltW = 17, SAltT = 20, SAltS = 31, SAltH = 35, SAltK = 37, SAltX = 45,
    SF1 = 59, SF2 = 60, SF3 = 61, SF5 = 63, SF9 = 67, SF10 = 68, SHome = 71, SUp = 72, SPgUp = 73, SLeft = 75,
    SRight = 77, SEnd = 79, SDown = 80, SPgDn = 81, SIns = 82, SDel = 83, SCtrlEnd = 117, SCtrlHome = 119,
    SAltZero = 129,
};

// keylog on its CW operating screen with the Morse table, a keying port of a choice (2 = COM1)
// and the unit of the speed index.
inline void KeyerScreen(int choice = 2, int speedIndex = 13) {
    KeylogOperatingScreen(1, 1);
    BuildMorseTable();
    Station.speedIndex = speedIndex;
    OpenKeyingPort(choice);
    StepSpeed(0);
}

// Morse of the characters the tests key, as dots and dashes.
static const struct {
    const char* code;
    char c;
} KeyerCodes[] = {
    {".-", 'A'},    {"-...", 'B'},  {"-.-.", 'C'},  {"-..", 'D'},   {".", 'E'},     {"..-.", 'F'},
    {"--.", 'G'},   {"....", 'H'},  {"..", 'I'},    {".---", 'J'},  {"-.-", 'K'},   {".-..", 'L'},
    {"--", 'M'},    {"-.", 'N'},    {"---", 'O'},   {".--.", 'P'},  {"--.-", 'Q'},  {".-.", 'R'},
    {"...", 'S'},   {"-", 'T'},     {"..-", 'U'},   {"...-", 'V'},  {".--", 'W'},   {"-..-", 'X'},
    {"-.--", 'Y'},  {"--..", 'Z'},  {"-----", '0'}, {".----", '1'}, {"..---", '2'}, {"...--", '3'},
    {"....-", '4'}, {".....", '5'}, {"-....", '6'}, {"--...", '7'}, {"---..", '8'}, {"----.", '9'},
    {"-..-.", '/'}, {"..--..", '?'}, {"...-.", '"'},
};

// The length of a plain text in units: each element (1 or 3) and 1 after it, 2 more after each
// character, 3 for a space.
inline int KeyerUnitsOf(const char* text) {
    int units = 0;
    for (const char* t = text; *t; t++) {
        if (*t == ' ') {
            units += 3;
            continue;
        }
        for (auto& k : KeyerCodes)
            if (k.c == *t)
                for (const char* e = k.code; *e; e++) units += (*e == '.' ? 1 : 3) + 1;
        units += 2;
    }
    return units;
}

// One stretch of time in which the port held a value (the last one has no end: us 0).
struct KeyerSpan {
    int value;
    uint64_t us;
};

// The port writes as spans; writes of the value already held continue its span.
inline std::vector<KeyerSpan> KeyerSpans(const std::vector<HeadlessMark>& port) {
    std::vector<KeyerSpan> spans;
    uint64_t since = 0;
    for (size_t i = 0; i < port.size(); i++) {
        if (!spans.empty() && spans.back().value == port[i].value) continue;
        if (!spans.empty()) spans.back().us = port[i].us - since;
        spans.push_back({port[i].value, 0});
        since = port[i].us;
    }
    return spans;
}

// The spans as text: "u25 d40 u120 i" (i idle, u key-up, d key-down, x released; COM values),
// milliseconds with three decimals where they are not whole; the spans before first are left out.
inline std::string KeyerTimeline(const std::vector<HeadlessMark>& port, size_t first = 1) {
    std::vector<KeyerSpan> spans = KeyerSpans(port);
    std::string out;
    for (size_t i = first; i < spans.size(); i++) {
        const KeyerSpan& s = spans[i];
        char text[32];
        char name = s.value == 0 ? 'i' : s.value == 2 ? 'u' : s.value == 3 ? 'd' : s.value == -1 ? 'x' : '?';
        if (i + 1 == spans.size()) snprintf(text, sizeof text, "%c", name);
        else if (s.us % 1000 == 0) snprintf(text, sizeof text, "%c%llu ", name, (unsigned long long)(s.us / 1000));
        else snprintf(text, sizeof text, "%c%.3f ", name, s.us / 1000.0);
        out += text;
    }
    return out;
}

// The keying read as Morse at unitMs, one message after another with "|" between (an idle write
// ends a message): 1 unit on ".", 3 on "-"; off 1 unit between elements, 3 to 5 between characters,
// 6 or more a word space. The key-up before a message's first element and after its last are left
// out. A span that is no whole number of units shows as "<ms?>".
inline std::string KeyerMorse(const std::vector<HeadlessMark>& port, int unitMs) {
    std::vector<KeyerSpan> spans = KeyerSpans(port);
    std::string out, element;
    bool keyed = false;  // the message in hand has keyed an element
    auto flush = [&]() {
        if (element.empty()) return;
        char c = '#';
        for (auto& k : KeyerCodes)
            if (element == k.code) c = k.c;
        out += c;
        element.clear();
    };
    uint64_t unit = (uint64_t)unitMs * 1000;
    for (size_t i = 0; i < spans.size(); i++) {
        const KeyerSpan& s = spans[i];
        bool last = i + 1 == spans.size();
        if (s.value != 2 && s.value != 3) {
            flush();
            if (keyed) out += '|';
            keyed = false;
            continue;
        }
        bool lead = s.value == 2 && !keyed;
        bool tail = s.value == 2 && (last || (spans[i + 1].value != 3));
        if (lead || tail) continue;
        if (s.us % unit != 0) {
            flush();
            out += "<" + std::to_string(s.us / 1000.0) + "?>";
            continue;
        }
        uint64_t units = s.us / unit;
        if (s.value == 3) element += units == 1 ? "." : units == 3 ? "-" : "?", keyed = true;
        else if (units >= 6) flush(), out += ' ';
        else if (units >= 3) flush();
    }
    flush();
    if (!out.empty() && out.back() == '|') out.pop_back();
    return out;
}

// How many times the port was set to a value.
inline int KeyerWrites(const std::vector<HeadlessMark>& port, int value) {
    int n = 0;
    for (auto& m : port) n += m.value == value;
    return n;
}

// Places Texts.lst lines (given without line ends) in the options.
inline HarnessOptions WithTexts(const std::vector<std::string>& lines, HarnessOptions o = {}) {
    std::string text;
    for (auto& l : lines) text += l + "\r\n";
    o.files.push_back({"Texts.lst", text});
    return o;
}

// keylog's CW operating screen with its Texts.lst read, QQ2XYZ already worked on band 1 in this tour
// and the style asked for, then the main loop.
[[noreturn]] inline void KeyerOperateWorked(bool drav) {
    KeyerScreen(2);
    LoadTexts();
    char key[9];
    int pos;
    WorkedKey("QQ2XYZ", key);
    FindWorked(key, &pos);
    InsertWorked(key, pos);
    Worked.entries[pos].text[8] = '1';
    if (drav) ToggleStyle();
    KeylogRunPasses();
}

// The run of a script on that screen with the Texts.lst lines given.
inline HarnessResult KeyerOperate(const HarnessScript& s, const std::vector<std::string>& messages, bool drav) {
    static bool style;
    style = drav;
    return HarnessRun(s, [] { KeyerOperateWorked(style); }, WithTexts(messages));
}
