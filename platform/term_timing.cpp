// Precise waits for the keyer. A deadline is slept towards with clock_nanosleep on the absolute
// monotonic clock and the last moments are spent running, so the wake-up latency of the system
// never reaches the key line. Short timer slack and (on kernels that offer it) a short time slice
// let the program wake on time even while every core is busy with other work.
#include <errno.h>
#include <sched.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "platform/term_devices.h"

enum {
    TermSpinUs = 200,           // the last part of a wait, spent running
    TermSliceNs = 100 * 1000,   // the time slice asked for: a woken keyer gets the processor at once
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

// Monotonic microseconds.
static uint64_t TimingNowUs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000u + (uint64_t)ts.tv_nsec / 1000u;
}

// Timer slack of 1 ns, and a short time slice for the normal scheduling class at the same nice
// value; kernels without custom slices ignore the slice, and any refusal changes nothing.
void TermTimingStart() {
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#ifdef SYS_sched_setattr
    if (sched_getscheduler(0) != SCHED_OTHER) return;
    errno = 0;
    int nice = getpriority(PRIO_PROCESS, 0);
    if (errno != 0) return;
    TermSchedAttr attr;
    memset(&attr, 0, sizeof attr);
    attr.size = sizeof attr;
    attr.policy = SCHED_OTHER;
    attr.nice = nice;
    attr.runtime = TermSliceNs;
    syscall(SYS_sched_setattr, 0, &attr, 0);
#endif
}

// Sleeps on the absolute clock up to a little before the deadline, then runs to it.
void TermSleepUntilUs(uint64_t deadlineUs) {
    if (deadlineUs > TermSpinUs) {
        uint64_t wakeUs = deadlineUs - TermSpinUs;
        struct timespec ts;
        ts.tv_sec = (time_t)(wakeUs / 1000000u);
        ts.tv_nsec = (long)(wakeUs % 1000000u) * 1000;
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
        }
    }
    while (TimingNowUs() < deadlineUs) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
}
