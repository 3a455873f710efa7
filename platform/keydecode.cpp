// The key decoder: terminal input bytes in, DOS key codes out.
//
// A state machine fed one byte at a time finds where each key's bytes end: a
// plain byte, a UTF-8 character, or an escape sequence in one of the forms
// terminals use (CSI, SS3, the Linux console's "ESC [ [", an Esc before
// another key for Alt, a character with its eighth bit set for Alt). A
// finished sequence is looked up in the key table
// (keydecode_table.cpp). Because the machine keeps its place between calls,
// input split across reads decodes the same as input read at once; a sequence
// that is not a key is dropped whole, never leaked as typed characters. An Esc
// with nothing after it counts as the Esc key once KeyEscDelayMs pass without
// another byte. The strings a terminal sends unasked (OSC colour reports, DCS,
// APC, PM and SOS) are swallowed whole up to their ST or BEL. A bracketed paste
// types only the field characters of its first line; nothing in it acts as a
// key. Where the terminal's keyboard is unambiguous (its Alt keys come as
// sequences), an Esc before a character is the Esc key and that character.
#include <string.h>

#include "platform/keydecode.h"
#include "platform/keys.h"

// Where the decoder is inside a key's bytes.
enum DecodeState : uint8_t {
    DecodeGround,    // between keys
    DecodeEsc,       // after an Esc
    DecodeEscEsc,    // after two Escs: two Esc keys, or Alt with a sequence
    DecodeCsi,       // inside "ESC [": parameters and intermediates up to a final byte
    DecodeConsole,   // after the Linux console's "ESC [ [": one letter to come
    DecodeSs3,       // after "ESC O": an optional modifier, then a final byte
    DecodeUtf8,      // inside a UTF-8 character
    DecodeDrop,      // inside an over-long sequence: dropping to its final byte
    DecodeSkip,      // dropping the raw bytes of an X10 mouse report
    DecodeString,    // inside an OSC, DCS, APC, PM or SOS string: dropping to its ST or BEL
    DecodeStringEsc, // an Esc inside such a string: the ST's backslash, or a new sequence
    DecodePaste,     // inside a bracketed paste: its text up to the end marker
};

// Longest escape sequence collected; a longer one is dropped up to its end.
enum { KeySeqMax = 32 };

// How long a terminal's string may pause between its bytes before what is left of it counts as
// typed again: far longer than a terminal takes, so a report split by the line stays swallowed.
enum { KeyStringGapMs = 250 };

// The decoder and the partial key it holds.
struct KeyDecoderRecord {
    uint8_t state;            // a DecodeState
    bool alt;                 // an extra Esc came before the sequence or character (Alt held)
    uint8_t seq[KeySeqMax];   // the escape sequence so far, from its Esc
    int len;                  // bytes in seq
    uint32_t codepoint;       // the UTF-8 character so far
    int left;                 // UTF-8 continuation bytes, or mouse report bytes, still to come
    uint64_t deadlineMs;      // when a partial key times out; 0 between keys
    bool stringData;          // the string in hand has bytes after its opener (it is no Alt key)
    uint8_t lead;             // the first byte of the UTF-8 character in hand
    bool leadOnly;            // no continuation byte has come after it yet
    int pasteMatch;           // bytes of the paste's end marker matched so far
    bool pasteLineEnded;      // the paste's first line has ended: the rest of it is dropped
};
static KeyDecoderRecord Decoder;

// What the terminal's keyboard can tell apart, learnt at start; a reset of the decoder keeps it.
struct KeyboardModeRecord {
    bool unambiguous;  // Alt keys and (where the terminal says so) Esc come as sequences of their own:
                       // an Esc byte before a character is the Esc key, never Alt
    bool lfIsEnter;    // Ctrl+Enter comes as a sequence, so a bare line feed is the keypad's Enter
    bool rxvtKeypad;   // the keypad's "ESC O p".."ESC O y" are rxvt's editing keys (NumLock off)
};
static KeyboardModeRecord KeyboardMode;

// The bytes that open and close a bracketed paste.
static const char PasteStart[] = "\033[200~";
static const char PasteEnd[] = "\033[201~";

// The terminal's character set: UTF-8, or single bytes (where 0xA0-0xFF is Alt with a character).
static bool DecoderUtf8 = true;

/* ---------------------------------------------------------------- output */

