// The keying port on Linux. A COM port keys with its modem lines: DTR follows bit 0 of the
// register value and RTS bit 1, through TIOCMSET; the modem control register's other bits
// (OUT1, OUT2, loop) are the serial driver's and stay as found. An LPT port is reached through
// ppdev: the port is claimed, its control register read as found, written for every element,
// and put back as found before it is released.
//
// Linux raises DTR and RTS when it opens a serial device; they are dropped at once, and at the
// end they are left low (putting back the raised lines read after the open would key the
// transmitter after the program has ended).
#include <errno.h>
#include <fcntl.h>
#include <linux/ppdev.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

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

// The open keying port.
struct TermPortState {
    volatile int fd;          // -1 when none is open
    int kind;                 // PortCom or PortLpt
    int comKept;              // COM: the modem bits other than DTR and RTS, as found
    unsigned char lptFound;   // LPT: the control register as found
};
static TermPortState TermPort = {-1, PortNone, 0, 0};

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

// Reads a serial port's modem lines as found and drops the DTR and RTS that the open raised.
static bool StartCom(int fd) {
    int bits = 0;
    if (ioctl(fd, TIOCMGET, &bits) != 0) return false;
    TermPort.comKept = bits & (TIOCM_OUT1 | TIOCM_OUT2 | TIOCM_LOOP);
    int low = TermPort.comKept;
    return ioctl(fd, TIOCMSET, &low) == 0;
}

// Claims a parallel port and reads its control register as found.
static bool StartLpt(int fd) {
    if (ioctl(fd, PPCLAIM) != 0) return false;
    unsigned char control = 0;
    if (ioctl(fd, PPRCONTROL, &control) != 0) {
        ioctl(fd, PPRELEASE);
        return false;
    }
    TermPort.lptFound = control;
    return true;
}

// Opens the keying port; false when the device is missing, not ours, or no port of that kind.
bool TermPortOpen(int kind, int index) {
    TermPortRelease();
    if (kind != PortCom && kind != PortLpt) return false;
    char path[256];
    TermPortDevice(kind, index, path, sizeof path);
    int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        NotePortFailure(kind, index, path, "", errno);
        return false;
    }
    if (!(kind == PortCom ? StartCom(fd) : StartLpt(fd))) {
        NotePortFailure(kind, index, path, kind == PortCom ? "no modem lines: " : "cannot claim: ", errno);
        close(fd);
        return false;
    }
    TermPort.kind = kind;
    TermPort.fd = fd;
    return true;
}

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

// Puts the lines back and releases the port; safe from a signal handler and to call twice.
void TermPortRelease() {
    int fd = TermPort.fd;
    if (fd < 0) return;
    TermPort.fd = -1;
    if (TermPort.kind == PortCom) {
        int bits = TermPort.comKept;
        ioctl(fd, TIOCMSET, &bits);
    } else {
        unsigned char control = TermPort.lptFound;
        ioctl(fd, PPWCONTROL, &control);
        ioctl(fd, PPRELEASE);
    }
    close(fd);
}

// Releases the port (the Backend entry).
void TermPortClose() { TermPortRelease(); }
