// The key table: which terminal byte sequence is which PC key.
//
// The rows below name, one by one, each sequence and the PC key it stands for,
// grouped by terminal family; a row of an xterm-style key stands for all its
// modifier variants as well. At first use the rows are expanded into one
// sorted table of complete sequences, in which a finished sequence is looked
// up by halving. Keys that terminals send as characters (letters, digits,
// Cyrillic) get their codes from the character tables further down.
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "platform/keydecode.h"

// The code of an extended key (0 and the scan code), kept short for the tables.
static constexpr uint16_t X(int scan) { return (uint16_t)(KeyExt | scan); }

// The PC keys terminals send as sequences.
enum PcKeyId : uint8_t {
    KF1, KF2, KF3, KF4, KF5, KF6, KF7, KF8, KF9, KF10, KF11, KF12,
    KHome, KUp, KPgUp, KLeft, KRight, KEnd, KDown, KPgDn, KIns, KDel,
    KTab, KEnter, KBackspace, KEsc, KSpace,
    KPadEnter, KPadPlus, KPadMinus, KPadStar, KPadSlash, KPadDot,
    KPad0, KPad1, KPad2, KPad3, KPad4, KPad5, KPad6, KPad7, KPad8, KPad9,
    PcKeyCount
};

// What a PC key gives alone and with Shift, Ctrl or Alt (0: the PC has no code).
struct PcKey {
    uint16_t plain, shift, ctrl, alt;
};

// The PC codes of each key, in PcKeyId order.
static const PcKey PcKeys[PcKeyCount] = {
    //  plain   shift    ctrl     alt
    {X(59), X(84), X(94), X(104)},    // F1
    {X(60), X(85), X(95), X(105)},    // F2
    {X(61), X(86), X(96), X(106)},    // F3
    {X(62), X(87), X(97), X(107)},    // F4
    {X(63), X(88), X(98), X(108)},    // F5
    {X(64), X(89), X(99), X(109)},    // F6
    {X(65), X(90), X(100), X(110)},   // F7
    {X(66), X(91), X(101), X(111)},   // F8
    {X(67), X(92), X(102), X(112)},   // F9
    {X(68), X(93), X(103), X(113)},   // F10
    {X(133), X(135), X(137), X(139)}, // F11
    {X(134), X(136), X(138), X(140)}, // F12
    {X(71), X(71), X(119), X(151)},   // Home
    {X(72), X(72), X(141), X(152)},   // Up
    {X(73), X(73), X(132), X(153)},   // PgUp
    {X(75), X(75), X(115), X(155)},   // Left
    {X(77), X(77), X(116), X(157)},   // Right
    {X(79), X(79), X(117), X(159)},   // End
    {X(80), X(80), X(145), X(160)},   // Down
    {X(81), X(81), X(118), X(161)},   // PgDn
    {X(82), X(82), X(146), X(162)},   // Ins
    {X(83), X(83), X(147), X(163)},   // Del
    {9, X(15), X(148), X(165)},       // Tab
    {13, 13, 10, X(28)},              // Enter
    {8, 8, 127, X(14)},               // Backspace
    {27, 27, 27, X(1)},               // Esc
    {32, 32, 32, 32},                 // Space
    {13, 13, 10, X(166)},             // keypad Enter
    {'+', '+', X(144), X(78)},        // keypad +
    {'-', '-', X(142), X(74)},        // keypad -
    {'*', '*', X(150), X(55)},        // keypad *
    {'/', '/', X(149), X(164)},       // keypad /
    {'.', '.', 0, 0},                 // keypad .
    {'0', '0', 0, 0}, {'1', '1', 0, 0}, {'2', '2', 0, 0}, {'3', '3', 0, 0}, {'4', '4', 0, 0},
    {'5', '5', 0, 0}, {'6', '6', 0, 0}, {'7', '7', 0, 0}, {'8', '8', 0, 0}, {'9', '9', 0, 0},
};

// The code of a PC key with modifiers; Ctrl and Alt together have no PC code.
static uint16_t PcKeyCode(int key, int mods) {
    const PcKey& k = PcKeys[key];
    bool alt = mods & (ModAlt | ModMeta), ctrl = mods & ModCtrl;
    if (alt && ctrl) return 0;
    if (alt) return k.alt;
    if (ctrl) return k.ctrl;
    if (mods & ModShift) return k.shift;
    return k.plain;
}

/* ---------------------------------------------------------- the key rows */

