// Waiting for keys on the terminal: the reader thread's wake-up (term_reader.cpp)
// and the resize signal are watched together, and every byte read goes to the
// key decoder with the time it arrived.
//
// Standard input stays in blocking mode: on a terminal it usually shares one
// open file with standard output, and a non-blocking flag would make curses'
// writes fail when the terminal is slow. Only the reader thread reads it.
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/keys.h"
#include "platform/program.h"
#include "platform/terminal/term_state.h"

// A deadline that never comes.
static const uint64_t NoDeadline = UINT64_MAX;

/* --------------------------------------------------------------- resize */

// Empties the wake-up pipe after the signal handler wrote to it.
static void DrainWakePipe() {
    char buf[64];
    struct pollfd p = {Term.wakePipe[0], POLLIN, 0};
    while (Term.wakePipe[0] >= 0 && poll(&p, 1, 0) > 0 && (p.revents & POLLIN))
        if (read(Term.wakePipe[0], buf, sizeof buf) <= 0) break;
}

// Takes the terminal's new size, puts raw mode back (a stop and continue may have changed it)
// and redraws everything.
static void HandleResize() {
    Term.resized = 0;
    struct winsize ws;
    if (ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) resizeterm(ws.ws_row, ws.ws_col);
    reset_prog_mode();
    TermRepaintAll();
    TermPresent();
}

/* ---------------------------------------------------------------- input */

// The terminal is gone: nothing more can be read, so the program ends.
static void HandleHangup() { ProgramExit(128 + SIGHUP); }

// Hands bytes read to the decoder with the time they arrived, except while the size message stands
// in place of the screen: keys typed blind then are dropped, so nothing is logged or quit unseen,
// and the program is told, so the entry they belonged to is given up too.
static void FeedInput(const uint8_t* bytes, int len, uint64_t atMs) {
    if (Term.tooSmall) {
        KeyDecoderReset();
        KeyNoteDroppedBlind();
        return;
    }
    KeyDecoderFeed(bytes, len, atMs);
}

// Reads what is waiting without handling a hang-up: the wait that called it goes on to its deadline,
// and the next key wait ends the program.
bool TermReadInputWhileWaiting() { return TermReaderTake(FeedInput); }

// Reads every byte waiting on standard input into the decoder; a terminal gone ends the program.
static void ReadAllInput() {
    if (!TermReadInputWhileWaiting()) HandleHangup();
}

// The poll timeout for a wake-up at wakeMs: null for none, zero when it has come.
static struct timespec* TimeoutUntil(uint64_t wakeMs, struct timespec* ts) {
    if (wakeMs >= NoDeadline / 1000u) return nullptr;
    uint64_t nowUs = TermMonoUs(), wakeUs = wakeMs * 1000u;
    uint64_t us = wakeUs > nowUs ? wakeUs - nowUs : 0;
    ts->tv_sec = (time_t)(us / 1000000u);
    ts->tv_nsec = (long)(us % 1000000u) * 1000;
    return ts;
}

// Waits until input arrives or the monotonic clock reaches deadlineMs (0: only looks).
void TermWaitInput(uint64_t deadlineMs) {
    if (Term.resized) HandleResize();
    uint64_t wakeMs = deadlineMs;
    uint64_t escMs = KeyDecoderDeadline();
    if (escMs != 0 && escMs < wakeMs) wakeMs = escMs;
    // Input held back for want of room in the key queue: taken as soon as there is room; while the
    // queue stays full the wait watches only the clock and the resize.
    bool heldBack = TermReaderHeldBack();
    if (heldBack && KeyQueueRoom() >= KeyCodesOfBytesMax(1)) {
        ReadAllInput();
        heldBack = TermReaderHeldBack();
        if (KeyQueueCount() > 0) deadlineMs = 0;  // keys came: this wait only looks
    }
    struct timespec ts;
    struct timespec* timeout = TimeoutUntil(deadlineMs == 0 ? 0 : wakeMs, &ts);
    struct pollfd fds[2] = {{heldBack ? -1 : TermInputFd(), POLLIN, 0}, {Term.wakePipe[0], POLLIN, 0}};
    int ready = ppoll(fds, 2, timeout, nullptr);
    if (ready > 0 && (fds[1].revents & POLLIN)) DrainWakePipe();
    if (Term.resized) HandleResize();
    if (ready > 0 && (fds[0].revents & POLLIN)) ReadAllInput();
    else if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) HandleHangup();
    escMs = KeyDecoderDeadline();
    if (escMs == 0 || TermMonoMs() < escMs) return;
    ReadAllInput();  // a byte that came just before the delay ran out still joins what waits
    escMs = KeyDecoderDeadline();
    if (escMs != 0 && TermMonoMs() >= escMs) KeyDecoderTimeout(TermMonoMs());
}
