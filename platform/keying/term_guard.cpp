// The keying port's guard: a small process beside the program that holds its own descriptor of the
// port and the read end of a pipe from the program. When the pipe closes (the program ended, crashed
// or was killed with SIGKILL) the guard writes the lines low, takes back the port's exclusive use and
// its speed, and ends: a transmitter never stays keyed, whatever ends the program.
//
// When the keying port's serial device also carries the radio's CAT line ("one cable"), the guard is
// the only one that reads and writes the device's data: it relays the bytes between the device and a
// pseudo-terminal that the radio's process opens as its port, and gives the device the speed and framing
// the radio's side set on the pseudo-terminal. So the radio's opens and reconnects never reach the
// device, and only the keyer ever moves DTR and RTS.
#include <errno.h>
#include <fcntl.h>
#include <linux/ppdev.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <initializer_list>

#include "platform/port.h"
#include "platform/spawn.h"
#include "platform/keying/term_devices.h"

// The descriptors of a guard started as a helper process, in the order it is given them.
enum { GuardPortFd = 3, GuardPipeFd = 4, GuardReadyFd = 5, GuardRelayFd = 6, GuardRelayHoldFd = 7 };

// The parallel port's control register with the transmitter released (SELECT IN set).
static const unsigned char GuardLptIdle = 0x08;

/* ------------------------------------------------------------- the lines */

// Writes the lines of a port low: serial DTR and RTS off (the other bits as given), parallel the idle
// control value. Signal-safe.
void TermPortDropLines(int fd, int kind, int comKept) {
    if (kind == PortCom) {
        int bits = comKept;
        ioctl(fd, TIOCMSET, &bits);
    } else {
        unsigned char control = GuardLptIdle;
        ioctl(fd, PPWCONTROL, &control);
    }
}

// Leaves a serial port as the next user should find it: not exclusive, and at speed 0, so that the next
// open (by anyone) does not raise DTR and RTS (the step to 0 drops them too). Signal-safe.
void TermPortLeaveSerial(int fd) {
    ioctl(fd, TIOCNXCL);
    struct termios t;
    if (tcgetattr(fd, &t) == 0) {
        cfsetospeed(&t, B0);
        cfsetispeed(&t, B0);
        tcsetattr(fd, TCSANOW, &t);
    }
}

/* ------------------------------------------------------------- the relay */

// The framing bits the radio's side may choose; hardware handshake is never taken (RTS is the PTT).
static const tcflag_t GuardFramingBits = CSIZE | CSTOPB | PARENB | PARODD | CMSPAR;

// Gives the device the speed and framing the radio's side set on the pseudo-terminal. Nothing moves from or
// to speed 0: going to 0 drops the lines, leaving it raises them (the device is at 0 only once the program
// has given it up, and the radio's last words then stay unsent).
static void GuardMirrorFraming(int device, int relay) {
    struct termios want, have;
    if (tcgetattr(relay, &want) != 0 || tcgetattr(device, &have) != 0) return;  // the master reads the far side's
    speed_t speed = cfgetospeed(&want);
    if (speed == B0 || cfgetospeed(&have) == B0) return;  // a device at 0 is being given up: leaving 0 raises the lines
    if (speed == cfgetospeed(&have) && (want.c_cflag & GuardFramingBits) == (have.c_cflag & GuardFramingBits)) return;
    have.c_cflag = (have.c_cflag & ~(GuardFramingBits | CRTSCTS)) | (want.c_cflag & GuardFramingBits) | CLOCAL |
                   CREAD | HUPCL;
    cfsetospeed(&have, speed);
    cfsetispeed(&have, speed);
    tcsetattr(device, TCSANOW, &have);
}

