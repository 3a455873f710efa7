// The terminal backend's start and end, and its plain services: clocks,
// the wall clock and free memory. The keying port, the sidetone and the
// precise waits are in term_port.cpp, term_sound.cpp and term_timing.cpp.
//
// The terminal runs in raw mode: no signals from Ctrl+C or Ctrl+\, no flow
// control from Ctrl+S and Ctrl+Q, no input translation, so every key reaches
// the decoder as the bytes the terminal sent. Curses only draws; the backend
// reads standard input itself, in a thread that stamps each byte with the time
// it came (term_reader.cpp, term_input.cpp). Key modes asked of the terminal:
// its best keyboard report (term_keyboard.cpp), xterm's modifyOtherKeys, so that
// Ctrl+Enter differs from Enter, the application keypad, so that the keypad's
// Enter differs from Ctrl+J, and bracketed paste.
// Whatever way the process ends, the terminal is put back as it was found.
#include "platform/terminal/term.h"

#include <errno.h>
#include <langinfo.h>
#include <locale.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/monotonic.h"
#include "platform/screen.h"
#include "platform/keying/term_devices.h"
#include "platform/terminal/term_glyphs.h"
#include "platform/keying/term_keying.h"
#include "platform/terminal/term_state.h"

#include <term.h>  // setupterm: the terminal's description before curses starts

TermState Term;

// Asks an xterm-like terminal for modifyOtherKeys at level 2 (Ctrl+Enter, Alt and Ctrl keys then
// arrive as sequences) and for an Esc in front of Alt+key where it is not taken (xterm's own default
// sends Alt+x as the 8-bit character "ø"). The end puts both back as the terminal had them:
// modifyOtherKeys to its configured value, the Alt mode to the value saved at the start.
static const char ExtendedKeysOn[] = "\033[>4;2m\033[?1036;1039s\033[?1036h\033[?1039h";
static const char ExtendedKeysOff[] = "\033[>4m\033[?1036;1039r";

/* --------------------------------------------------------------- clocks */

// Monotonic microseconds.
uint64_t TermMonoUs() { return MonotonicUs(); }

// Monotonic milliseconds.
uint64_t TermMonoMs() { return TermMonoUs() / 1000u; }

// The date and time in UTC, as contest logs are kept (the "UT" column), whatever TZ or the machine's
// zone say.
void TermWallTime(WallTime* out) { ClockUtcOf((long long)time(nullptr), out); }

// Bytes of memory still available: the kernel's MemAvailable estimate.
static uint64_t TermMemAvailable() {
    FILE* f = fopen("/proc/meminfo", "r");
    if (f) {
        char line[128];
        unsigned long long kb;
        while (fgets(line, sizeof line, f))
            if (sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
                fclose(f);
                return (uint64_t)kb * 1024u;
            }
        fclose(f);
    }
    long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? (uint64_t)pages * (uint64_t)size : 0;
}

/* ---------------------------------------------------------------- start */

// Takes the character type of the locale the program was started in (other categories stay "C"):
// a UTF-8 terminal gets the screen's own characters and sends UTF-8; any other gets ASCII and its
// alternate character set's lines, and sends one byte a character.
static void UseStartLocale() {
    setlocale(LC_CTYPE, "");
    Term.utf8 = strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    Term.blocksAsHash = TermBlockShownAsDigit(getenv("TERM"));
    KeyDecoderUseUtf8(Term.utf8);
}

// True when TERM names a terminal that understands xterm's modifyOtherKeys.
static bool LooksLikeXterm() {
    const char* term = getenv("TERM");
    if (!term) return false;
    return strstr(term, "xterm") || strstr(term, "screen") || strstr(term, "tmux");
}

// A string capability of the terminal's description, or null when it has none.
static const char* TermCapability(const char* name) {
    const char* value = tigetstr(name);
    return value && value != (const char*)-1 ? value : nullptr;
}

// Writes a string capability straight to the terminal, when it has one.
static void SendCapability(const char* name) {
    const char* value = TermCapability(name);
    if (value) TermWriteAll(value, (int)strlen(value));
}

