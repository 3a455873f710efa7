// The key decoder: terminal byte sequences of every family give the PC's key
// codes, however the bytes are split across reads; what is not a key is dropped.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "platform/keys.h"

namespace {

using Codes = std::vector<int>;

// Time of the first byte in these tests (any value far from 0 works).
const uint64_t T0 = 100000;

// The codes waiting in the key queue, emptying it.
Codes TakeCodes() {
    Codes out;
    while (KeyQueueCount() > 0) out.push_back(KeyRead());
    return out;
}

// Starts from an empty queue and a decoder between keys.
void Fresh() {
    KeyQueueClear();
    KeyDecoderReset();
}

// Feeds a text of bytes at one moment.
void Feed(const std::string& bytes, uint64_t nowMs) {
    KeyDecoderFeed((const uint8_t*)bytes.data(), (int)bytes.size(), nowMs);
}

// Lets the Esc delay pass after the last byte, as the backend does when no more input comes.
void LetDelayPass() {
    uint64_t deadline = KeyDecoderDeadline();
    if (deadline) KeyDecoderTimeout(deadline);
}

// The codes of bytes fed in one read, with the delay let pass at the end.
Codes DecodeWhole(const std::string& bytes) {
    Fresh();
    Feed(bytes, T0);
    LetDelayPass();
    return TakeCodes();
}

// The codes of bytes fed one read per byte, 1 ms apart.
Codes DecodeByteByByte(const std::string& bytes) {
    Fresh();
    for (size_t i = 0; i < bytes.size(); i++) Feed(bytes.substr(i, 1), T0 + i);
    LetDelayPass();
    return TakeCodes();
}

// The codes of bytes fed in two reads split at cut, gapMs apart; the backend's timeout
// check runs in the gap (too early to fire).
Codes DecodeSplit(const std::string& bytes, size_t cut, uint64_t gapMs) {
    Fresh();
    Feed(bytes.substr(0, cut), T0);
    KeyDecoderTimeout(T0 + gapMs);
    Feed(bytes.substr(cut), T0 + gapMs);
    LetDelayPass();
    return TakeCodes();
}

// An extended key: 0 and its scan code.
Codes Ext(int scan) { return {0, scan}; }

// Byte sequences and the codes they give, by terminal family.
struct KeyCase {
    const char* bytes;
    Codes codes;
};
const KeyCase KeyCases[] = {
    // plain bytes
    {"a", {'a'}}, {"Z", {'Z'}}, {"7", {'7'}}, {"?", {'?'}}, {" ", {' '}},
    {"\r", {13}},                 // Enter
    {"\n", {10}},                 // Ctrl+Enter (Ctrl+J)
    {"\x7f", {8}},                // Backspace as DEL
    {"\b", {8}},                  // Backspace as BS
    {"\t", {9}},                  // Tab
    {"\x03", {3}},                // Ctrl+C is a key, nothing more
    {"\x13", {19}}, {"\x11", {17}}, {"\x17", {23}}, {"\x19", {25}}, {"\x14", {20}},
    {"\033", {27}},               // Esc, once the delay has passed
    // xterm, VTE, tmux: F1-F4 by SS3, F5-F12 by CSI ~
    {"\033OP", Ext(59)}, {"\033OQ", Ext(60)}, {"\033OR", Ext(61)}, {"\033OS", Ext(62)},
    {"\033[15~", Ext(63)}, {"\033[17~", Ext(64)}, {"\033[18~", Ext(65)}, {"\033[19~", Ext(66)},
    {"\033[20~", Ext(67)}, {"\033[21~", Ext(68)}, {"\033[23~", Ext(133)}, {"\033[24~", Ext(134)},
    // xterm modifiers: 2 Shift, 3 Alt, 5 Ctrl
    {"\033[1;2P", Ext(84)}, {"\033[1;2S", Ext(87)}, {"\033[15;2~", Ext(88)}, {"\033[21;2~", Ext(93)},
    {"\033[23;2~", Ext(135)}, {"\033[24;2~", Ext(136)},
    {"\033[1;5P", Ext(94)}, {"\033[1;5Q", Ext(95)}, {"\033[21;5~", Ext(103)},
    {"\033[23;5~", Ext(137)}, {"\033[24;5~", Ext(138)},
    {"\033[1;3P", Ext(104)}, {"\033[1;3Q", Ext(105)}, {"\033[1;3R", Ext(106)}, {"\033[15;3~", Ext(108)},
    {"\033[20;3~", Ext(112)}, {"\033[21;3~", Ext(113)}, {"\033[23;3~", Ext(139)}, {"\033[24;3~", Ext(140)},
    {"\033[1;6P", Ext(94)},       // Ctrl+Shift+F1: the PC gives Ctrl+F1
    {"\033[1;7P", {}},            // Ctrl+Alt+F1: the PC has no code
    {"\033[1;9P", Ext(104)},      // Meta counts as Alt
    {"\033O2P", Ext(84)},         // old xterm: modifier inside SS3
    // cursor and editing keys
    {"\033[A", Ext(72)}, {"\033[B", Ext(80)}, {"\033[C", Ext(77)}, {"\033[D", Ext(75)},
    {"\033[H", Ext(71)}, {"\033[F", Ext(79)},
    {"\033OA", Ext(72)}, {"\033OB", Ext(80)}, {"\033OC", Ext(77)}, {"\033OD", Ext(75)},
    {"\033OH", Ext(71)}, {"\033OF", Ext(79)},
    {"\033[2~", Ext(82)}, {"\033[3~", Ext(83)}, {"\033[5~", Ext(73)}, {"\033[6~", Ext(81)},
    {"\033[1~", Ext(71)}, {"\033[4~", Ext(79)},
    {"\033[1;5H", Ext(119)}, {"\033[1;5F", Ext(117)}, {"\033[5;5~", Ext(132)}, {"\033[6;5~", Ext(118)},
    {"\033[1;5D", Ext(115)}, {"\033[1;5C", Ext(116)}, {"\033[1;5A", Ext(141)}, {"\033[1;5B", Ext(145)},
    {"\033[2;5~", Ext(146)}, {"\033[3;5~", Ext(147)},
    {"\033[2;3~", Ext(162)}, {"\033[3;3~", Ext(163)}, {"\033[5;3~", Ext(153)}, {"\033[6;3~", Ext(161)},
    {"\033[1;3H", Ext(151)}, {"\033[1;3F", Ext(159)}, {"\033[1;3A", Ext(152)}, {"\033[1;3B", Ext(160)},
    {"\033[1;3D", Ext(155)}, {"\033[1;3C", Ext(157)},
    {"\033[1;2A", Ext(72)},       // Shift+Up: the PC gives Up
    {"\033[Z", Ext(15)},          // Shift+Tab
    // Linux console
    {"\033[[A", Ext(59)}, {"\033[[B", Ext(60)}, {"\033[[C", Ext(61)}, {"\033[[D", Ext(62)}, {"\033[[E", Ext(63)},
    {"\033[25~", Ext(86)}, {"\033[34~", Ext(93)},  // Shift+F3, Shift+F10
    // vt220 and rxvt
    {"\033[11~", Ext(59)}, {"\033[12~", Ext(60)}, {"\033[13~", Ext(61)}, {"\033[14~", Ext(62)},
    {"\033[7~", Ext(71)}, {"\033[8~", Ext(79)},
    {"\033[7^", Ext(119)}, {"\033[8^", Ext(117)}, {"\033[5^", Ext(132)}, {"\033[6^", Ext(118)},
    {"\033[2^", Ext(146)}, {"\033[11^", Ext(94)}, {"\033[23$", Ext(135)}, {"\033[24^", Ext(138)},
    {"\033Od", Ext(115)}, {"\033Oc", Ext(116)}, {"\033[a", Ext(72)},
    // keypad in application mode, and with modifiers inside SS3 (xterm: ESC O 5 M is Ctrl+keypad Enter)
    {"\033OM", {13}}, {"\033Ok", {'+'}}, {"\033Om", {'-'}}, {"\033Oj", {'*'}}, {"\033Op", {'0'}}, {"\033Oy", {'9'}},
    {"\033O5M", {10}}, {"\033O2M", {13}}, {"\033O3M", Ext(166)}, {"\033O5k", Ext(144)}, {"\033O5m", Ext(142)},
    {"\033O3j", Ext(55)}, {"\033O3o", Ext(164)}, {"\033O2p", {'0'}}, {"\033O5p", {}}, {"\033O9M", Ext(166)},
    // Alt by an Esc before the key
    {"\033q", Ext(16)}, {"\033x", Ext(45)}, {"\033X", Ext(45)}, {"\033w", Ext(17)}, {"\033e", Ext(18)},
    {"\033t", Ext(20)}, {"\033y", Ext(21)}, {"\033i", Ext(23)}, {"\033s", Ext(31)}, {"\033d", Ext(32)},
    {"\033h", Ext(35)}, {"\033k", Ext(37)}, {"\033c", Ext(46)}, {"\033v", Ext(47)}, {"\033b", Ext(48)},
    {"\033n", Ext(49)}, {"\033m", Ext(50)}, {"\033a", Ext(30)}, {"\033z", Ext(44)}, {"\033p", Ext(25)},
    {"\0331", Ext(120)}, {"\0335", Ext(124)}, {"\0339", Ext(128)}, {"\0330", Ext(129)},
    {"\033\r", Ext(28)}, {"\033\x7f", Ext(14)}, {"\033\t", Ext(165)},
    {"\033\033[A", Ext(152)}, {"\033\033OP", Ext(104)}, {"\033\033[2~", Ext(162)},
    {"\033\033[5~", Ext(153)}, {"\033\033[20~", Ext(112)}, {"\033\033[[A", Ext(104)},
    // keys named by their character: CSI-u and xterm's modifyOtherKeys
    {"\033[13;5u", {10}}, {"\033[27;5;13~", {10}}, {"\033[13u", {13}},
    {"\033[9;2u", Ext(15)}, {"\033[27;5;9~", Ext(148)}, {"\033[99;5u", {3}}, {"\033[27;5;99~", {3}},
    {"\033[120;3u", Ext(45)}, {"\033[48;3u", Ext(129)}, {"\033[97;2u", {'A'}}, {"\033[127;5u", {127}},
    {"\033[1095;3u", Ext(45)},    // Alt+Ч (the X key in the Russian layout)
    // Cyrillic letters in UTF-8 become CP866
    {"\xd0\x90", {128}}, {"\xd0\xaf", {159}}, {"\xd0\xb0", {160}}, {"\xd0\xbf", {175}},
    {"\xd1\x80", {224}}, {"\xd1\x8f", {239}}, {"\xd0\x81", {240}}, {"\xd1\x91", {241}},
    {"\xd0\x84", {242}}, {"\xd1\x94", {243}}, {"\xd0\x87", {244}}, {"\xd1\x97", {245}},
    {"\xd0\x8e", {246}}, {"\xd1\x9e", {247}},
    {"\033\xd1\x87", Ext(45)},    // Esc then ч: Alt+X
    // Alt as the eighth bit (xterm's default, also through tmux): U+00A0-U+00FF is Alt with the 7-bit character
    {"\xc3\xb8", Ext(45)},        // ø: Alt+x
    {"\xc3\x98", Ext(45)},        // Ø: Alt+X
    {"\xc3\xb1", Ext(16)},        // ñ: Alt+q
    {"\xc3\xa9", Ext(23)},        // é: Alt+i
    {"\xc3\xa5", Ext(18)}, {"\xc3\xb4", Ext(20)}, {"\xc3\xb9", Ext(21)}, {"\xc3\xb3", Ext(31)},
    {"\xc3\xa8", Ext(35)}, {"\xc3\xa2", Ext(48)}, {"\xc3\xae", Ext(49)}, {"\xc3\xac", Ext(38)},
    {"\xc2\xb0", Ext(129)},       // °: Alt+0
    {"\xc3\xbf", Ext(14)},        // ÿ: Alt+Backspace (DEL with the eighth bit)
    {"\xc2\xa0", {32}},           // no-break space: Alt+Space, a space on the PC
    {"\033\xc3\xb8", Ext(45)},    // an Esc and the eighth bit: still Alt+x
    // terminal strings (OSC, DCS, APC, PM, SOS) vanish whole up to ST or BEL
    {"\033]11;rgb:0000/0000/0000\033\\a", {'a'}},      // a colour report, ended by ST
    {"\033]11;rgb:ffff/ffff/ffff\x07" "a", {'a'}},          // ended by BEL
    {"\033]0;QQ1ABC \xd0\x9f\r\033\\a", {'a'}},     // UTF-8 and controls inside
    {"\033P1$r0;1m\033\\a", {'a'}},                    // DCS (a setting report)
    {"\033P>|xterm(379)\033\\a", {'a'}},               // DCS (the terminal's name)
    {"\033_Gi=1;OK\033\\a", {'a'}},                    // APC (a graphics reply)
    {"\033^message\033\\a", {'a'}},                    // PM
    {"\033Xstart of string\033\\a", {'a'}},            // SOS
    {"\033]11;rgb:0000\x18" "a", {'a'}},                    // CAN cancels a string
    {"\033]11;rgb:0000\033OPa", {0, 59, 'a'}},           // an Esc that is no ST ends it
    {"\033]11;rgb:0000/0000/0000\033\\\033]10;rgb:ffff/ffff/ffff\x07" "QQ", {'Q', 'Q'}},
    // several keys in one read
    {"\033OPab\033[24~\r", {0, 59, 'a', 'b', 0, 134, 13}},
};

// Readable form of a byte text for failure messages.
std::string Shown(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == 0x1b) out += "ESC ";
        else if (c < 0x20 || c >= 0x7f) {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02x ", c);
            out += hex;
        }
        else out += std::string(1, (char)c) + " ";
    }
    return out;
}