// Sends one decoded code to the key queue; 0 is no key.
static void EmitCode(uint16_t code) {
    if (code == 0) return;
    if (code & KeyExt) KeyQueuePushExtended((uint8_t)code);
    else KeyQueuePush((uint8_t)code);
}

// A byte below 0x80 typed on its own: Backspace is 8 whichever byte the terminal sends, and a line
// feed is the keypad's Enter where Ctrl+Enter cannot send it.
static void EmitPlain(uint8_t b) {
    if (b == 0x7F) b = 8;
    if (b == 0x0A && KeyboardMode.lfIsEnter) b = 13;
    EmitCode(b);  // NUL (Ctrl+Space, Ctrl+@) has no code of its own and is dropped
}

// An Esc followed by a byte below 0x80 that starts no sequence: Alt with that key. Before a
// control key other than Backspace, Tab and Enter it is Esc typed quickly: the PC has no
// Alt code for those.
static void EmitAltByte(uint8_t b) {
    if (b < 0x20 && b != 8 && b != 9 && b != 13) {
        EmitCode(27);
        EmitPlain(b);
        return;
    }
    EmitCode(KeyCharCode(b, ModAlt));
}

// A character from U+00A0 to U+00FF (or such a byte from a terminal not in UTF-8) is the eighth-bit
// form of Alt: the terminal set the top bit of the character typed with Alt (ø is Alt+x).
static uint16_t CharCode(uint32_t ch, bool alt) {
    if (ch >= 0xA0 && ch <= 0xFF) return KeyCharCode(ch & 0x7F, ModAlt);
    return KeyCharCode(ch, alt ? ModAlt : 0);
}

// A finished escape sequence: its key, or nothing when it is not one. Where the keyboard is
// unambiguous an Esc before a sequence is the Esc key and the sequence's own key.
static void EmitSequence() {
    if (Decoder.alt && KeyboardMode.unambiguous) {
        EmitCode(27);
        Decoder.alt = false;
    }
    int code = KeySequenceCode(Decoder.seq, Decoder.len, Decoder.alt, KeyboardMode.rxvtKeypad);
    if (code > 0) EmitCode((uint16_t)code);
}

// True when the sequence in hand opens a bracketed paste.
static bool SequenceOpensPaste() {
    return Decoder.len == (int)sizeof PasteStart - 1 && memcmp(Decoder.seq, PasteStart, sizeof PasteStart - 1) == 0;
}

// True for the characters a paste may type: those a call or an exchange field takes. Every
// other character, and every control byte, is dropped: nothing inside a paste acts as a key.
static bool PastesAsText(uint8_t b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '/' || b == '?';
}

// One byte of a paste's text: up to its first line end, the field characters are typed.
static void PasteByte(uint8_t b) {
    if (b == '\r' || b == '\n') Decoder.pasteLineEnded = true;
    else if (!Decoder.pasteLineEnded && PastesAsText(b)) EmitCode(b);
}

/* ---------------------------------------------------------------- states */

// Starts collecting an escape sequence at its Esc.
static void StartEscape() {
    Decoder.state = DecodeEsc;
    Decoder.alt = false;
    Decoder.stringData = false;
    Decoder.seq[0] = 0x1B;
    Decoder.len = 1;
}

// Appends a byte to the sequence; false when the sequence would be over-long.
static bool AppendByte(uint8_t b) {
    if (Decoder.len >= KeySeqMax) return false;
    Decoder.seq[Decoder.len++] = b;
    return true;
}

// Starts a UTF-8 character at its first byte; a byte that cannot start one is dropped. A terminal not
// in UTF-8 sends each character as one byte: there 0xA0-0xFF are Alt keys and the C1 controls
// nothing, but a byte that can start a UTF-8 character waits for the rest all the same (a UTF-8
// terminal under another locale), and is an Alt key when none follows.
static void StartUtf8(uint8_t b, bool alt) {
    int more = b >= 0xC2 && b <= 0xDF ? 1 : b >= 0xE0 && b <= 0xEF ? 2 : b >= 0xF0 && b <= 0xF4 ? 3 : 0;
    if (more == 0) {
        if (!DecoderUtf8 && b >= 0xA0) EmitCode(CharCode(b, alt));
        Decoder.state = DecodeGround;
        Decoder.alt = false;
        return;
    }
    Decoder.state = DecodeUtf8;
    Decoder.alt = alt;
    Decoder.lead = b;
    Decoder.leadOnly = true;
    Decoder.codepoint = b & (0x3F >> more);
    Decoder.left = more;
}