// How a row's text turns into sequences.
enum RowForm : uint8_t {
    FormExact,  // the text is the whole sequence
    FormTilde,  // "N": ESC [ N ~, ESC [ N ; m ~ and rxvt's ESC [ N $ (Shift), ^ (Ctrl), @ (Ctrl+Shift)
    FormFinal,  // "F": ESC [ F, ESC [ 1 ; m F, ESC O F and the old ESC O m F
    FormSs3,    // "F": ESC O F and, with modifiers, ESC O m F (xterm's keypad: Ctrl+Enter is ESC O 5 M)
};

// One row of the key table: a sequence (or a family of them) and its PC key.
struct KeyRow {
    const char* text;
    uint8_t form;  // a RowForm
    uint8_t key;   // a PcKeyId
    uint8_t mods;  // modifiers the sequence itself stands for
};

// Every sequence the decoder knows, grouped by terminal family.
static constexpr KeyRow KeyRows[] = {
    // xterm, VTE, konsole, tmux: SS3 and CSI final-letter keys with modifier parameters
    {"P", FormFinal, KF1, 0},
    {"Q", FormFinal, KF2, 0},
    {"R", FormFinal, KF3, 0},
    {"S", FormFinal, KF4, 0},
    {"A", FormFinal, KUp, 0},
    {"B", FormFinal, KDown, 0},
    {"C", FormFinal, KRight, 0},
    {"D", FormFinal, KLeft, 0},
    {"H", FormFinal, KHome, 0},
    {"F", FormFinal, KEnd, 0},
    {"\033[Z", FormExact, KTab, ModShift},
    // VT220 editing keys and function keys (xterm, tmux, Linux console, rxvt, PuTTY)
    {"1", FormTilde, KHome, 0},
    {"2", FormTilde, KIns, 0},
    {"3", FormTilde, KDel, 0},
    {"4", FormTilde, KEnd, 0},
    {"5", FormTilde, KPgUp, 0},
    {"6", FormTilde, KPgDn, 0},
    {"11", FormTilde, KF1, 0},
    {"12", FormTilde, KF2, 0},
    {"13", FormTilde, KF3, 0},
    {"14", FormTilde, KF4, 0},
    {"15", FormTilde, KF5, 0},
    {"17", FormTilde, KF6, 0},
    {"18", FormTilde, KF7, 0},
    {"19", FormTilde, KF8, 0},
    {"20", FormTilde, KF9, 0},
    {"21", FormTilde, KF10, 0},
    {"23", FormTilde, KF11, 0},
    {"24", FormTilde, KF12, 0},
    // Linux console: F1-F5
    {"\033[[A", FormExact, KF1, 0},
    {"\033[[B", FormExact, KF2, 0},
    {"\033[[C", FormExact, KF3, 0},
    {"\033[[D", FormExact, KF4, 0},
    {"\033[[E", FormExact, KF5, 0},
    // rxvt: Home and End, Shift+F3..F10 (also the Linux console's F13..F20), modified arrows
    {"7", FormTilde, KHome, 0},
    {"8", FormTilde, KEnd, 0},
    {"25", FormTilde, KF3, ModShift},
    {"26", FormTilde, KF4, ModShift},
    {"28", FormTilde, KF5, ModShift},
    {"29", FormTilde, KF6, ModShift},
    {"31", FormTilde, KF7, ModShift},
    {"32", FormTilde, KF8, ModShift},
    {"33", FormTilde, KF9, ModShift},
    {"34", FormTilde, KF10, ModShift},
    {"\033[a", FormExact, KUp, ModShift},
    {"\033[b", FormExact, KDown, ModShift},
    {"\033[c", FormExact, KRight, ModShift},
    {"\033[d", FormExact, KLeft, ModShift},
    {"\033Oa", FormExact, KUp, ModCtrl},
    {"\033Ob", FormExact, KDown, ModCtrl},
    {"\033Oc", FormExact, KRight, ModCtrl},
    {"\033Od", FormExact, KLeft, ModCtrl},
    // the numeric keypad in application mode, modifiers inside (rxvt's with NumLock off: see RxvtKeypad)
    {"M", FormSs3, KPadEnter, 0},
    {"k", FormSs3, KPadPlus, 0},
    {"m", FormSs3, KPadMinus, 0},
    {"j", FormSs3, KPadStar, 0},
    {"o", FormSs3, KPadSlash, 0},
    {"n", FormSs3, KPadDot, 0},
    {"p", FormSs3, KPad0, 0},
    {"q", FormSs3, KPad1, 0},
    {"r", FormSs3, KPad2, 0},
    {"s", FormSs3, KPad3, 0},
    {"t", FormSs3, KPad4, 0},
    {"u", FormSs3, KPad5, 0},
    {"v", FormSs3, KPad6, 0},
    {"w", FormSs3, KPad7, 0},
    {"x", FormSs3, KPad8, 0},
    {"y", FormSs3, KPad9, 0},
};