/* ------------------------------------------------------------- the table */

TEST(keydecodeTable, EverySequenceGivesItsCodes) {
    for (const KeyCase& c : KeyCases) EXPECT_EQ(DecodeWhole(c.bytes), c.codes) << Shown(c.bytes);
}

TEST(keydecodeTable, ByteByByteGivesTheSame) {
    for (const KeyCase& c : KeyCases) EXPECT_EQ(DecodeByteByByte(c.bytes), c.codes) << Shown(c.bytes);
}

TEST(keydecodeTable, SplitAtEveryPositionGivesTheSame) {
    for (const KeyCase& c : KeyCases) {
        std::string bytes = c.bytes;
        for (size_t cut = 1; cut < bytes.size(); cut++)
            EXPECT_EQ(DecodeSplit(bytes, cut, 0), c.codes) << Shown(bytes) << " cut at " << cut;
    }
}

TEST(keydecodeTable, SplitAcrossAGapShorterThanTheEscDelayGivesTheSame) {
    for (const KeyCase& c : KeyCases) {
        std::string bytes = c.bytes;
        for (size_t cut = 1; cut < bytes.size(); cut++)
            EXPECT_EQ(DecodeSplit(bytes, cut, KeyEscDelayMs - 1), c.codes) << Shown(bytes) << " cut at " << cut;
    }
}

