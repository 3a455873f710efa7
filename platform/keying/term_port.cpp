// The keying port on Linux. A COM port keys with its modem lines: DTR follows bit 0 of the
// register value and RTS bit 1, through TIOCMSET; the modem control register's other bits
// (OUT1, OUT2, loop) are the serial driver's and stay as found. An LPT port is reached through
// ppdev: the port is claimed, its control register read as found, written for every element,
// and put back as found before it is released.
//
// The port is held alone: an advisory lock (flock) that a second keylog finds taken, and for a
// serial device TIOCEXCL against other programs, taken back (TIOCNXCL) before every close, so the
// flag never outlives keylog on a port that another holder keeps open. Linux raises DTR and RTS when
// it opens a serial device at a speed other than 0, and when a speed other than 0 follows 0; they are
// dropped at once, and the speed is left at 0 at the end so that a later open of the same device (by
// anyone) does not raise them again; HUPCL drops them at the last close. At the end they are left low
// (putting back the raised lines read after the open would key the transmitter after the program
// has ended).
//
// One cable: when the radio's port (KEYLOG_RIG_PORT) is the keying port's device, the device runs at the
// radio's speed and the radio's process never opens it: the guard relays the CAT bytes between the
// device and a pseudo-terminal that the radio's process opens instead (platform/keying/term_guard.cpp).
//
// The guard is watched: a small thread waits on the guard's process (a pidfd), reaps it when it ends
// and starts a new one at once; until the new one runs no line is raised, and when none can be started
// the lines stay low, the keying stops and the keyer is told (PortGuardLost) until the port is opened
// again.
#include <errno.h>
#include <fcntl.h>
#include <linux/ppdev.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <initializer_list>

#include <atomic>

#include "platform/backend.h"
#include "platform/port.h"
#include "platform/program.h"
#include "platform/rig.h"
#include "platform/spawn.h"
#include "platform/keying/term_devices.h"

// The modem bits of the serial driver beside DTR and RTS (Linux's values; the C library's headers
// leave them out).
#ifndef TIOCM_OUT1
#define TIOCM_OUT1 0x2000
#define TIOCM_OUT2 0x4000
#define TIOCM_LOOP 0x8000
#endif

// How the guard stands.
enum TermGuardState {
    GuardNone = 0,     // no port open
    GuardRunning = 1,  // a guard holds the port
    GuardStarting = 2, // the guard ended; a new one is being started
    GuardLost = 3,     // no new guard could be started: the lines stay low until the port is opened again
};

enum {
    GuardWaitUs = 200000,  // how long a raised line waits for a new guard before it is refused
    CatDefaultBaud = 9600, // the device's speed for one cable until the radio's side sets its own
};

// The open keying port.
struct TermPortState {
    volatile int fd;              // -1 when none is open
    int kind;                     // PortCom or PortLpt
    int comKept;                  // COM: the modem bits other than DTR and RTS, as found
    unsigned char lptFound;       // LPT: the control register as found
    volatile int guardPipe;       // write end of the guard's pipe; -1 when there is no guard
    volatile pid_t guard;         // the guard process; 0 when none
    std::atomic<int> guardState;  // a TermGuardState
    int guardPort;                // the watcher's own descriptor of the port, for each new guard; -1 none
    int guardPidfd;               // the guard's pidfd, -1 none (the watcher's)
    int watchStop;                // eventfd that ends the watcher; -1 when none runs
    pthread_t watcher;            // the thread that waits for the guard's end
    int relay;                    // one cable: the pseudo-terminal's master, -1 none
    int relayHold;                // one cable: a descriptor of its far side, kept for the run
};
static TermPortState TermPort = {-1, PortNone, 0, 0, -1, 0, {GuardNone}, -1, -1, -1, {}, -1, -1};

// The device of a port, from the environment or the usual Linux name.
void TermPortDevice(int kind, int index, char* out, size_t cap) { PortDeviceName(kind, index, out, cap); }

// Keeps the reason a port could not be used for standard error after the exit.
static void NotePortFailure(int kind, int index, const char* path, const char* step, int error) {
    char line[160];
    snprintf(line, sizeof line, "keying port %s%d (%s): %s%s", kind == PortLpt ? "LPT" : "COM", index, path, step,
             strerror(error));
    ProgramAfterExitNote(line);
}

/* ---------------------------------------------------------------- guard */