// rxvt's keypad in application mode with NumLock off sends the digit codes for its editing keys:
// the editing key on each keypad key (0 where the key has none, as the middle 5).
static const struct { uint8_t pad, key; } RxvtKeypad[] = {
    {KPad0, KIns}, {KPad1, KEnd}, {KPad2, KDown}, {KPad3, KPgDn}, {KPad4, KLeft},
    {KPad6, KRight}, {KPad7, KHome}, {KPad8, KUp}, {KPad9, KPgUp}, {KPadDot, KDel},
};

// The kitty keyboard protocol names the keypad's keys by numbers of their own (from 57399 on,
// in this order), and the keys beyond the PC's (F13 and up, media keys) by numbers near them.
static const uint8_t KittyKeypad[] = {
    KPad0, KPad1, KPad2, KPad3, KPad4, KPad5, KPad6, KPad7, KPad8, KPad9,  // 57399-57408
    KPadDot, KPadSlash, KPadStar, KPadMinus, KPadPlus, KPadEnter,           // 57409-57414
    PcKeyCount, PcKeyCount,                                                 // KP_EQUAL, KP_SEPARATOR
    KLeft, KRight, KUp, KDown, KPgUp, KPgDn, KHome, KEnd, KIns, KDel,       // 57417-57426
};
enum { KittyKeypadFirst = 57399, KittyPrivateFirst = 57344, KittyPrivateLast = 63743 };

/* ------------------------------------------------------- character keys */

// A key of the PC's main block by the characters on it: its Alt scan code.
struct CharKeyRow {
    char plain, shifted;
    uint8_t altScan;
};

// The US layout of the main block: what Alt with each character gives.
static const CharKeyRow CharKeyRows[] = {
    {'1', '!', 120}, {'2', '@', 121}, {'3', '#', 122}, {'4', '$', 123}, {'5', '%', 124},
    {'6', '^', 125}, {'7', '&', 126}, {'8', '*', 127}, {'9', '(', 128}, {'0', ')', 129},
    {'-', '_', 130}, {'=', '+', 131},
    {'q', 'Q', 16}, {'w', 'W', 17}, {'e', 'E', 18}, {'r', 'R', 19}, {'t', 'T', 20},
    {'y', 'Y', 21}, {'u', 'U', 22}, {'i', 'I', 23}, {'o', 'O', 24}, {'p', 'P', 25},
    {'[', '{', 26}, {']', '}', 27},
    {'a', 'A', 30}, {'s', 'S', 31}, {'d', 'D', 32}, {'f', 'F', 33}, {'g', 'G', 34},
    {'h', 'H', 35}, {'j', 'J', 36}, {'k', 'K', 37}, {'l', 'L', 38},
    {';', ':', 39}, {'\'', '"', 40}, {'`', '~', 41}, {'\\', '|', 43},
    {'z', 'Z', 44}, {'x', 'X', 45}, {'c', 'C', 46}, {'v', 'V', 47}, {'b', 'B', 48},
    {'n', 'N', 49}, {'m', 'M', 50}, {',', '<', 51}, {'.', '>', 52}, {'/', '?', 53},
};

// The Russian layout (JCUKEN): the Latin character on the key of each small Cyrillic letter.
static const struct { uint16_t cyrillic; char latin; } CyrillicKeyRows[] = {
    {0x0439, 'q'}, {0x0446, 'w'}, {0x0443, 'e'}, {0x043A, 'r'}, {0x0435, 't'}, {0x043D, 'y'},
    {0x0433, 'u'}, {0x0448, 'i'}, {0x0449, 'o'}, {0x0437, 'p'}, {0x0445, '['}, {0x044A, ']'},
    {0x0444, 'a'}, {0x044B, 's'}, {0x0432, 'd'}, {0x0430, 'f'}, {0x043F, 'g'}, {0x0440, 'h'},
    {0x043E, 'j'}, {0x043B, 'k'}, {0x0434, 'l'}, {0x0436, ';'}, {0x044D, '\''}, {0x0451, '`'},
    {0x044F, 'z'}, {0x0447, 'x'}, {0x0441, 'c'}, {0x043C, 'v'}, {0x0438, 'b'}, {0x0442, 'n'},
    {0x044C, 'm'}, {0x0431, ','}, {0x044E, '.'},
};