TEST(keydecodeTable, CtrlLettersAreTheirBytes) {
    for (int code = 1; code <= 26; code++) EXPECT_EQ(DecodeWhole(std::string(1, (char)code)), Codes{code}) << code;
}

/* ------------------------------------------------------------ Esc timing */

TEST(keydecodeEsc, LoneEscComesOnlyAfterTheDelay) {
    Fresh();
    Feed("\033", T0);
    EXPECT_EQ(KeyDecoderDeadline(), T0 + KeyEscDelayMs);
    KeyDecoderTimeout(T0 + KeyEscDelayMs - 1);
    EXPECT_EQ(KeyQueueCount(), 0);
    KeyDecoderTimeout(T0 + KeyEscDelayMs);
    EXPECT_EQ(TakeCodes(), Codes{27});
    EXPECT_EQ(KeyDecoderDeadline(), 0u);
}

TEST(keydecodeEsc, NothingPendingMeansNoDeadline) {
    Fresh();
    EXPECT_EQ(KeyDecoderDeadline(), 0u);
    Feed("\033[1;5H", T0);
    EXPECT_EQ(KeyDecoderDeadline(), 0u);
    Feed("\033[1;", T0);
    EXPECT_NE(KeyDecoderDeadline(), 0u);
}

TEST(keydecodeEsc, EachByteRestartsTheDelay) {
    Fresh();
    Feed("\033[", T0);
    Feed("1", T0 + 20);
    EXPECT_EQ(KeyDecoderDeadline(), T0 + 20 + KeyEscDelayMs);
    KeyDecoderTimeout(T0 + 30);
    Feed(";5H", T0 + 40);
    EXPECT_EQ(TakeCodes(), Ext(119));
}