// Waits up to a second for a new guard's word that it holds the port (a byte on ready); false when it
// ended first or never said so.
static bool GuardReady(int ready) {
    struct pollfd p = {ready, POLLIN, 0};
    char byte = 0;
    for (;;) {
        int n = poll(&p, 1, 1000);
        if (n < 0 && errno == EINTR) continue;
        return n > 0 && read(ready, &byte, 1) == 1;
    }
}

// Starts a guard on the watcher's descriptor of the port; false when none could be started.
static bool StartGuard() {
    int p[2], ready[2];
    if (pipe2(p, O_CLOEXEC) != 0) return false;
    if (pipe2(ready, O_CLOEXEC) != 0) {
        close(p[0]);
        close(p[1]);
        return false;
    }
    char kind[8], kept[16];
    snprintf(kind, sizeof kind, "%d", TermPort.kind);
    snprintf(kept, sizeof kept, "%d", TermPort.comKept);
    bool relay = TermPort.relay >= 0;
    const char* args[] = {kind, kept, relay ? "relay" : nullptr, nullptr};
    int fds[] = {TermPort.guardPort, p[0], ready[1], TermPort.relay, TermPort.relayHold};
    pid_t pid = SpawnHelper("guard", args, fds, relay ? 5 : 3);
    int error = errno;
    close(p[0]);
    close(ready[1]);
    if (pid < 0) {
        close(ready[0]);
        close(p[1]);
        errno = error;
        return false;
    }
    int pidfd = (int)syscall(SYS_pidfd_open, pid, 0);
    TermPort.guardPipe = p[1];
    TermPort.guard = pid;
    TermPort.guardPidfd = pidfd;
    bool up = GuardReady(ready[0]);
    close(ready[0]);
    if (!up) errno = ECHILD;
    return up;  // one that never came up ends with the pipe, and the watcher reaps it
}

// Closes the guard's pipe, which ends it; signal-safe.
static void StopGuard() {
    int pipeFd = TermPort.guardPipe;
    TermPort.guardPipe = -1;
    if (pipeFd >= 0) close(pipeFd);
}