// The Alt scan code of an ASCII character's key, 0 when the PC has none.
static uint8_t AltScanOf(uint32_t ch) {
    for (const CharKeyRow& r : CharKeyRows)
        if ((uint32_t)(uint8_t)r.plain == ch || (uint32_t)(uint8_t)r.shifted == ch) return r.altScan;
    return 0;
}

// The CP866 byte of a Cyrillic letter, 0 when the character is not one.
static uint8_t Cp866OfCyrillic(uint32_t cp) {
    if (cp >= 0x0410 && cp <= 0x043F) return (uint8_t)(cp - 0x0410 + 128);  // А..Я, а..п
    if (cp >= 0x0440 && cp <= 0x044F) return (uint8_t)(cp - 0x0440 + 224);  // р..я
    switch (cp) {
        case 0x0401: return 240;  // Ё
        case 0x0451: return 241;  // ё
        case 0x0404: return 242;  // Є
        case 0x0454: return 243;  // є
        case 0x0407: return 244;  // Ї
        case 0x0457: return 245;  // ї
        case 0x040E: return 246;  // Ў
        case 0x045E: return 247;  // ў
    }
    return 0;
}

// The Latin character on the key of a Cyrillic letter (either case), 0 when none.
static char LatinKeyOfCyrillic(uint32_t cp) {
    if (cp >= 0x0410 && cp <= 0x042F) cp += 0x20;  // capital to small
    if (cp == 0x0401) cp = 0x0451;                 // Ё to ё
    for (auto& r : CyrillicKeyRows)
        if (r.cyrillic == cp) return r.latin;
    return 0;
}

// The code of a character key with modifiers (the character as the terminal names it).
uint16_t KeyCharCode(uint32_t ch, int mods) {
    bool alt = mods & (ModAlt | ModMeta), ctrl = mods & ModCtrl;
    switch (ch) {
        case 8: case 127: return PcKeyCode(KBackspace, mods);
        case 9: return PcKeyCode(KTab, mods);
        case 13: return PcKeyCode(KEnter, mods);
        case 27: return PcKeyCode(KEsc, mods);
        case 32: return PcKeyCode(KSpace, mods);
    }
    if (ch >= 0x80) {
        char latin = LatinKeyOfCyrillic(ch);
        if ((alt || ctrl) && latin) return KeyCharCode((uint8_t)latin, mods);
        return (alt || ctrl) ? 0 : Cp866OfCyrillic(ch);
    }
    if (ch < 0x20 || ch == 0x7F) return 0;
    if (alt && ctrl) return 0;
    if (alt) {
        uint8_t scan = AltScanOf(ch);
        return scan ? X(scan) : 0;
    }
    if (ctrl) {
        if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) return (uint16_t)(ch & 0x1F);
        switch (ch) {
            case '[': return 27;
            case '\\': return 28;
            case ']': return 29;
            case '6': case '^': return 30;
            case '-': case '_': return 31;
        }
        return 0;
    }
    if ((mods & ModShift) && ch >= 'a' && ch <= 'z') return (uint16_t)(ch - 32);
    return (uint16_t)ch;
}

/* ------------------------------------------------------ the sorted table */

// How many sequences a row stands for (see ExpandRow).
static constexpr int SequencesOfRow(const KeyRow& r) {
    return r.form == FormExact ? 1 : r.form == FormTilde ? 4 + 16 : r.form == FormSs3 ? 1 + 15 : 3 + 16 + 15;
}

// How many sequences all the rows stand for.
static constexpr int SequencesOfAllRows() {
    int n = 0;
    for (const KeyRow& r : KeyRows) n += SequencesOfRow(r);
    return n;
}

// Capacity of the expanded table and the longest sequence it holds.
enum { KeyEntryMax = SequencesOfAllRows(), KeySeqEntryLen = 12 };

// One complete sequence of the expanded table.
struct KeyEntry {
    char bytes[KeySeqEntryLen];
    uint8_t len;
    uint8_t key;
    uint8_t mods;
};

// The expanded table, sorted by bytes.
static struct {
    KeyEntry entries[KeyEntryMax];
    int count;
    bool built;
} KeyTable;