TEST(keydecodeEsc, KeyAfterTheDelayIsNotAlt) {
    Fresh();
    Feed("\033", T0);
    KeyDecoderTimeout(T0 + KeyEscDelayMs);
    Feed("x", T0 + 40);
    EXPECT_EQ(TakeCodes(), (Codes{27, 'x'}));
}

TEST(keydecodeEsc, EscapesInARow) {
    const KeyCase cases[] = {
        {"\033\033", {27, 27}},
        {"\033\033\033", {27, 27, 27}},
        {"\033\033x", {27, 0, 45}},
        {"\033\x17", {27, 23}},           // Esc then Ctrl+W, typed quickly
        {"\033[", {0, 26}},               // Alt+[ (the CSI opener alone)
        {"\033O", {0, 24}},               // Alt+O (the SS3 opener alone)
        {"\033X", {0, 45}},               // Alt+Shift+X: the SOS opener alone
        {"\033P", {0, 25}},               // Alt+Shift+P: the DCS opener alone
        {"\033]", {0, 27}},               // Alt+]: the OSC opener alone
        {"\033_", {0, 130}},              // Alt+_: the APC opener alone
        {"\033^", {0, 125}},              // Alt+^: the PM opener alone
        {"\033\033X", {27, 0, 45}},
        {"\033\033[", {27, 0, 26}},
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(DecodeWhole(c.bytes), c.codes) << Shown(c.bytes);
        EXPECT_EQ(DecodeByteByByte(c.bytes), c.codes) << Shown(c.bytes);
    }
}