// In a terminal not in UTF-8, a lead byte with no continuation after it was the byte of an Alt key.
static void EmitLoneLead() {
    if (!DecoderUtf8 && Decoder.leadOnly) EmitCode(CharCode(Decoder.lead, Decoder.alt));
}

// True for the byte after an Esc that opens a terminal string: OSC, DCS, APC, PM, SOS.
static bool OpensString(uint8_t b) { return b == ']' || b == 'P' || b == '_' || b == '^' || b == 'X'; }

// Ends the key in hand and returns to the ground state.
static void ToGround() {
    Decoder.state = DecodeGround;
    Decoder.alt = false;
    Decoder.stringData = false;
    Decoder.len = 0;
}

// Takes one byte; returns false when the byte must be taken again from the ground state.
static bool StepByte(uint8_t b) {
    switch (Decoder.state) {
        case DecodeGround:
            if (b == 0x1B) StartEscape();
            else if (b >= 0x80) StartUtf8(b, false);
            else EmitPlain(b);
            return true;
        case DecodeEsc:
            if (b == '[' || b == 'O') {
                AppendByte(b);
                Decoder.state = b == '[' ? DecodeCsi : DecodeSs3;
            } else if (OpensString(b)) {
                AppendByte(b);
                Decoder.state = DecodeString;
                Decoder.stringData = false;
            } else if (b == 0x1B) {
                Decoder.state = DecodeEscEsc;
            } else if (KeyboardMode.unambiguous) {
                EmitCode(27);  // Alt keys come as sequences: this is the Esc key, then a key of its own
                ToGround();
                return false;
            } else if (b >= 0x80) {
                StartUtf8(b, true);
            } else {
                EmitAltByte(b);
                ToGround();
            }
            return true;
        case DecodeEscEsc:
            if ((b == '[' || b == 'O') && !KeyboardMode.unambiguous) {
                AppendByte(b);
                Decoder.state = b == '[' ? DecodeCsi : DecodeSs3;
                Decoder.alt = true;
                return true;
            }
            EmitCode(27);  // the first Esc stands alone; the second goes on with this byte
            Decoder.state = DecodeEsc;
            return StepByte(b);
        case DecodeCsi:
            if (Decoder.len == 2 && b == '[') {
                AppendByte(b);
                Decoder.state = DecodeConsole;
            } else if (Decoder.len == 2 && b == 'M') {
                Decoder.state = DecodeSkip;  // X10 mouse report: three raw bytes follow
                Decoder.left = 3;
            } else if ((b >= 0x40 && b <= 0x7E) || b == '$') {  // '$' ends rxvt's Shift forms
                AppendByte(b);
                if (SequenceOpensPaste()) {
                    if (Decoder.alt) EmitCode(27);  // an Esc typed just before the paste
                    ToGround();
                    Decoder.state = DecodePaste;
                    Decoder.pasteMatch = 0;
                    Decoder.pasteLineEnded = false;
                    return true;
                }
                EmitSequence();
                ToGround();
            } else if (b >= 0x20 && b <= 0x3F) {
                if (!AppendByte(b)) Decoder.state = DecodeDrop;
            } else {
                ToGround();  // an Esc, a control or a non-ASCII byte breaks the sequence: drop it
                return false;
            }
            return true;
        case DecodeConsole:
            if (b >= 0x40 && b <= 0x7E) {
                AppendByte(b);
                EmitSequence();
                ToGround();
                return true;
            }
            ToGround();  // anything else breaks the sequence: drop it
            return false;
        case DecodeSs3:
            if (b >= 0x40 && b <= 0x7E) {
                AppendByte(b);
                EmitSequence();
                ToGround();
            } else if (b >= 0x30 && b <= 0x3F) {
                if (!AppendByte(b)) Decoder.state = DecodeDrop;
            } else {
                ToGround();
                return false;
            }
            return true;
        case DecodeUtf8:
            if ((b & 0xC0) != 0x80) {  // a broken character is dropped
                EmitLoneLead();
                ToGround();
                return false;
            }
            Decoder.leadOnly = false;
            Decoder.codepoint = (Decoder.codepoint << 6) | (b & 0x3F);
            if (--Decoder.left == 0) {
                EmitCode(CharCode(Decoder.codepoint, Decoder.alt));
                ToGround();
            }
            return true;
        case DecodeDrop:
            if (b >= 0x40 && b <= 0x7E) ToGround();
            else if (b == 0x1B) StartEscape();
            return true;
        case DecodeSkip:
            if (--Decoder.left == 0) ToGround();
            return true;
        case DecodeString:
            Decoder.stringData = true;
            if (b == 0x07 || b == 0x18 || b == 0x1A) ToGround();  // BEL ends it; CAN and SUB cancel it
            else if (b == 0x1B) Decoder.state = DecodeStringEsc;
            return true;
        case DecodeStringEsc:
            if (b == '\\') {  // ST
                ToGround();
                return true;
            }
            StartEscape();  // an Esc that is no ST ends the string and starts a sequence of its own
            return StepByte(b);
        case DecodePaste:
            if ((uint8_t)PasteEnd[Decoder.pasteMatch] == b) {
                if (++Decoder.pasteMatch == (int)sizeof PasteEnd - 1) ToGround();
                return true;
            }
            for (int i = 1; i < Decoder.pasteMatch; i++) PasteByte((uint8_t)PasteEnd[i]);  // a broken marker was text
            Decoder.pasteMatch = b == 0x1B ? 1 : 0;
            if (b != 0x1B) PasteByte(b);
            return true;
    }
    ToGround();
    return true;
}

