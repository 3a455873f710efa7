// The keying executor: a thread that sets the keying port's lines at planned instants.
//
// The keyer plans each character as a list of edges (instant, register value) before the character
// begins and hands them over through a ring that only the program writes into and only this thread
// reads from. The thread sleeps on a futex until the next edge is near, runs for its last moments
// and writes the lines; then the next. It takes no lock, writes no file, never touches the terminal
// or the sound server: a frozen terminal or a stalled sound server can hold the program, never a key
// edge. A key-down therefore always ends when it was planned to.
//
// Two ways stop it. A cut (a port closed or opened again) drops what is planned and not yet written.
// A halt (the end of the process, also from a signal handler) stops it for good. Both wait until a
// write the thread may be making has ended, so that the lines, once the caller drops them, stay low.
#include "platform/keying/term_keying.h"

#include <errno.h>
#include <linux/futex.h>
#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#include "platform/keying/term_devices.h"
#include "platform/monotonic.h"
#include "platform/terminal/term_state.h"

enum {
    KeyingSpinUs = 200,                 // the last part of the sleep to an edge, spent running
    KeyingStackBytes = 128 * 1024,      // the thread's stack: it calls little
    KeyingWriteWaitUs = 100 * 1000,     // how long a cut or a halt waits for a write under way
    KeyingRoomWaitUs = 2 * 1000 * 1000, // how long a plan waits for room in a full ring
};

// The executor's state: the ring between the program (producer) and the thread (consumer).
static struct {
    PortEdge ring[TermKeyingRingSize];  // the planned edges; slots tail..head-1 wait
    std::atomic<uint64_t> head;         // edges handed over so far (the program writes it)
    std::atomic<uint64_t> tail;         // edges written or dropped so far (the thread writes it)
    std::atomic<uint64_t> cutBefore;    // edges numbered below this are dropped unwritten
    std::atomic<int> writing;           // the thread is between its last look at a cut and its write's end
    std::atomic<int> halted;            // the process is ending: nothing is written any more
    std::atomic<uint32_t> wake;         // the futex word: changes with every hand-over, cut and halt
    int started;                        // 0 not yet, 1 running, -1 the thread could not be started
} TermKeying;

/* ---------------------------------------------------------------- time */

// Sleeps on the futex word while it still holds seen, until the absolute monotonic time untilUs (0: no
// time limit). Returns false when the word changed or a wake came, true when the time ran out.
static bool KeyingSleep(uint32_t seen, uint64_t untilUs) {
    struct timespec ts = {(time_t)(untilUs / 1000000u), (long)(untilUs % 1000000u) * 1000};
    long r = syscall(SYS_futex, reinterpret_cast<uint32_t*>(&TermKeying.wake), FUTEX_WAIT_BITSET_PRIVATE, seen,
                     untilUs ? &ts : nullptr, nullptr, FUTEX_BITSET_MATCH_ANY);
    return r != 0 && errno == ETIMEDOUT;
}

// Wakes the thread (signal-safe).
static void KeyingWake() {
    TermKeying.wake.fetch_add(1, std::memory_order_seq_cst);
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&TermKeying.wake), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

// Sleeps up to a little before atUs, then runs to it. False when a hand-over, a cut or a halt woke the
// thread first: it looks at the ring again.
static bool KeyingSleepToEdge(uint64_t atUs, uint32_t seen) {
    for (;;) {
        uint64_t now = MonotonicUs();
        if (now + KeyingSpinUs >= atUs) break;
        if (!KeyingSleep(seen, atUs - KeyingSpinUs) &&
            TermKeying.wake.load(std::memory_order_acquire) != seen)
            return false;
    }
    while (MonotonicUs() < atUs) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    return true;
}

/* -------------------------------------------------------------- thread */

// Writes one edge (the backend's port write: the terminal's TermPortWrite) unless a cut or a halt came first; the flag around it lets a cut or a halt wait
// for a write under way.
static void KeyingWriteEdge(uint64_t index, uint8_t value) {
    TermKeying.writing.store(1, std::memory_order_seq_cst);
    if (!TermKeying.halted.load(std::memory_order_seq_cst) &&
        index >= TermKeying.cutBefore.load(std::memory_order_seq_cst))
        Platform.portWrite(value);
    TermKeying.writing.store(0, std::memory_order_seq_cst);
}