TEST(keydecodeEsc, AStringOpenerTypedBeforeAKeyIsAltAndTheKey) {
    // Alt+Shift+X by hand, then a letter: the opener alone times out as Alt+X, the letter stays a letter.
    Fresh();
    Feed("\033X", T0);
    KeyDecoderTimeout(T0 + KeyEscDelayMs);
    Feed("a", T0 + 40);
    EXPECT_EQ(TakeCodes(), (Codes{0, 45, 'a'}));
}

TEST(keydecodeEsc, AStringWaitsLongerThanAnEscForItsEnd) {
    // A report split by the line is still swallowed after a pause longer than the Esc delay; only
    // after a long silence does the rest count as typed.
    Fresh();
    Feed("\033]11;rgb:00", T0);
    uint64_t deadline = KeyDecoderDeadline();
    EXPECT_GT(deadline, T0 + KeyEscDelayMs);
    KeyDecoderTimeout(T0 + 100);
    Feed("00/0000/0000\033\\a", T0 + 100);
    EXPECT_EQ(TakeCodes(), Codes{'a'});
    Feed("\033]11;rgb:00", T0 + 200);
    KeyDecoderTimeout(KeyDecoderDeadline());
    EXPECT_EQ(KeyDecoderDeadline(), 0u);
    Feed("b", KeyDecoderDeadline() + 1);
    EXPECT_EQ(TakeCodes(), Codes{'b'});
}

TEST(keydecodeDrop, ALongStringVanishesWhole) {
    std::string osc = "\033]52;c;" + std::string(20000, 'Q') + "\x07" "a";
    EXPECT_EQ(DecodeWhole(osc), Codes{'a'});
    EXPECT_EQ(DecodeByteByByte(osc.substr(0, 2000) + "\033\\b"), Codes{'b'});
}

TEST(keydecodeTable, EighthBitAltInAOneByteTerminal) {
    // A terminal not in UTF-8 sends Alt+x as the byte 0xF8; the C1 bytes 0x80-0x9F are no keys. A UTF-8
    // character all the same (the terminal is in UTF-8 whatever the locale says) is still that character.
    const KeyCase cases[] = {
        {"\xf8", Ext(45)}, {"\xd8", Ext(45)}, {"\xf1", Ext(16)}, {"\xe9", Ext(23)}, {"\xe5", Ext(18)},
        {"\xb0", Ext(129)}, {"\xff", Ext(14)}, {"\033\xf8", Ext(45)}, {"a\x9d\x80z", {'a', 'z'}},
        {"\033OPQ\r", {0, 59, 'Q', 13}}, {"\xe9" "a", {0, 23, 'a'}}, {"\xd1\xd1", {0, 16, 0, 16}},
        {"\xd0\x9f\xd1\x8f", {143, 239}}, {"\xc3\xb8", Ext(45)},
    };
    KeyDecoderUseUtf8(false);
    for (const KeyCase& c : cases) {
        EXPECT_EQ(DecodeWhole(c.bytes), c.codes) << Shown(c.bytes);
        EXPECT_EQ(DecodeByteByByte(c.bytes), c.codes) << Shown(c.bytes);
    }
    KeyDecoderUseUtf8(true);
    EXPECT_EQ(DecodeWhole("\xf8"), Codes{});  // in UTF-8 the lone byte is broken, not Alt
}

TEST(keydecodeTable, CyrillicLettersStayCyrillic) {
    // The whole Cyrillic block U+0400-U+04FF is never taken for Alt: its letters give CP866, the rest nothing.
    for (uint32_t cp = 0x400; cp <= 0x4FF; cp++) {
        std::string bytes = {(char)(0xC0 | (cp >> 6)), (char)(0x80 | (cp & 0x3F))};
        Codes got = DecodeWhole(bytes);
        bool letter = (cp >= 0x410 && cp <= 0x44F) || cp == 0x401 || cp == 0x451 || cp == 0x404 || cp == 0x454 ||
                      cp == 0x407 || cp == 0x457 || cp == 0x40E || cp == 0x45E;
        if (letter) {
            ASSERT_EQ(got.size(), 1u) << std::hex << cp;
            EXPECT_GE(got[0], 128) << std::hex << cp;
        } else {
            EXPECT_EQ(got, Codes{}) << std::hex << cp;
        }
    }
    EXPECT_EQ(DecodeWhole("\xd0\x9f\xd1\x8f"), (Codes{143, 239}));  // П я
}