// Orders two sequences byte by byte, a shorter one before a longer one it begins.
static int CompareSeq(const char* a, int alen, const char* b, int blen) {
    int n = alen < blen ? alen : blen;
    int c = memcmp(a, b, (size_t)n);
    if (c != 0) return c;
    return alen - blen;
}

// Adds one complete sequence to the table being built.
static void AddEntry(const char* bytes, int len, int key, int mods) {
    if (KeyTable.count >= KeyEntryMax || len > KeySeqEntryLen) return;
    KeyEntry& e = KeyTable.entries[KeyTable.count++];
    memcpy(e.bytes, bytes, (size_t)len);
    e.len = (uint8_t)len;
    e.key = (uint8_t)key;
    e.mods = (uint8_t)mods;
}

// Adds a printf-made sequence.
template <typename... A>
static void AddFormatted(int key, int mods, const char* format, A... args) {
    char buf[32];
    int n = snprintf(buf, sizeof buf, format, args...);
    if (n > 0 && n < (int)sizeof buf) AddEntry(buf, n, key, mods);
}

// Adds every sequence one row stands for.
static void ExpandRow(const KeyRow& r) {
    if (r.form == FormExact) {
        AddEntry(r.text, (int)strlen(r.text), r.key, r.mods);
        return;
    }
    if (r.form == FormTilde) {
        AddFormatted(r.key, r.mods, "\033[%s~", r.text);
        AddFormatted(r.key, r.mods | ModShift, "\033[%s$", r.text);
        AddFormatted(r.key, r.mods | ModCtrl, "\033[%s^", r.text);
        AddFormatted(r.key, r.mods | ModCtrl | ModShift, "\033[%s@", r.text);
        for (int m = 1; m <= 16; m++) AddFormatted(r.key, r.mods | (m - 1), "\033[%s;%d~", r.text, m);
        return;
    }
    if (r.form == FormSs3) {
        AddFormatted(r.key, r.mods, "\033O%s", r.text);
        for (int m = 2; m <= 16; m++) AddFormatted(r.key, r.mods | (m - 1), "\033O%d%s", m, r.text);
        return;
    }
    AddFormatted(r.key, r.mods, "\033[%s", r.text);
    AddFormatted(r.key, r.mods, "\033[1%s", r.text);  // the kitty protocol's form with no modifier
    AddFormatted(r.key, r.mods, "\033O%s", r.text);
    for (int m = 1; m <= 16; m++) {
        AddFormatted(r.key, r.mods | (m - 1), "\033[1;%d%s", m, r.text);
        if (m > 1) AddFormatted(r.key, r.mods | (m - 1), "\033O%d%s", m, r.text);
    }
}

// Expands the rows into the sorted table once; of equal sequences the first row wins.
static void BuildKeyTable() {
    if (KeyTable.built) return;
    KeyTable.count = 0;
    for (const KeyRow& r : KeyRows) ExpandRow(r);
    // A stable sort keeps the first row of equal sequences first, so the later ones are dropped.
    std::stable_sort(KeyTable.entries, KeyTable.entries + KeyTable.count, [](const KeyEntry& x, const KeyEntry& y) {
        return CompareSeq(x.bytes, x.len, y.bytes, y.len) < 0;
    });
    int kept = 0;
    for (int i = 0; i < KeyTable.count; i++)
        if (kept == 0 || CompareSeq(KeyTable.entries[kept - 1].bytes, KeyTable.entries[kept - 1].len,
                                    KeyTable.entries[i].bytes, KeyTable.entries[i].len) != 0)
            KeyTable.entries[kept++] = KeyTable.entries[i];
    KeyTable.count = kept;
    KeyTable.built = true;
}

// The table entry of a complete sequence, or null.
static const KeyEntry* FindEntry(const uint8_t* seq, int len) {
    int low = 0, high = KeyTable.count - 1;
    while (low <= high) {
        int mid = (low + high) / 2;
        const KeyEntry& e = KeyTable.entries[mid];
        int c = CompareSeq((const char*)seq, len, e.bytes, e.len);
        if (c == 0) return &e;
        if (c < 0) high = mid - 1;
        else low = mid + 1;
    }
    return nullptr;
}

/* -------------------------------------------- keys named by their character */

