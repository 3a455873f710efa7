// Precise waits for the keyer. A deadline is slept towards with clock_nanosleep on the absolute
// monotonic clock and the last moments are spent running, so the wake-up latency of the system
// never reaches the key line. Short timer slack and (on kernels that offer it) a short time slice
// help the program wake on time while other programs keep the processors busy; where the system
// allows it (root, or a real-time priority limit), the program keys at the lowest real-time
// priority, from its first precise wait until it waits for the operator again.
//
// KEYLOG_REALTIME=0 in the environment keeps the program at its normal priority.
#include <errno.h>
#include <poll.h>
#include <sched.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "platform/keying/term_devices.h"
#include "platform/keying/term_keying.h"
#include "platform/monotonic.h"
#include "platform/terminal/term_state.h"

enum {
    TermSpinUs = 200,          // the last part of a wait, spent running
    TermSliceNs = 100 * 1000,  // the time slice asked for: a woken keyer gets the processor at once
};

// The scheduling attributes of sched_setattr (the C library has no wrapper for it).
struct TermSchedAttr {
    uint32_t size;
    uint32_t policy;
    uint64_t flags;
    int32_t nice;
    uint32_t priority;
    uint64_t runtime, deadline, period;
};

// What the waits may ask of the scheduler.
static struct {
    bool realTimeAllowed;  // the system lets this process take a real-time priority
    bool realTime;         // it has one now (while keying)
} TermTiming;

// The normal scheduling class at the process's nice value with a short time slice; kernels without
// custom slices ignore the slice, and a refusal changes nothing.
static void UseNormalScheduling() {
#ifdef SYS_sched_setattr
    errno = 0;
    int nice = getpriority(PRIO_PROCESS, 0);
    if (errno != 0) nice = 0;
    TermSchedAttr attr;
    memset(&attr, 0, sizeof attr);
    attr.size = sizeof attr;
    attr.policy = SCHED_OTHER;
    attr.nice = nice;
    attr.runtime = TermSliceNs;
    syscall(SYS_sched_setattr, 0, &attr, 0);
#endif
}

// Timer slack of 1 ns, the short slice, and whether a real-time priority may be taken for keying.
void TermTimingStart() {
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    TermTiming.realTime = false;
    TermTiming.realTimeAllowed = false;
    if (sched_getscheduler(0) != SCHED_OTHER) return;  // a class the operator chose stays
    UseNormalScheduling();
    const char* wanted = getenv("KEYLOG_REALTIME");
    if (wanted && strcmp(wanted, "0") == 0) return;
    struct rlimit limit;
    TermTiming.realTimeAllowed = geteuid() == 0 || (getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur >= 1);
}

// Whether a real-time priority may be taken.
bool TermRealTimeAllowed() { return TermTiming.realTimeAllowed; }

// Takes the lowest real-time priority for the keying (threads started later do not inherit it).
static void RealTimeOn() {
    if (!TermTiming.realTimeAllowed || TermTiming.realTime) return;
    struct sched_param param;
    memset(&param, 0, sizeof param);
    param.sched_priority = 1;
    if (sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &param) == 0) TermTiming.realTime = true;
    else TermTiming.realTimeAllowed = false;
}

// Back to the normal class once the keying is over.
void TermTimingIdle() {
    if (!TermTiming.realTime) return;
    TermTiming.realTime = false;
    UseNormalScheduling();
}

// Sleeps up to a little before the deadline, then runs to it. Keys typed meanwhile are read as they
// come, so each keeps its own time: an Esc and the key typed after it stay two keys instead of meeting
// in one read, where they would be taken for Alt and the key.
void TermSleepUntilUs(uint64_t deadlineUs) {
    RealTimeOn();
    bool watchInput = true;
    while (deadlineUs > TermSpinUs) {
        uint64_t nowUs = MonotonicUs(), wakeUs = deadlineUs - TermSpinUs;
        if (nowUs >= wakeUs) break;
        if (!watchInput) {  // standard input is gone: a plain sleep on the absolute clock
            struct timespec ts = {(time_t)(wakeUs / 1000000u), (long)(wakeUs % 1000000u) * 1000};
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
            }
            break;
        }
        uint64_t us = wakeUs - nowUs;
        struct timespec ts = {(time_t)(us / 1000000u), (long)(us % 1000000u) * 1000};
        struct pollfd input = {TermInputFd(), POLLIN, 0};
        int ready = ppoll(&input, 1, &ts, nullptr);
        if (ready > 0 && (input.revents & POLLIN)) watchInput = TermReadInputWhileWaiting();
        else if (ready > 0) watchInput = false;  // a hang-up or a closed descriptor
    }
    while (MonotonicUs() < deadlineUs) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
}

// The key wait: a wait for the operator (not a mere look) ends the keying's real-time priority.
void TermKeyingWaitInput(uint64_t deadlineMs) {
    if (deadlineMs != 0) TermTimingIdle();
    TermWaitInput(deadlineMs);
}

// The keying thread's scheduling, taken by the thread itself: timer slack of 1 ns and, where the system
// allows it, a real-time priority above the lowest (so that another real-time thread of the program at
// the lowest, the sidetone's, never holds an edge back); else the normal class with the short slice.
void TermTimingKeyingThread() {
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    if (sched_getscheduler(0) != SCHED_OTHER) return;  // a class the operator chose stays
    UseNormalScheduling();
    if (!TermTiming.realTimeAllowed) return;
    struct sched_param param;
    memset(&param, 0, sizeof param);
    for (int priority = 2; priority >= 1; priority--) {
        param.sched_priority = priority;
        if (sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &param) == 0) return;
    }
}