// Appends a text to the bytes a signal handler writes to put the terminal back.
static void AddResetBytes(const char* text) {
    if (!text) return;
    int n = (int)strlen(text);
    if (Term.resetLen + n > (int)sizeof Term.resetBytes) return;
    memcpy(Term.resetBytes + Term.resetLen, text, (size_t)n);
    Term.resetLen += n;
}

// Gathers the reset bytes from the terminal's description, with plain fallbacks.
static void PrepareResetBytes() {
    Term.resetLen = 0;
    AddResetBytes("\030");  // CAN: ends any sequence the signal cut off half-written
    AddResetBytes(TermKeyboardEndBytes());
    if (Term.extendedKeys) AddResetBytes(ExtendedKeysOff);
    const char* sgr0 = TermCapability("sgr0");
    const char* cnorm = TermCapability("cnorm");
    AddResetBytes(sgr0 ? sgr0 : "\033[0m");
    AddResetBytes(cnorm ? cnorm : "\033[?25h");
    AddResetBytes(TermCapability("rmkx"));
    AddResetBytes(TermCapability("rmcup"));
    AddResetBytes("\r\n");
}

// Puts the terminal in raw mode: every byte reaches the program, nothing is translated or echoed.
static void UseRawMode() {
    raw();
    noecho();
    nonl();
    keypad(stdscr, FALSE);  // the decoder, not curses, reads the keys
    typeahead(-1);          // never cut a refresh short because keys are waiting
    struct termios t;
    if (tcgetattr(0, &t) == 0) {
        t.c_iflag &= ~(tcflag_t)(IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | INPCK | PARMRK);
        t.c_lflag &= ~(tcflag_t)(ISIG | ICANON | ECHO | IEXTEN);
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        tcsetattr(0, TCSANOW, &t);
    }
    tcflush(0, TCIFLUSH);  // keys typed before the program took the terminal were typed for the shell
    def_prog_mode();
}

// True when the terminal's description has a string capability.
static bool HasCapability(const char* name) { return TermCapability(name) != nullptr; }

// Ends the process, before any file is touched, when the terminal cannot draw the screen: one that
// has no description, or cannot move the cursor (cup) or clear the screen (clear, or ed or el).
static void RefuseTerminalThatCannotDraw() {
    const char* name = getenv("TERM");
    int error = 0;
    char missing[96] = "";
    if (!name || !name[0]) {
        snprintf(missing, sizeof missing, "TERM is not set");
    } else if (setupterm(nullptr, 1, &error) != OK) {
        snprintf(missing, sizeof missing, "it has no terminfo description");
    } else {
        bool move = HasCapability("cup"), clear = HasCapability("clear") || HasCapability("ed") || HasCapability("el");
        if (!move || !clear)
            snprintf(missing, sizeof missing, "it cannot %s%s%s", move ? "" : "move the cursor (cup)",
                     move || clear ? "" : " or ", clear ? "" : "clear the screen (clear)");
        del_curterm(cur_term);
    }
    if (!missing[0]) return;
    fprintf(stderr, "the terminal \"%s\" cannot show the screen: %s\n", name ? name : "", missing);
    exit(2);
}

// Takes over the terminal; ends the process when there is none to use.
static void TermStart() {
    if (!isatty(0) || !isatty(1)) {
        fprintf(stderr, "this program needs a terminal on standard input and output\n");
        exit(1);
    }
    RefuseTerminalThatCannotDraw();
    tcgetattr(0, &Term.saved);
    UseStartLocale();
    if (pipe(Term.wakePipe) != 0) Term.wakePipe[0] = Term.wakePipe[1] = -1;
    TermInstallSignals();  // before curses starts, so curses leaves these signals to us
    Term.screen = newterm(nullptr, stdout, stdin);
    if (!Term.screen) {
        fprintf(stderr, "cannot use the terminal \"%s\"\n", getenv("TERM") ? getenv("TERM") : "");
        exit(1);
    }
    set_term(Term.screen);
    UseRawMode();
    Term.hasColors = has_colors();
    if (Term.hasColors) start_color();
    Term.colors16 = Term.hasColors && COLORS >= 16;
    Term.extendedKeys = LooksLikeXterm();
    // From here a signal puts the terminal back, also while it answers the keyboard questions.
    PrepareResetBytes();
    Term.active = 1;
    if (Term.extendedKeys) TermWriteAll(ExtendedKeysOn, sizeof ExtendedKeysOn - 1);
    TermKeyboardStart(Term.extendedKeys);
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);  // no signal sees the reset bytes half made
    PrepareResetBytes();
    sigprocmask(SIG_SETMASK, &before, nullptr);
    TermKeyboardTurnOn();
    SendCapability("smkx");  // application keypad: tmux would send keypad Enter as LF (Ctrl+Enter)
    Term.shownCursorShape = -1;
    TermRepaintAll();
    KeyDecoderReset();
    TermKeyboardTypedMeanwhile();
    TermReaderStart();  // after the flush above: only keys typed from now on are read
    atexit(TermShutdown);
}