TEST(keydecodeEsc, ResetForgetsAPartialSequence) {
    Fresh();
    Feed("\033[2", T0);
    KeyDecoderReset();
    EXPECT_EQ(KeyDecoderDeadline(), 0u);
    Feed("~a", T0 + 1);
    EXPECT_EQ(TakeCodes(), (Codes{'~', 'a'}));
}

/* -------------------------------------------- what is not a key is dropped */

TEST(keydecodeDrop, NonKeysVanishWholeAndTheNextKeyStays) {
    const KeyCase cases[] = {
        {"\033[99~a", {'a'}},                       // unknown CSI ~ key
        {"\033[1;5Xa", {'a'}},                      // unknown final byte
        {"\033[?1;2ca", {'a'}},                     // a device report
        {"\033OZa", {'a'}},                         // unknown SS3 key
        {"\033[<0;10;5Ma", {'a'}},                  // SGR mouse press
        {"\033[<0;10;5ma", {'a'}},                  // SGR mouse release
        {"\033[M !!a", {'a'}},                      // X10 mouse report
        {"\033[32;10;5Ma", {'a'}},                  // urxvt mouse report
        {"\033[Ia\033[Ob", {'a', 'b'}},             // focus in and out
        {"\033[200~QQ1ABC\033[201~", {'Q', 'Q', '1', 'A', 'B', 'C'}},  // bracketed paste
        {"\033[12\033OPa", {0, 59, 'a'}},           // a sequence cut off by the next one
        {"\033[1;5\ra", {13, 'a'}},                 // a sequence broken by a control byte
        {"\033[27;5;57399~a", {'a'}},               // a character with no PC key
        {"\033[1;5", {}},                           // a cut sequence times out to nothing
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(DecodeWhole(c.bytes), c.codes) << Shown(c.bytes);
        EXPECT_EQ(DecodeByteByByte(c.bytes), c.codes) << Shown(c.bytes);
    }
}

TEST(keydecodeDrop, OverLongSequenceIsDroppedToItsEnd) {
    std::string longCsi = "\033[" + std::string(200, '1') + "~";
    EXPECT_EQ(DecodeWhole(longCsi + "a"), Codes{'a'});
    EXPECT_EQ(DecodeByteByByte(longCsi + "a"), Codes{'a'});
    std::string longSs3 = "\033O" + std::string(100, '5') + "P";
    EXPECT_EQ(DecodeWhole(longSs3 + "b"), Codes{'b'});
}

TEST(keydecodeDrop, OtherUtf8AndBrokenBytesVanish) {
    const KeyCase cases[] = {
        {"a\xc4\x80z", {'a', 'z'}},                 // Ā is neither Cyrillic nor an eighth-bit Alt
        {"a\xe2\x82\xac\xf0\x9f\x98\x80z", {'a', 'z'}},  // € and an emoji
        {"a\xffz", {'a', 'z'}},                     // never a UTF-8 byte
        {"a\x80z", {'a', 'z'}},                     // a stray continuation byte
        {"\xd0z", {'z'}},                           // a character cut short
        {"\xc0\x80z", {'z'}},                       // an over-long NUL
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(DecodeWhole(c.bytes), c.codes) << Shown(c.bytes);
        EXPECT_EQ(DecodeByteByByte(c.bytes), c.codes) << Shown(c.bytes);
    }
    EXPECT_EQ(DecodeWhole(std::string("\0z", 2)), Codes{'z'});  // NUL (Ctrl+Space) has no code
}

/* --------------------------------------------------------------- volume */

// One key of each kind for the bursts.
const KeyCase BurstKeys[] = {
    {"q", {'q'}}, {"\033OP", {0, 59}}, {"\033[1;5H", {0, 119}}, {"\033x", {0, 45}},
    {"\r", {13}}, {"\xd0\x9f", {143}}, {"\033[2;5~", {0, 146}}, {"\033[<0;1;1M", {}},
    {"\033[13;5u", {10}}, {"\x7f", {8}},
};

TEST(keydecodeVolume, ThousandKeyBurstGivesThousandKeys) {
    std::string bytes;
    Codes want;
    int keys = 0;
    for (int i = 0; keys < 1000; i++) {
        const KeyCase& k = BurstKeys[i % (sizeof BurstKeys / sizeof BurstKeys[0])];
        bytes += k.bytes;
        want.insert(want.end(), k.codes.begin(), k.codes.end());
        if (!k.codes.empty()) keys++;
    }
    EXPECT_EQ(DecodeWhole(bytes), want);
    for (size_t chunk : {1u, 7u, 4096u}) {
        Fresh();
        for (size_t at = 0; at < bytes.size(); at += chunk) Feed(bytes.substr(at, chunk), T0);
        LetDelayPass();
        Codes got = TakeCodes();
        EXPECT_EQ(got, want) << "chunks of " << chunk;
    }
}

