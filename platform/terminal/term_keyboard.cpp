// The terminal's keyboard reports: at start the program asks which ones the
// terminal offers and takes the best, so that a key and a quick Esc before it
// stay two keys wherever the terminal can say which is which.
//
// The kitty keyboard protocol (flag 1, "disambiguate escape codes") comes
// first: Esc, every Alt and Ctrl key and the keypad then arrive as sequences of
// their own, so an Esc byte is never the start of an Alt key and the Esc key is
// complete the moment it arrives. Otherwise xterm's modifyOtherKeys at level 2,
// where the terminal says it took it: Alt and Ctrl keys arrive as sequences, the
// Esc key still as a bare byte. A terminal that answers neither query keeps the
// decoding of keys that terminals have always sent. The answers come back in one
// round trip, ended by the terminal's reply to the primary device attributes
// query that every terminal answers; a terminal that answers nothing costs the
// start KeyboardAnswerMs. Bracketed paste is asked of every terminal: a paste
// then arrives marked and is text, never keys.
#include <errno.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "platform/keys.h"
#include "platform/terminal/term_state.h"

// How long the start waits for the terminal's answers.
enum { KeyboardAnswerMs = 300 };

// Asked of every terminal: the kitty protocol's flags, then the device attributes, which end the answers.
static const char KittyQuery[] = "\033[?u";
static const char AttributesQuery[] = "\033[c";
// Asked of xterm-like terminals after modifyOtherKeys level 2 was set: the level it now has.
static const char ModifyOtherKeysQuery[] = "\033[?4m";
// The kitty protocol's flag 1 pushed, and popped again at the end.
static const char KittyPush[] = "\033[>1u";
static const char KittyPop[] = "\033[<u";
// modifyOtherKeys back to the terminal's configured value, where kitty's protocol takes over.
static const char ModifyOtherKeysOff[] = "\033[>4m";
// With modifyOtherKeys at level 2 an Alt key comes as its sequence; should the terminal not use it
// for one, the Esc in front of Alt is turned off again, so that Alt sets the eighth bit (which is
// never mistaken for Esc) instead of sending an Esc. The end restores the mode saved at the start.
static const char EscBeforeAltOff[] = "\033[?1036l\033[?1039l";
// Bracketed paste on, and off again at the end.
static const char PasteOn[] = "\033[?2004h";
static const char PasteOff[] = "\033[?2004l";

// What the terminal answered.
struct KeyboardAnswers {
    bool kitty;            // it answered the kitty protocol's query
    int modifyOtherKeys;   // the level of modifyOtherKeys it reported, -1 when it did not
    bool attributes;       // its device attributes came: nothing more will
};

// Reads the numeric parameters after a CSI's private marker ("4;2" gives 4 and 2); their count.
static int AnswerParams(const uint8_t* p, int len, int* out, int max) {
    int n = 0, value = 0;
    bool any = false;
    for (int i = 0; i < len; i++) {
        if (p[i] >= '0' && p[i] <= '9') {
            value = value * 10 + (p[i] - '0');
            any = true;
        } else if (p[i] == ';') {
            if (n < max) out[n] = value;
            n++;
            value = 0;
        }
    }
    if (any || n > 0) {
        if (n < max) out[n] = value;
        n++;
    }
    return n;
}

// Takes one complete CSI answer (marker, parameters and final byte); false when it is none of ours.
static bool TakeAnswer(uint8_t marker, const uint8_t* params, int len, uint8_t final, KeyboardAnswers* a) {
    if (marker == '?' && final == 'u') {
        a->kitty = true;
        return true;
    }
    if (marker == '?' && final == 'c') {
        a->attributes = true;
        return true;
    }
    if (marker == '>' && final == 'm') {
        int p[2] = {0, 0};
        if (AnswerParams(params, len, p, 2) >= 1 && p[0] == 4) a->modifyOtherKeys = p[1];
        return true;
    }
    return false;
}

// Finds the answers in the bytes read; the bytes that are no answer (keys typed meanwhile) are kept
// in front, their count returned.
static int TermKeyboardParseAnswers(uint8_t* bytes, int len, KeyboardAnswers* a) {
    int kept = 0, i = 0;
    while (i < len) {
        if (bytes[i] == 0x1B && i + 2 < len && bytes[i + 1] == '[' && (bytes[i + 2] == '?' || bytes[i + 2] == '>')) {
            int j = i + 3;
            while (j < len && bytes[j] >= 0x20 && bytes[j] <= 0x3F) j++;
            if (j < len && bytes[j] >= 0x40 && bytes[j] <= 0x7E &&
                TakeAnswer(bytes[i + 2], bytes + i + 3, j - (i + 3), bytes[j], a)) {
                i = j + 1;
                continue;
            }
        }
        bytes[kept++] = bytes[i++];
    }
    return kept;
}