/* ------------------------------------------------------------ public API */

// True inside a terminal string that has begun (its opener alone may still be an Alt key), or a paste.
static bool InString() {
    return ((Decoder.state == DecodeString || Decoder.state == DecodeStringEsc) && Decoder.stringData) ||
           Decoder.state == DecodePaste;
}

// Feeds terminal input bytes to the decoder; complete keys go to the queue.
void KeyDecoderFeed(const uint8_t* bytes, int len, uint64_t nowMs) {
    if (len <= 0) return;
    // Bytes that come after the delay never join what waited before them: a lone Esc stays Esc.
    if (Decoder.deadlineMs != 0 && nowMs > Decoder.deadlineMs) KeyDecoderTimeout(nowMs);
    for (int i = 0; i < len; i++)
        if (!StepByte(bytes[i])) StepByte(bytes[i]);
    Decoder.deadlineMs = Decoder.state == DecodeGround ? 0 : nowMs + (uint64_t)(InString() ? (int)KeyStringGapMs : (int)KeyEscDelayMs);
}

// Delivers a pending lone Esc (or what a cut sequence stands for) once its delay has passed.
void KeyDecoderTimeout(uint64_t nowMs) {
    if (Decoder.state == DecodeGround || nowMs < Decoder.deadlineMs) return;
    switch (Decoder.state) {
        case DecodeEsc:
            EmitCode(27);
            break;
        case DecodeEscEsc:
            EmitCode(27);
            EmitCode(27);
            break;
        case DecodeCsi:
        case DecodeSs3:
        case DecodeString:
            // "ESC [" and "ESC O" alone are Alt+[ and Alt+O; a string opener alone ("ESC X") is Alt too
            if (Decoder.len == 2 && !Decoder.stringData) {
                if (Decoder.alt) EmitCode(27);
                if (KeyboardMode.unambiguous) {
                    EmitCode(27);  // the Esc key, then the key typed after it
                    EmitPlain(Decoder.seq[1]);
                } else {
                    EmitCode(KeyCharCode(Decoder.seq[1], ModAlt));
                }
            }
            break;
        case DecodeUtf8:
            EmitLoneLead();  // else a cut character means nothing
            break;
        default:  // a cut sequence means nothing
            break;
    }
    ToGround();
    Decoder.deadlineMs = 0;
}

// Monotonic time at which KeyDecoderTimeout must run, or 0 when nothing is pending.
uint64_t KeyDecoderDeadline() { return Decoder.state == DecodeGround ? 0 : Decoder.deadlineMs; }

// Forgets any partial sequence.
void KeyDecoderReset() {
    memset(&Decoder, 0, sizeof Decoder);
}

// Sets the terminal's character set: UTF-8, or one byte a character.
void KeyDecoderUseUtf8(bool utf8) { DecoderUtf8 = utf8; }

// Tells the decoder what the terminal's keyboard reports can tell apart (see KeyboardModeRecord).
void KeyDecoderUseKeyboard(bool unambiguous, bool lfIsEnter, bool rxvtKeypad) {
    KeyboardMode.unambiguous = unambiguous;
    KeyboardMode.lfIsEnter = lfIsEnter;
    KeyboardMode.rxvtKeypad = rxvtKeypad;
}