/* ------------------------------------------- keyboards that say which key is which */

// Decodes bytes in one read with a keyboard mode set, and puts the legacy mode back.
Codes DecodeWithKeyboard(const std::string& bytes, bool unambiguous, bool lfIsEnter, bool rxvtKeypad) {
    KeyDecoderUseKeyboard(unambiguous, lfIsEnter, rxvtKeypad);
    Codes got = DecodeWhole(bytes);
    KeyDecoderUseKeyboard(false, false, false);
    return got;
}

// Key forms of the kitty keyboard protocol (flag 1) and of xterm's modifyOtherKeys level 2, and
// what an unambiguous keyboard makes of an Esc before a key.
const KeyCase UnambiguousCases[] = {
    {"\033[27u", {27}},                       // kitty: Esc, complete at once
    {"\033y", {27, 'y'}},                     // Esc then "y" in one read: Esc and the letter
    {"\033Y", {27, 'Y'}}, {"\0335", {27, '5'}}, {"\033x", {27, 'x'}},
    {"\033\r", {27, 13}}, {"\033\xd1\x87", {27, 231}},  // Esc then Enter; Esc then ч
    {"\033[121;3u", Ext(21)},                 // kitty: Alt+Y
    {"\033[121;4u", Ext(21)},                 // kitty: Alt+Shift+Y
    {"\033[120;3u", Ext(45)}, {"\033[113;3u", Ext(16)}, {"\033[117;3u", Ext(22)},  // Alt+X, Alt+Q, Alt+U
    {"\033[121;5u", {25}},                    // kitty: Ctrl+Y
    {"\033[13;5u", {10}},                     // kitty: Ctrl+Enter
    {"\033[27;3u", Ext(1)},                   // kitty: Alt+Esc
    {"\033[121;67u", Ext(21)},                // Alt+Y with Caps Lock reported
    {"\033[121;131u", Ext(21)},               // Alt+Y with Num Lock reported
    {"\033[1P", Ext(59)}, {"\033[1;5P", Ext(94)}, {"\033[13~", Ext(61)}, {"\033[1S", Ext(62)},  // kitty F-keys
    {"\033[1;129A", Ext(72)}, {"\033[2;129~", Ext(82)},  // Num Lock on an arrow and Ins
    // kitty: the keypad's own key numbers
    {"\033[57399u", {'0'}}, {"\033[57408u", {'9'}}, {"\033[57409u", {'.'}}, {"\033[57413u", {'+'}},
    {"\033[57414u", {13}}, {"\033[57414;5u", {10}},                          // KP_Enter, Ctrl+KP_Enter
    {"\033[57417u", Ext(75)}, {"\033[57418u", Ext(77)}, {"\033[57419u", Ext(72)}, {"\033[57420u", Ext(80)},
    {"\033[57421u", Ext(73)}, {"\033[57422u", Ext(81)}, {"\033[57423u", Ext(71)}, {"\033[57424u", Ext(79)},
    {"\033[57425u", Ext(82)}, {"\033[57426u", Ext(83)}, {"\033[57427u", {}},  // KP_Begin: no PC key
    {"\033[57376u", {}},                      // F13: no PC key, and no characters either
    // xterm modifyOtherKeys level 2
    {"\033[27;3;121~", Ext(21)}, {"\033[27;5;13~", {10}}, {"\033[27;5;121~", {25}}, {"\033[27;2;89~", {'Y'}},
    // an Esc before a sequence is the Esc key and the sequence's key
    {"\033\033[A", {27, 0, 72}}, {"\033\033[121;3u", {27, 0, 21}},
    // an Esc typed just before "[" or "O" with nothing after: the Esc and the letter
    {"\033[", {27, '['}}, {"\033O", {27, 'O'}},
};

TEST(keydecodeKeyboard, UnambiguousFormsGiveTheirCodes) {
    for (const KeyCase& c : UnambiguousCases)
        EXPECT_EQ(DecodeWithKeyboard(c.bytes, true, true, false), c.codes) << Shown(c.bytes);
}

TEST(keydecodeKeyboard, UnambiguousEscIsThereWithNoWait) {
    KeyDecoderUseKeyboard(true, true, false);
    Fresh();
    Feed("\033[27u", T0);
    EXPECT_EQ(KeyDecoderDeadline(), 0u);  // nothing pending: the Esc is in the queue now
    EXPECT_EQ(TakeCodes(), Codes({27}));
    Feed("\033y", T0 + 1);                // Esc then "y" at once: never Alt+Y
    EXPECT_EQ(TakeCodes(), Codes({27, 'y'}));
    KeyDecoderUseKeyboard(false, false, false);
}