// Ends a guard that did not come up (or cannot be watched) without its end of the port: SIGKILL, so it
// neither takes back the exclusive use nor the speed of a port the program still holds; then reaps it.
static void DropFailedGuard() {
    StopGuard();
    if (TermPort.guard > 0) {
        kill(TermPort.guard, SIGKILL);
        while (waitpid(TermPort.guard, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    TermPort.guard = 0;
}

// Writes the lines low and refuses every raised line until the port is opened again.
static void LoseGuard() {
    TermPort.guardState.store(GuardLost);
    int fd = TermPort.fd;
    if (fd >= 0 && TermPort.kind == PortCom) {
        int low = TermPort.comKept;
        ioctl(fd, TIOCMSET, &low);
    } else if (fd >= 0) {
        unsigned char control = 0x08;  // the keyer's idle value
        ioctl(fd, PPWCONTROL, &control);
    }
    PortNoteGuardLost();
}

// The watcher's life: waits for the guard to end, reaps it and starts the next; ends when told to.
static void* WatchGuard(void*) {
    for (;;) {
        struct pollfd p[2] = {{TermPort.watchStop, POLLIN, 0}, {TermPort.guardPidfd, POLLIN, 0}};
        int n = poll(p, TermPort.guardPidfd >= 0 ? 2 : 1, -1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || p[0].revents) return nullptr;
        if (!p[1].revents) continue;
        TermPort.guardState.store(GuardStarting);
        pid_t dead = TermPort.guard;
        close(TermPort.guardPidfd);
        TermPort.guardPidfd = -1;
        while (waitpid(dead, nullptr, 0) < 0 && errno == EINTR) {
        }
        TermPort.guard = 0;
        StopGuard();
        if (TermPort.fd < 0) return nullptr;  // released meanwhile: nothing left to guard
        if (!StartGuard() || TermPort.guardPidfd < 0) {
            LoseGuard();
            DropFailedGuard();  // the port stays held, its lines low
            return nullptr;
        }
        TermPort.guardState.store(GuardRunning);
    }
}

// Starts the guard and the thread that watches it; false when no guard could be started.
static bool StartWatchedGuard(int fd) {
    TermPort.guardPort = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (TermPort.guardPort < 0) return false;
    if (!StartGuard()) {
        int error = errno;
        DropFailedGuard();
        errno = error;
        return false;
    }
    TermPort.guardState.store(GuardRunning);
    TermPort.watchStop = eventfd(0, EFD_CLOEXEC);
    if (TermPort.watchStop < 0 || TermPort.guardPidfd < 0) return true;  // guarded, though not watched
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);  // the program's signals stay with its main thread
    pthread_attr_t small;
    pthread_attr_init(&small);
    pthread_attr_setstacksize(&small, 256 * 1024);  // it only waits and starts a process: the memory stays small
    if (pthread_create(&TermPort.watcher, &small, WatchGuard, nullptr) != 0) {
        close(TermPort.watchStop);
        TermPort.watchStop = -1;
    }
    pthread_attr_destroy(&small);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return true;
}

// Ends the watcher (it starts no guard after this) and closes what only it used.
static void StopWatcher() {
    if (TermPort.watchStop >= 0) {
        uint64_t one = 1;
        if (write(TermPort.watchStop, &one, sizeof one) == sizeof one) pthread_join(TermPort.watcher, nullptr);
        close(TermPort.watchStop);
        TermPort.watchStop = -1;
    }
    for (int* fd : {&TermPort.guardPort, &TermPort.guardPidfd, &TermPort.relay, &TermPort.relayHold}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
}

/* ----------------------------------------------------------- one cable */

// The speed value of a rate in baud; B0 for a rate the device cannot take.
static speed_t SpeedOfBaud(int baud) {
    static const struct {
        int baud;
        speed_t speed;
    } speeds[] = {{1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},
                  {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
                  {230400, B230400}, {460800, B460800}, {921600, B921600}};
    for (auto& s : speeds)
        if (s.baud == baud) return s.speed;
    return B0;
}

// Readies one cable: the device raw at the radio's speed (the lines the step from 0 raised dropped at
// once, before any keying), and the pseudo-terminal the radio's process opens instead of the device.
// The far side's name is published for the radio (PortShareCat). False when no pseudo-terminal can be had.
static bool StartCatRelay(int fd, const RigSettings* radio) {
    struct termios t;
    if (tcgetattr(fd, &t) != 0) return false;
    speed_t speed = SpeedOfBaud(radio->speed > 0 ? radio->speed : CatDefaultBaud);
    if (speed == B0) speed = SpeedOfBaud(CatDefaultBaud);
    cfmakeraw(&t);
    t.c_cflag = (t.c_cflag & ~CRTSCTS) | CLOCAL | CREAD | HUPCL;
    cfsetospeed(&t, speed);
    cfsetispeed(&t, speed);
    tcsetattr(fd, TCSANOW, &t);
    int low = TermPort.comKept;
    ioctl(fd, TIOCMSET, &low);  // the step away from speed 0 raised them
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (master < 0) return false;
    char far[64];
    int hold = -1;
    if (grantpt(master) == 0 && unlockpt(master) == 0 && ptsname_r(master, far, sizeof far) == 0)
        hold = open(far, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (hold < 0) {
        close(master);
        return false;
    }
    fchmod(hold, 0600);  // only the operator's own processes may talk to the radio through it
    struct termios r;
    if (tcgetattr(hold, &r) == 0) {
        cfmakeraw(&r);
        cfsetospeed(&r, speed);
        cfsetispeed(&r, speed);
        tcsetattr(hold, TCSANOW, &r);
    }
    TermPort.relay = master;
    TermPort.relayHold = hold;
    PortShareCat(radio->port, far);
    return true;
}

/* ----------------------------------------------------------- opening */

// Reads a serial port's modem lines as found, drops the DTR and RTS that the open raised, sets the
// speed to 0 (so another open does not raise them) and HUPCL (so the last close drops them).
static bool StartCom(int fd) {
    int bits = 0;
    if (ioctl(fd, TIOCMGET, &bits) != 0) return false;
    TermPort.comKept = bits & (TIOCM_OUT1 | TIOCM_OUT2 | TIOCM_LOOP);
    int low = TermPort.comKept;
    if (ioctl(fd, TIOCMSET, &low) != 0) return false;
    struct termios t;
    if (tcgetattr(fd, &t) == 0) {
        t.c_cflag |= HUPCL;
        cfsetospeed(&t, B0);
        cfsetispeed(&t, B0);
        tcsetattr(fd, TCSANOW, &t);
    }
    ioctl(fd, TIOCMSET, &low);  // leaving a speed may raise the lines again
    return true;
}

// Claims a parallel port and reads its control register as found.
static bool StartLpt(int fd) {
    if (ioctl(fd, PPCLAIM) != 0) return false;
    unsigned char control = 0;
    if (ioctl(fd, PPRCONTROL, &control) != 0) {
        int error = errno;
        ioctl(fd, PPRELEASE);
        errno = error;
        return false;
    }
    TermPort.lptFound = control;
    return true;
}

// True for the errors of a device that another program holds.
static bool HeldElsewhere(int error) { return error == EBUSY || error == EWOULDBLOCK || error == EAGAIN; }

// Gives up a serial device that was made exclusive: the flag back first, then the close.
static void CloseExclusive(int fd, int kind) {
    if (kind == PortCom) ioctl(fd, TIOCNXCL);
    close(fd);
}

// Opens the keying port of a kind and index and starts its guard (the Backend entry): PortOpened,
// PortBusy when another program holds the device, PortFailed (with a note for after the exit)
// otherwise. The device's name goes to device.
int TermPortOpen(int kind, int index, char* device, int cap) {
    char path[256];
    TermPortDevice(kind, index, path, sizeof path);
    if (cap > 0) snprintf(device, (size_t)cap, "%s", path);
    TermPortClose();
    if (kind != PortCom && kind != PortLpt) return PortFailed;
    int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (HeldElsewhere(errno)) return PortBusy;
        NotePortFailure(kind, index, path, "", errno);
        return PortFailed;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        close(fd);
        if (HeldElsewhere(error)) return PortBusy;
        NotePortFailure(kind, index, path, "cannot lock: ", error);
        return PortFailed;
    }
    if (kind == PortCom) ioctl(fd, TIOCEXCL);  // refused on what is no terminal: StartCom then fails
    TermPort.kind = kind;
    if (!(kind == PortCom ? StartCom(fd) : StartLpt(fd))) {
        int error = errno;
        CloseExclusive(fd, kind);
        if (kind == PortLpt && HeldElsewhere(error)) return PortBusy;
        NotePortFailure(kind, index, path, kind == PortCom ? "no modem lines: " : "cannot claim: ", error);
        return PortFailed;
    }
    RigSettings radio;
    char why[200];
    if (PortSharesRadio(kind, index) && RigSettingsFromEnvironment("KEYLOG", &radio, why, sizeof why) &&
        !StartCatRelay(fd, &radio))
        NotePortFailure(kind, index, path, "no line for the radio: ", errno);
    TermPort.fd = fd;
    if (!StartWatchedGuard(fd)) {
        NotePortFailure(kind, index, path, "no guard process: ", errno);
        LoseGuard();
    }
    return PortOpened;
}

/* ------------------------------------------------------------ writing */

// True once a guard holds the port: a raised line waits a moment for a guard being restarted.
static bool Guarded() {
    int state = TermPort.guardState.load();
    for (int waited = 0; state == GuardStarting && waited < GuardWaitUs; waited += 1000) {
        struct timespec pause = {0, 1000000L};
        nanosleep(&pause, nullptr);
        state = TermPort.guardState.load();
    }
    return state == GuardRunning;
}

// Sets the port's lines from a register value; with no guard only the lines' low state is written.
void TermPortWrite(uint8_t value) {
    int fd = TermPort.fd;
    if (fd < 0) return;
    if (TermPort.kind == PortCom) {
        int raised = (value & 1 ? TIOCM_DTR : 0) | (value & 2 ? TIOCM_RTS : 0);
        if (raised && !Guarded()) raised = 0;
        int bits = TermPort.comKept | raised;
        ioctl(fd, TIOCMSET, &bits);
    } else {
        unsigned char control = value;
        if (!Guarded()) control = 0x08;  // the keyer's idle value
        ioctl(fd, PPWCONTROL, &control);
    }
}

// Puts the lines back and releases the port; the guard ends too. Safe from a signal handler and to
// call twice.
void TermPortRelease() {
    int fd = TermPort.fd;
    if (fd < 0) return;
    TermPort.fd = -1;
    if (TermPort.kind == PortCom) {
        TermPortDropLines(fd, PortCom, TermPort.comKept);
        TermPortLeaveSerial(fd);
    } else {
        unsigned char control = TermPort.lptFound;
        ioctl(fd, PPWCONTROL, &control);
        ioctl(fd, PPRELEASE);
    }
    close(fd);
    StopGuard();
}

// Releases the port and waits for its guard to end (the Backend entry).
void TermPortClose() {
    StopWatcher();
    pid_t guard = TermPort.guard;
    TermPortRelease();
    TermPort.guardState.store(GuardNone);
    PortShareCat("", "");
    if (guard > 0) {
        TermPort.guard = 0;
        while (waitpid(guard, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}