// True when the answers so far end with a complete device attributes reply.
static bool AnswersEnded(uint8_t* bytes, int len) {
    KeyboardAnswers a = {false, -1, false};
    uint8_t copy[512];
    memcpy(copy, bytes, (size_t)len);
    TermKeyboardParseAnswers(copy, len, &a);
    return a.attributes;
}

// True when TERM begins with a name.
static bool TermNameStarts(const char* prefix) {
    const char* term = getenv("TERM");
    return term && strncmp(term, prefix, strlen(prefix)) == 0;
}

// Keys typed while the terminal answered, for the decoder once it starts.
static uint8_t Meanwhile[512];
static int MeanwhileLen;

// Asks the terminal (standard input raw, before the reader starts) which reports it offers, chooses
// the best, and tells the decoder; TermKeyboardTurnOn then turns it on.
void TermKeyboardStart(bool xtermLike) {
    if (xtermLike) TermWriteAll(ModifyOtherKeysQuery, sizeof ModifyOtherKeysQuery - 1);
    TermWriteAll(KittyQuery, sizeof KittyQuery - 1);
    TermWriteAll(AttributesQuery, sizeof AttributesQuery - 1);
    uint8_t bytes[sizeof Meanwhile];
    int len = 0;
    uint64_t end = TermMonoMs() + KeyboardAnswerMs;
    while (len < (int)sizeof bytes && !AnswersEnded(bytes, len)) {
        uint64_t now = TermMonoMs();
        if (now >= end) break;
        struct pollfd p = {0, POLLIN, 0};
        int ready = poll(&p, 1, (int)(end - now));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || !(p.revents & POLLIN)) break;
        ssize_t n = read(0, bytes + len, sizeof bytes - (size_t)len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        len += (int)n;
    }
    KeyboardAnswers a = {false, -1, false};
    MeanwhileLen = TermKeyboardParseAnswers(bytes, len, &a);
    memcpy(Meanwhile, bytes, (size_t)MeanwhileLen);
    Term.kittyKeys = a.kitty;
    Term.modifyOtherKeys2 = !a.kitty && a.modifyOtherKeys == 2;
    Term.kittyOverXterm = a.kitty && xtermLike;
    bool unambiguous = Term.kittyKeys || Term.modifyOtherKeys2;
    // alacritty sends its keypad's Enter as a line feed and has no Ctrl+Enter of that form
    bool lfIsEnter = unambiguous || TermNameStarts("alacritty");
    KeyDecoderUseKeyboard(unambiguous, lfIsEnter, TermNameStarts("rxvt"));
}

// Turns on what TermKeyboardStart chose, once the reset bytes know how to turn it off: the kitty
// protocol's flag (modifyOtherKeys back to its own value under it), Alt as the eighth bit where
// modifyOtherKeys carries the Alt keys, and bracketed paste.
void TermKeyboardTurnOn() {
    if (Term.kittyKeys) {
        if (Term.kittyOverXterm) TermWriteAll(ModifyOtherKeysOff, sizeof ModifyOtherKeysOff - 1);
        TermWriteAll(KittyPush, sizeof KittyPush - 1);
    }
    if (Term.modifyOtherKeys2) TermWriteAll(EscBeforeAltOff, sizeof EscBeforeAltOff - 1);
    TermWriteAll(PasteOn, sizeof PasteOn - 1);
}

// Hands the keys typed while the terminal answered to the decoder.
void TermKeyboardTypedMeanwhile() {
    if (MeanwhileLen > 0) KeyDecoderFeed(Meanwhile, MeanwhileLen, TermMonoMs());
    MeanwhileLen = 0;
}

// The bytes that put the keyboard back as the terminal had it: the kitty protocol popped, bracketed
// paste off (modifyOtherKeys is put back with the other xterm modes).
const char* TermKeyboardEndBytes() {
    static char bytes[sizeof KittyPop + sizeof PasteOff];
    strcpy(bytes, Term.kittyKeys ? KittyPop : "");
    strcat(bytes, PasteOff);
    return bytes;
}

// Puts the keyboard back at an orderly end.
void TermKeyboardEnd() {
    if (Term.kittyKeys) TermWriteAll(KittyPop, sizeof KittyPop - 1);
    TermWriteAll(PasteOff, sizeof PasteOff - 1);
}