// The thread: the next edge in the ring, slept to and written; asleep while the ring is empty.
static void* KeyingRun(void*) {
    prctl(PR_SET_NAME, "keying", 0, 0, 0);
    TermTimingKeyingThread();
    for (;;) {
        uint32_t seen = TermKeying.wake.load(std::memory_order_acquire);
        uint64_t tail = TermKeying.tail.load(std::memory_order_relaxed);
        uint64_t head = TermKeying.head.load(std::memory_order_acquire);
        uint64_t cut = TermKeying.cutBefore.load(std::memory_order_acquire);
        if (TermKeying.halted.load(std::memory_order_acquire)) {
            KeyingSleep(seen, 0);
            continue;
        }
        if (tail < cut) {  // a cut: what was planned before it is dropped unwritten
            TermKeying.tail.store(cut, std::memory_order_release);
            continue;
        }
        if (tail == head) {
            KeyingSleep(seen, 0);
            continue;
        }
        PortEdge edge = TermKeying.ring[tail % TermKeyingRingSize];
        if (!KeyingSleepToEdge(edge.atUs, seen)) continue;
        KeyingWriteEdge(tail, edge.value);
        TermKeying.tail.store(tail + 1, std::memory_order_release);
    }
    return nullptr;
}

// Starts the thread once, with every signal blocked in it: the program's handlers run elsewhere.
static bool KeyingStart() {
    if (TermKeying.started) return TermKeying.started > 0;
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, KeyingStackBytes);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    TermKeying.started = pthread_create(&thread, &attr, KeyingRun, nullptr) == 0 ? 1 : -1;
    pthread_attr_destroy(&attr);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return TermKeying.started > 0;
}

/* ------------------------------------------------------------- program */

// Waits until the thread makes no write, for at most KeyingWriteWaitUs (signal-safe).
static void KeyingWaitNoWrite() {
    uint64_t start = MonotonicUs();
    while (TermKeying.writing.load(std::memory_order_seq_cst) && MonotonicUs() - start < KeyingWriteWaitUs) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
}

// Hands edges to the thread. Without a thread (the system refused one) the edges are waited for and
// written here, as a single-threaded keyer would.
void TermKeyingPlan(const PortEdge* edges, int count) {
    if (TermKeying.halted.load(std::memory_order_acquire)) return;
    if (!KeyingStart()) {
        for (int i = 0; i < count; i++) {
            TermSleepUntilUs(edges[i].atUs);
            Platform.portWrite(edges[i].value);
        }
        return;
    }
    for (int i = 0; i < count; i++) {
        uint64_t head = TermKeying.head.load(std::memory_order_relaxed);
        uint64_t since = MonotonicUs();
        while (head - TermKeying.tail.load(std::memory_order_acquire) >= TermKeyingRingSize) {
            if (MonotonicUs() - since > KeyingRoomWaitUs) return;  // a thread that no longer runs
            struct timespec ms = {0, 1000 * 1000};
            nanosleep(&ms, nullptr);
        }
        TermKeying.ring[head % TermKeyingRingSize] = edges[i];
        TermKeying.head.store(head + 1, std::memory_order_release);
    }
    KeyingWake();
}

// Drops what is planned and not yet written.
void TermKeyingCut() {
    TermKeying.cutBefore.store(TermKeying.head.load(std::memory_order_relaxed), std::memory_order_seq_cst);
    KeyingWake();
    KeyingWaitNoWrite();
}

// The plan cut, then the port released.
void TermKeyingClose() {
    TermKeyingCut();
    TermPortClose();
}

// Stops the thread for good; signal-safe.
void TermKeyingHalt() {
    TermKeying.halted.store(1, std::memory_order_seq_cst);
    KeyingWake();
    KeyingWaitNoWrite();
}

/* ------------------------------------------------------ the program's wait */

// Waits for the deadline or the next input on the terminal, to the millisecond: the program only looks
// for keys and draws here; the edges are the thread's.
void TermWaitUntilUs(uint64_t deadlineUs) {
    if (TermMonoUs() >= deadlineUs) return;
    TermKeyingWaitInput((deadlineUs + 999) / 1000);
}