// Writes bytes to a non-blocking descriptor: toward the device whole, waiting up to a fifth of a second
// at a time for room; toward the radio's side only what fits now (a radio's side that does not read, or
// none at all, must not stall the guard). The wait ends at once when the program's pipe stirs, so the
// end of the program is never noticed late. A CAT line asks again for what is lost.
static void GuardWriteAll(int fd, const char* bytes, ssize_t len, bool wait, int pipeFd) {
    while (len > 0) {
        ssize_t n = write(fd, bytes, (size_t)len);
        if (n > 0) {
            bytes += n;
            len -= n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if ((n < 0 && errno != EAGAIN) || !wait) return;
        struct pollfd p[2] = {{fd, POLLOUT, 0}, {pipeFd, POLLIN, 0}};
        if (poll(p, 2, 200) <= 0 || p[1].revents) return;
    }
}

// Moves what one side has ready to the other; false when the side is gone for good.
static bool GuardPass(int from, int to, bool toDevice, int device, int relay, int pipeFd) {
    char buf[4096];
    ssize_t n = read(from, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (n <= 0) return false;
    if (toDevice) GuardMirrorFraming(device, relay);
    GuardWriteAll(to, buf, n, toDevice, pipeFd);
    return true;
}

/* --------------------------------------------------------------- the life */

// Waits until the program's pipe closes, relaying the CAT line meanwhile when there is one (relay >= 0).
static void GuardWait(int port, int pipeFd, int relay) {
    struct pollfd p[3] = {{pipeFd, POLLIN, 0}, {relay >= 0 ? port : -1, POLLIN, 0}, {relay, POLLIN, 0}};
    for (;;) {
        int n = poll(p, 3, -1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || p[0].revents) return;  // any byte, hang-up or error: the program never writes to the guard
        if (p[1].revents && !GuardPass(port, relay, false, port, relay, pipeFd)) p[1].fd = -1;
        if (p[2].revents && !GuardPass(relay, port, true, port, relay, pipeFd)) p[2].fd = -1;
    }
}

// The guard's signals: none of the terminal's end it, nor a closed pipe.
static void GuardSignals() {
    struct sigaction dflt;
    memset(&dflt, 0, sizeof dflt);
    dflt.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; sig++)
        if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &dflt, nullptr);
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE}) signal(sig, SIG_IGN);
    SpawnUnblockSignals();
}

// The end: the lines low, the port left as the next user should find it.
[[noreturn]] static void GuardEnd(int port, int kind, int comKept) {
    TermPortDropLines(port, kind, comKept);
    if (kind == PortCom) TermPortLeaveSerial(port);
    _exit(0);
}

// The guard's life after a plain fork: out of the program's session and signals, every other
// descriptor closed, then the wait for the pipe. Only signal-safe calls before the wait.
[[noreturn]] void TermPortGuard(int portFd, int pipeFd, int kind, int comKept) {
    setsid();
    GuardSignals();
    if (dup2(portFd, GuardPortFd) < 0 || dup2(pipeFd, GuardPipeFd) < 0) GuardEnd(portFd, kind, comKept);
    int devNull = open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3; fd++)
        if (devNull >= 0) dup2(devNull, fd);
    if (syscall(SYS_close_range, 5u, ~0u, 0u) != 0)
        for (int fd = 5; fd < 4096; fd++) close(fd);
    GuardWait(GuardPortFd, GuardPipeFd, -1);
    GuardEnd(GuardPortFd, kind, comKept);
}

// True when a descriptor is open and of the type asked for (S_IFCHR, S_IFIFO).
static bool GuardHas(int fd, mode_t type) {
    struct stat st;
    return fstat(fd, &st) == 0 && (st.st_mode & S_IFMT) == type;
}

// The guard as a helper process: the port at 3, the program's pipe at 4, the pipe on which it says it
// holds the port at 5, and for one cable the pseudo-terminal's master at 6 and a descriptor of its far
// side at 7 (held so the master never reads
// as hung up while the radio's process is between two opens). Words: the port kind, the kept modem bits,
// "relay" for one cable.
[[noreturn]] static void GuardRole(int argc, char** argv) {
    setsid();
    prctl(PR_SET_NAME, "keylog-guard");
    GuardSignals();
    int kind = argc > 0 ? atoi(argv[0]) : PortNone;
    int comKept = argc > 1 ? atoi(argv[1]) : 0;
    bool relay = argc > 2 && strcmp(argv[2], "relay") == 0;
    if ((kind != PortCom && kind != PortLpt) || !GuardHas(GuardPortFd, S_IFCHR)) _exit(2);
    if (!GuardHas(GuardPipeFd, S_IFIFO)) _exit(2);  // never came up: the program, which holds the port, is told so
    if (relay && !GuardHas(GuardRelayFd, S_IFCHR)) relay = false;
    if (write(GuardReadyFd, "r", 1) != 1) _exit(2);
    close(GuardReadyFd);
    GuardWait(GuardPortFd, GuardPipeFd, relay ? GuardRelayFd : -1);
    GuardEnd(GuardPortFd, kind, comKept);
}

const SpawnRole TermGuardRole = {"guard", GuardRole};