TEST(keydecodeKeyboard, LegacyKeyboardKeepsEscBeforeALetterAsAlt) {
    EXPECT_EQ(DecodeWhole("\033y"), Ext(21));
    EXPECT_EQ(DecodeWhole("\n"), Codes({10}));
}

// A line feed: Ctrl+Enter on a keyboard that cannot tell it apart, the keypad's Enter where Ctrl+Enter
// comes as a sequence.
TEST(keydecodeKeyboard, LineFeedIsEnterWhereItCannotBeCtrlEnter) {
    EXPECT_EQ(DecodeWithKeyboard("\n", false, true, false), Codes({13}));
    EXPECT_EQ(DecodeWithKeyboard("\n", true, true, false), Codes({13}));
    EXPECT_EQ(DecodeWithKeyboard("\033[13;5u\n", true, true, false), Codes({10, 13}));
}

// rxvt's keypad with NumLock off in application mode, and the same codes elsewhere (digits).
TEST(keydecodeKeyboard, RxvtKeypadCodesAreItsEditingKeys) {
    const struct { const char* bytes; Codes rxvt, other; } cases[] = {
        {"\033Ox", Ext(72), {'8'}}, {"\033Or", Ext(80), {'2'}}, {"\033Ot", Ext(75), {'4'}},
        {"\033Ov", Ext(77), {'6'}}, {"\033Ow", Ext(71), {'7'}}, {"\033Oq", Ext(79), {'1'}},
        {"\033Oy", Ext(73), {'9'}}, {"\033Os", Ext(81), {'3'}}, {"\033Op", Ext(82), {'0'}},
        {"\033On", Ext(83), {'.'}}, {"\033Ou", {}, {'5'}},
        {"\033OM", {13}, {13}}, {"\033Ok", {'+'}, {'+'}},  // keypad Enter and + stay themselves
        {"\033[A", Ext(72), Ext(72)},
    };
    for (auto& c : cases) {
        EXPECT_EQ(DecodeWithKeyboard(c.bytes, false, false, true), c.rxvt) << Shown(c.bytes);
        EXPECT_EQ(DecodeWithKeyboard(c.bytes, false, false, false), c.other) << Shown(c.bytes);
    }
}

/* ------------------------------------------------------------ bracketed paste */

// Pastes and what they type: the field characters of the first line only.
TEST(keydecodePaste, APasteTypesItsFirstLineAsText) {
    const struct { const char* bytes; const char* typed; } cases[] = {
        {"\033[200~QQ1ABC\033[201~", "QQ1ABC"},
        {"\033[200~qq9qq\r\n1009\r\nQQ2XYZ 10084\r\n\033[201~", "qq9qq"},  // lines after the first: dropped
        {"\033[200~QQ1ABC 599\033[201~", "QQ1ABC599"},   // space, and every other non-field character, dropped
        {"\033[200~+=-,\\|\"'*_QQ\033[201~", "QQ"},        // sending and logging keys never act
        {"\033[200~\x17\x19\x1b\x08\tQ\x7fQ\x0a\033[201~", "QQ"},  // controls inside never act, Esc neither
        {"\033[200~\033OPQQ\033[24~\033[201~", "OPQQ24"},  // a key sequence inside is text, not a key
        {"\033[200~\033[20Q\033[201~", "20Q"},          // a broken end marker is text
        {"\033[200~\xd0\x9fQ1\033[201~", "Q1"},           // non-ASCII is dropped
        {"\033[200~Q1\033[201~QQ", "Q1QQ"},             // typing after the paste is typed again
        {"\033[200~\r\nQQ1ABC\033[201~", ""},           // a paste that starts with a line end types nothing
    };
    for (auto& c : cases) {
        Codes want;
        for (const char* t = c.typed; *t; t++) want.push_back((uint8_t)*t);
        EXPECT_EQ(DecodeWhole(c.bytes), want) << Shown(c.bytes);
        EXPECT_EQ(DecodeByteByByte(c.bytes), want) << Shown(c.bytes);
    }
}

TEST(keydecodePaste, APasteWithNoEndStopsAfterAPause) {
    Fresh();
    Feed("\033[200~QQ1", T0);
    ASSERT_NE(KeyDecoderDeadline(), 0u);
    EXPECT_GT(KeyDecoderDeadline(), T0 + KeyEscDelayMs);  // a paste may pause longer than an Esc waits
    LetDelayPass();
    Feed("\r", KeyDecoderDeadline() + 1000);
    EXPECT_EQ(TakeCodes(), Codes({'Q', 'Q', '1', 13}));   // the Enter after the pause is a key again
}

}  // namespace