/* ------------------------------------------------------------------ end */

// Puts the keying port, the terminal as it was found and the tone back, in that order: the sound
// side may take a moment to end and must never keep the terminal from the operator; later calls do
// nothing.
void TermShutdown() {
    TermKeyingHalt();
    TermPortRelease();
    TermSoundSilence();
    if (Term.active) {
        Term.active = 0;
        TermKeyboardEnd();
        if (Term.extendedKeys) TermWriteAll(ExtendedKeysOff, sizeof ExtendedKeysOff - 1);
        SendCapability("rmkx");
        curs_set(1);
        endwin();
        tcsetattr(0, TCSADRAIN, &Term.saved);
    }
    TermSoundStop();
}

// Ends the process with the exit code once the terminal is back.
static void TermExitProcess(int code) {
    TermShutdown();
    exit(code);
}

// Fills the entries of Platform that a run with and a run without the terminal share: the clocks and
// the memory.
static void TermInstallClock() {
    Platform.monoMs = TermMonoMs;
    Platform.monoUs = TermMonoUs;
    Platform.sleepUntilUs = TermSleepUntilUs;
    Platform.waitUntilUs = TermWaitUntilUs;
    Platform.planLeadUs = TermKeyingLeadUs;
    Platform.wallTime = TermWallTime;
    Platform.memAvailable = TermMemAvailable;
}

// Fills Platform with the terminal entries and takes over the terminal.
void TermInstall() {
    Platform.present = TermPresent;
    Platform.waitInput = TermKeyingWaitInput;
    TermInstallClock();
    Platform.portOpen = TermPortOpen;
    Platform.portWrite = TermPortWrite;
    Platform.portPlan = TermKeyingPlan;
    Platform.portClose = TermKeyingClose;
    Platform.speaker = TermSpeaker;
    Platform.sound = TermSound;
    Platform.shutdown = TermShutdown;
    Platform.exitProcess = TermExitProcess;
    ScreenInit();  // as a PC starts: light grey on black, the whole screen the window, the cursor shown
    TermTimingStart();
    TermStart();
}

// A screen, input, port or tone that a run without the terminal never uses.
static void TermNoPresent() {}
static void TermNoInput(uint64_t) {}
static int TermNoPortOpen(int, int, char* device, int cap) {
    if (cap > 0) device[0] = 0;
    return PortFailed;
}
static void TermNoPortWrite(uint8_t) {}
static void TermNoPortPlan(const PortEdge*, int) {}
static void TermNoPortClose() {}
static void TermNoSpeaker(int, uint64_t) {}
static void TermNoSound(int) {}
static void TermNoShutdown() {}
static void TermPlainExit(int code) { exit(code); }
// A wait with no input to look at: a plain sleep to the deadline.
static void TermPlainWaitUntilUs(uint64_t deadlineUs) {
    struct timespec ts = {(time_t)(deadlineUs / 1000000u), (long)(deadlineUs % 1000000u) * 1000};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

// Fills Platform for a run without the terminal.
void TermInstallPlain() {
    Platform.present = TermNoPresent;
    Platform.waitInput = TermNoInput;
    TermInstallClock();
    Platform.waitUntilUs = TermPlainWaitUntilUs;
    Platform.portOpen = TermNoPortOpen;
    Platform.portWrite = TermNoPortWrite;
    Platform.portPlan = TermNoPortPlan;
    Platform.portClose = TermNoPortClose;
    Platform.speaker = TermNoSpeaker;
    Platform.sound = TermNoSound;
    Platform.shutdown = TermNoShutdown;
    Platform.exitProcess = TermPlainExit;
    ScreenInit();
}