// Reads the numeric parameters of a CSI sequence (sub-parameters after ':' are skipped);
// the count, or -1 when the sequence has a private marker or stray bytes.
static int CsiParams(const uint8_t* seq, int len, int* params, int max) {
    int count = 0, value = 0;
    bool inSub = false;
    for (int i = 2; i < len - 1; i++) {
        uint8_t b = seq[i];
        if (b >= '0' && b <= '9') {
            if (!inSub && value < 1000000) value = value * 10 + (b - '0');
        } else if (b == ';') {
            if (count < max) params[count] = value;
            count++;
            value = 0;
            inSub = false;
        } else if (b == ':') {
            inSub = true;
        } else {
            return -1;
        }
    }
    if (count < max) params[count] = value;
    return count + 1 <= max ? count + 1 : -1;
}

// The code of a key the terminal names by its character: CSI-u ("ESC [ c ; m u")
// and xterm's modifyOtherKeys ("ESC [ 27 ; m ; c ~"); -1 when the sequence is neither.
static int CharSequenceCode(const uint8_t* seq, int len, bool withAlt) {
    if (len < 4 || seq[1] != '[') return -1;
    int p[3] = {0, 0, 0};
    int n = CsiParams(seq, len, p, 3);
    int ch, mod;
    if (seq[len - 1] == 'u' && n >= 1 && n <= 3) {
        ch = p[0];
        mod = n >= 2 ? p[1] : 1;
    } else if (seq[len - 1] == '~' && n == 3 && p[0] == 27) {
        ch = p[2];
        mod = p[1];
    } else {
        return -1;
    }
    int mods = (mod > 1 ? mod - 1 : 0) | (withAlt ? ModAlt : 0);
    if (ch <= 0 || ch > 0x10FFFF) return -1;
    if (ch >= KittyPrivateFirst && ch <= KittyPrivateLast) {
        int i = ch - KittyKeypadFirst;
        if (i < 0 || i >= (int)sizeof KittyKeypad || KittyKeypad[i] == PcKeyCount) return 0;
        return PcKeyCode(KittyKeypad[i], mods);
    }
    return KeyCharCode((uint32_t)ch, mods);
}

// The lock keys' bits of a modifier parameter (Caps Lock 64, Num Lock 128, as the kitty protocol
// adds them) and the bits beyond the four the PC knows; they never change which key it is.
enum { ModifierParamKnown = 15 };

// Rewrites "ESC [ p ; m X" with m beyond the four known modifiers to the same key with only those;
// false when the sequence has no such parameter.
static bool DropExtraModifiers(const uint8_t* seq, int len, uint8_t* out, int* outLen) {
    if (len < 5 || len > 24 || seq[1] != '[') return false;
    int semi = -1;
    for (int i = 2; i < len - 1; i++)
        if (seq[i] == ';') {
            semi = i;
            break;
        }
    if (semi < 0) return false;
    int end = semi + 1, mod = 0;
    while (end < len - 1 && seq[end] >= '0' && seq[end] <= '9') mod = mod * 10 + (seq[end++] - '0');
    if (end == semi + 1 || mod <= ModifierParamKnown + 1 || mod > 1000) return false;
    int n = 0;
    memcpy(out, seq, (size_t)(semi + 1));
    n = semi + 1;
    n += snprintf((char*)out + n, 8, "%d", ((mod - 1) & ModifierParamKnown) + 1);
    memcpy(out + n, seq + end, (size_t)(len - end));
    *outLen = n + len - end;
    return true;
}

// The PC key a table entry gives, rxvt's editing keys in place of its keypad's digits when asked.
static int EntryCode(const KeyEntry* e, bool withAlt, bool rxvtKeypad) {
    int key = e->key;
    if (rxvtKeypad)
        for (auto& r : RxvtKeypad)
            if (r.pad == key) key = r.key;
    if (rxvtKeypad && key == KPad5) return 0;
    return PcKeyCode(key, e->mods | (withAlt ? ModAlt : 0));
}

// The code of a complete escape sequence, Alt added when withAlt; -1 when it is not a key.
int KeySequenceCode(const uint8_t* seq, int len, bool withAlt, bool rxvtKeypad) {
    BuildKeyTable();
    const KeyEntry* e = FindEntry(seq, len);
    if (e) return EntryCode(e, withAlt, rxvtKeypad);
    uint8_t plain[32];
    int plainLen;
    if (DropExtraModifiers(seq, len, plain, &plainLen) && (e = FindEntry(plain, plainLen)))
        return EntryCode(e, withAlt, rxvtKeypad);
    return CharSequenceCode(seq, len, withAlt);
}
