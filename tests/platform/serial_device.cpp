// The real serial device of the port tests, and a watcher of its lines.
#include "tests/platform/serial_device.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

// The serial device of the port tests.
const char* TestSerial() {
    const char* given = getenv("KEYLOG_TEST_SERIAL");
    return given && *given ? given : "/dev/ttyS0";
}

// A watcher of the device, its lock taken first.
int OpenWatcher() {
    static int lock = -1;
    if (lock < 0) {
        lock = open("/tmp/keylog_serial_test.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (lock >= 0) flock(lock, LOCK_EX);
    }
    int fd = open(TestSerial(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct termios t;
    int bits = 0;
    if (tcgetattr(fd, &t) != 0 || ioctl(fd, TIOCMGET, &bits) != 0) {
        close(fd);
        return -1;
    }
    ioctl(fd, TIOCNXCL);
    cfsetospeed(&t, B0);
    cfsetispeed(&t, B0);
    tcsetattr(fd, TCSANOW, &t);
    int low = 0;
    ioctl(fd, TIOCMSET, &low);
    return fd;
}

// DTR and RTS.
int Lines(int fd) {
    int bits = 0;
    ioctl(fd, TIOCMGET, &bits);
    return bits & (TIOCM_DTR | TIOCM_RTS);
}
