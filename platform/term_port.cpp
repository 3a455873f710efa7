// The keying port on Linux. A COM port keys with its modem lines: DTR follows bit 0 of the
// register value and RTS bit 1, through TIOCMSET; the modem control register's other bits
// (OUT1, OUT2, loop) are the serial driver's and stay as found. An LPT port is reached through
// ppdev: the port is claimed, its control register read as found, written for every element,
// and put back as found before it is released.
//
// The port is held alone: an advisory lock (flock) that a second keylog finds taken, and for a
// serial device TIOCEXCL against other programs. Linux raises DTR and RTS when it opens a serial
// device; they are dropped at once, and the speed is set to 0 so that a later open of the same
// device (by anyone) does not raise them again; HUPCL drops them at the last close. At the end they
// are left low (putting back the raised lines read after the open would key the transmitter after
// the program has ended).
//
// A transmitter must never stay keyed, whatever ends the program: a small guard process holds its
// own descriptor of the port and the read end of a pipe from the program. When the pipe closes
// (the program ended, crashed or was killed with SIGKILL) the guard writes the lines low and ends.
#include <errno.h>
#include <fcntl.h>
#include <linux/ppdev.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "platform/backend.h"
#include "platform/port.h"
#include "platform/program.h"
#include "platform/term_devices.h"

// The modem bits of the serial driver beside DTR and RTS (Linux's values; the C library's headers
// leave them out).
#ifndef TIOCM_OUT1
#define TIOCM_OUT1 0x2000
#define TIOCM_OUT2 0x4000
#define TIOCM_LOOP 0x8000
#endif

// The parallel port's control register with the transmitter released: the keyer's idle value
// (SELECT IN set, STROBE and INIT clear).
static const unsigned char LptIdleControl = 0x08;

// The open keying port.
struct TermPortState {
    volatile int fd;          // -1 when none is open
    int kind;                 // PortCom or PortLpt
    int comKept;              // COM: the modem bits other than DTR and RTS, as found
    unsigned char lptFound;   // LPT: the control register as found
    volatile int guardPipe;   // write end of the guard's pipe; -1 when there is no guard
    volatile pid_t guard;     // the guard process; 0 when none
};
static TermPortState TermPort = {-1, PortNone, 0, 0, -1, 0};

// The device of a port, from the environment or the usual Linux name.
void TermPortDevice(int kind, int index, char* out, size_t cap) {
    char variable[32];
    snprintf(variable, sizeof variable, "KEYLOG_%s%d", kind == PortLpt ? "LPT" : "COM", index);
    const char* given = getenv(variable);
    if (given && *given) snprintf(out, cap, "%s", given);
    else if (kind == PortLpt) snprintf(out, cap, "/dev/parport%d", index - 1);
    else snprintf(out, cap, "/dev/ttyS%d", index - 1);
}

// Keeps the reason a port could not be used for standard error after the exit.
static void NotePortFailure(int kind, int index, const char* path, const char* step, int error) {
    char line[160];
    snprintf(line, sizeof line, "keying port %s%d (%s): %s%s", kind == PortLpt ? "LPT" : "COM", index, path, step,
             strerror(error));
    ProgramAfterExitNote(line);
}

/* ---------------------------------------------------------------- guard */

// Writes the lines of a port low: serial DTR and RTS off (the other bits as given), parallel the idle
// control value. Signal-safe.
static void DropLines(int fd, int kind, int comKept) {
    if (kind == PortCom) {
        int bits = comKept;
        ioctl(fd, TIOCMSET, &bits);
    } else {
        unsigned char control = LptIdleControl;
        ioctl(fd, PPWCONTROL, &control);
    }
}

// The guard's life: out of the program's session and signals, every other descriptor closed, then a
// wait for the pipe to close; the lines go low and the guard ends. Only signal-safe calls: the
// program may have other threads when it forks.
[[noreturn]] void TermPortGuard(int portFd, int pipeFd, int kind, int comKept) {
    setsid();
    struct sigaction dflt;
    memset(&dflt, 0, sizeof dflt);
    dflt.sa_handler = SIG_DFL;
    for (int sig = 1; sig < 65; sig++) sigaction(sig, &dflt, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGHUP, SIG_IGN);
    signal(SIGINT, SIG_IGN);
    signal(SIGQUIT, SIG_IGN);
    signal(SIGTSTP, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
    if (dup2(portFd, 3) < 0 || dup2(pipeFd, 4) < 0) {
        DropLines(portFd, kind, comKept);
        _exit(1);
    }
    int devNull = open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3; fd++)
        if (devNull >= 0) dup2(devNull, fd);
#ifdef SYS_close_range
    if (syscall(SYS_close_range, 5u, ~0u, 0u) != 0)
#endif
        for (int fd = 5; fd < 4096; fd++) close(fd);
    char byte;
    for (;;) {  // any byte or error ends the wait as well: the program never writes to the guard
        if (read(4, &byte, 1) < 0 && errno == EINTR) continue;
        break;
    }
    DropLines(3, kind, comKept);
    _exit(0);
}

// Starts the guard for the open port; false when no guard could be started.
static bool StartGuard(int fd) {
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) return false;
    pid_t pid = fork();
    if (pid < 0) {
        close(p[0]);
        close(p[1]);
        return false;
    }
    if (pid == 0) {
        close(p[1]);
        TermPortGuard(fd, p[0], TermPort.kind, TermPort.comKept);
    }
    close(p[0]);
    TermPort.guardPipe = p[1];
    TermPort.guard = pid;
    return true;
}

// Closes the guard's pipe, which ends it; signal-safe.
static void StopGuard() {
    int pipeFd = TermPort.guardPipe;
    TermPort.guardPipe = -1;
    if (pipeFd >= 0) close(pipeFd);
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

// Opens the keying port of a kind and index and starts its guard (the Backend entry): PortOpened,
// PortBusy when another program holds the device, PortFailed (with a note for after the exit)
// otherwise. The device's name goes to device.
int TermPortOpen(int kind, int index, char* device, int cap) {
    char path[256];
    TermPortDevice(kind, index, path, sizeof path);
    if (cap > 0) snprintf(device, (size_t)cap, "%s", path);
    TermPortRelease();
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
        close(fd);
        if (kind == PortLpt && HeldElsewhere(error)) return PortBusy;
        NotePortFailure(kind, index, path, kind == PortCom ? "no modem lines: " : "cannot claim: ", error);
        return PortFailed;
    }
    TermPort.fd = fd;
    if (!StartGuard(fd)) NotePortFailure(kind, index, path, "no guard process: ", errno);
    return PortOpened;
}

/* ------------------------------------------------------------ writing */

// Sets the port's lines from a register value.
void TermPortWrite(uint8_t value) {
    int fd = TermPort.fd;
    if (fd < 0) return;
    if (TermPort.kind == PortCom) {
        int bits = TermPort.comKept | (value & 1 ? TIOCM_DTR : 0) | (value & 2 ? TIOCM_RTS : 0);
        ioctl(fd, TIOCMSET, &bits);
    } else {
        unsigned char control = value;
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
        DropLines(fd, PortCom, TermPort.comKept);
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
    pid_t guard = TermPort.guard;
    TermPortRelease();
    if (guard > 0) {
        TermPort.guard = 0;
        while (waitpid(guard, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}
