// One cable and the watched guard on the real serial device: the radio's CAT line relayed through a
// pseudo-terminal with the device at the radio's speed, no line moved by the radio's side, the keyer's
// own open measured to the microsecond; a guard that cannot be replaced leaves the lines low for good;
// the device never left exclusive or away from speed 0.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/monotonic.h"
#include "platform/port.h"
#include "platform/keying/term_devices.h"
#include "platform/keying/term_keying.h"
#include "tests/platform/serial_device.h"

#ifndef TIOCGEXCL
#define TIOCGEXCL 0x80045440
#endif

namespace {

// Whether the device is exclusive.
int Exclusive(int fd) {
    int on = -1;
    ioctl(fd, TIOCGEXCL, &on);
    return on;
}

// The device's speed.
speed_t Speed(int fd) {
    struct termios t;
    return tcgetattr(fd, &t) == 0 ? cfgetospeed(&t) : (speed_t)-1;
}

// The bytes the device has sent, -1 where the driver keeps no count.
long Sent(int fd) {
    int counts[20] = {};
    return ioctl(fd, TIOCGICOUNT, counts) == 0 ? counts[5] : -1;
}

// Every change of the lines, read as fast as the machine allows, with its time.
struct LineRecorder {
    struct Change {
        uint64_t us;
        int lines;
    };
    std::vector<Change> changes;
    std::atomic<bool> stop{false};
    std::thread thread;
    explicit LineRecorder(int fd) {
        changes.reserve(1 << 16);
        changes.push_back({MonotonicUs(), Lines(fd)});
        thread = std::thread([this, fd] {
            while (!stop.load(std::memory_order_relaxed)) {
                int now = Lines(fd);
                if (now != changes.back().lines && changes.size() < changes.capacity()) changes.push_back({MonotonicUs(), now});
            }
        });
    }
    // Stops recording.
    void Stop() {
        stop.store(true);
        if (thread.joinable()) thread.join();
    }
    ~LineRecorder() { Stop(); }
    // The longest time a line was up between from and to (µs).
    uint64_t LongestUp(uint64_t from, uint64_t to) const {
        uint64_t longest = 0;
        for (size_t i = 0; i < changes.size(); i++) {
            if (changes[i].lines == 0 || changes[i].us < from || changes[i].us > to) continue;
            uint64_t end = i + 1 < changes.size() ? changes[i + 1].us : to;
            longest = std::max(longest, end - changes[i].us);
        }
        return longest;
    }
    // The line states after time from, in order.
    std::vector<int> After(uint64_t from) const {
        std::vector<int> out;
        for (auto& c : changes)
            if (c.us > from) out.push_back(c.lines);
        return out;
    }
};

// Opens the radio's side of the relay at a speed and asks the radio one question; the descriptor.
int RadioAsks(const char* relay, speed_t speed) {
    int fd = open(relay, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct termios t;
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    cfsetospeed(&t, speed);
    cfsetispeed(&t, speed);
    tcsetattr(fd, TCSANOW, &t);
    const unsigned char question[] = {0xfe, 0xfe, 0x94, 0xe0, 0x03, 0xfd};  // a CI-V frequency question
    if (write(fd, question, sizeof question) != (ssize_t)sizeof question) {
        close(fd);
        return -1;
    }
    return fd;
}

// Waits up to two seconds for a condition.
template <typename F>
bool Within2s(F ok) {
    for (int i = 0; i < 200; i++) {
        if (ok()) return true;
        usleep(10000);
    }
    return ok();
}

const int Rts = TIOCM_RTS, Dtr = TIOCM_DTR;

}  // namespace

TEST(TermOneCable, TheRadiosLineIsRelayedAndOnlyTheKeyerMovesTheLines) {
    int watch = OpenWatcher();
    if (watch < 0) GTEST_SKIP() << TestSerial() << " is no working serial port here";
    setenv("KEYLOG_COM1", TestSerial(), 1);
    setenv("KEYLOG_RIG_MODEL", "3073", 1);
    setenv("KEYLOG_RIG_PORT", TestSerial(), 1);
    unsetenv("KEYLOG_RIG_SPEED");
    EXPECT_TRUE(PortSharesRadio(PortCom, 1));
    EXPECT_FALSE(PortSharesRadio(PortCom, 2));
    LineRecorder lines(watch);
    uint64_t start = MonotonicUs();
    char device[256], relay[64] = "";
    // A keyer of a test before this one may still be leaving the device (its guard ends after it).
    int result = PortFailed;
    Within2s([&] { return (result = TermPortOpen(PortCom, 1, device, sizeof device)) != PortBusy; });
    ASSERT_EQ(result, PortOpened);
    uint64_t opened = MonotonicUs();
    EXPECT_EQ(Exclusive(watch), 1);
    EXPECT_NE(Speed(watch), B0);  // the radio's line needs a speed
    ASSERT_TRUE(PortCatRelay(TestSerial(), relay, sizeof relay));
    EXPECT_EQ(std::string(relay).rfind("/dev/pts/", 0), 0u) << relay;
    EXPECT_FALSE(PortCatRelay("/dev/ttyUSB7", device, sizeof device));

    // The radio's side opens at 19200 and asks: the device takes that speed and sends the question.
    long before = Sent(watch);
    int radio = RadioAsks(relay, B19200);
    ASSERT_GE(radio, 0);
    EXPECT_TRUE(Within2s([&] { return Speed(watch) == B19200; })) << Speed(watch);
    if (before >= 0) {
        EXPECT_TRUE(Within2s([&] { return Sent(watch) >= before + 6; })) << Sent(watch) - before;
    }
    // It goes away and comes back (a reconnect at 38400).
    close(radio);
    radio = RadioAsks(relay, B38400);
    ASSERT_GE(radio, 0);
    EXPECT_TRUE(Within2s([&] { return Speed(watch) == B38400; })) << Speed(watch);
    if (before >= 0) {
        EXPECT_TRUE(Within2s([&] { return Sent(watch) >= before + 12; })) << Sent(watch) - before;
    }
    usleep(50000);

    // The keyer: transmitter on, a key-down, key up, idle.
    for (uint8_t value : {2, 3, 2, 0}) {
        TermPortWrite(value);
        usleep(20000);
    }
    close(radio);
    TermPortClose();
    usleep(20000);
    lines.Stop();
    // The keyer's own open: the step from speed 0 to the radio's raises both lines for a moment.
    uint64_t blip = lines.LongestUp(start, opened);
    EXPECT_LT(blip, 1000u) << "a line was up " << blip << " us at the open";
    fprintf(stderr, "longest line up at the open: %llu us\n", (unsigned long long)blip);
    // After it only the keyer's own changes, in its order; after the close, free and at speed 0.
    EXPECT_EQ(lines.After(opened), (std::vector<int>{Rts, Dtr | Rts, Rts, 0}));
    EXPECT_EQ(Exclusive(watch), 0);
    EXPECT_EQ(Speed(watch), B0);
    EXPECT_FALSE(PortCatRelay(TestSerial(), relay, sizeof relay));
    for (const char* v : {"KEYLOG_COM1", "KEYLOG_RIG_MODEL", "KEYLOG_RIG_PORT"}) unsetenv(v);
    close(watch);
}

namespace {

// The guard under this process (its first child of that name), 0 when none.
pid_t GuardOf(pid_t parent) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/task/%d/children", (int)parent, (int)parent);
    FILE* f = fopen(path, "r");
    if (!f) return 0;
    int pid = 0;
    pid_t found = 0;
    while (!found && fscanf(f, "%d", &pid) == 1) {
        char comm[64] = "", name[64];
        snprintf(name, sizeof name, "/proc/%d/comm", pid);
        if (FILE* c = fopen(name, "r")) {
            if (fgets(comm, sizeof comm, c) && strncmp(comm, "keylog-guard", 12) == 0) found = pid;
            fclose(c);
        }
    }
    fclose(f);
    return found;
}

// Sends one byte on a pipe.
void Say(int fd, char c) {
    if (write(fd, &c, 1) != 1) _exit(3);
}

// Reads one byte from a pipe, 0 at its end.
char Hear(int fd) {
    char c = 0;
    return read(fd, &c, 1) == 1 ? c : 0;
}

}  // namespace

TEST(TermOneCable, AGuardThatCannotBeReplacedLeavesTheLinesLowAndRefusesEveryKeyDown) {
    int watch = OpenWatcher();
    if (watch < 0) GTEST_SKIP() << TestSerial() << " is no working serial port here";
    int up[2], down[2];
    ASSERT_EQ(pipe(up), 0);
    ASSERT_EQ(pipe(down), 0);
    pid_t keyer = fork();
    if (keyer == 0) {  // the keyer: keys down, then can open no new descriptor, so no new guard can start
        setenv("KEYLOG_COM1", TestSerial(), 1);
        Platform.portOpen = TermPortOpen;
        Platform.portWrite = TermPortWrite;
        Platform.portPlan = TermKeyingPlan;  // the keying executor writes the lines, as in keylog
        Platform.monoUs = MonotonicUs;
        Platform.portClose = TermPortClose;
        close(up[0]);
        close(down[1]);
        char device[256];
        if (PortOpen(PortCom, 1, device, sizeof device) != PortOpened) Say(up[1], 'o');
        pid_t guard = GuardOf(getpid());
        PortWrite(3);
        struct rlimit few = {3, 3};
        setrlimit(RLIMIT_NOFILE, &few);
        Say(up[1], guard > 0 ? 'k' : 'g');
        Hear(down[0]);  // the watcher has seen the key-down
        kill(guard, SIGKILL);
        bool lost = false;
        for (int i = 0; i < 200 && !(lost = PortGuardLost()); i++) usleep(10000);
        Say(up[1], lost ? 'l' : 'n');
        Hear(down[0]);
        PortWrite(3);  // refused: the lines stay low
        PortWrite(2);
        Say(up[1], PortGuardLost() ? 'w' : 'x');
        for (;;) pause();
    }
    close(up[1]);  // a keyer that dies ends the pipe, so no wait below outlives it
    close(down[0]);
    ASSERT_EQ(Hear(up[0]), 'k');
    EXPECT_TRUE(Within2s([&] { return Lines(watch) == (Dtr | Rts); }));
    Say(down[1], 'g');
    EXPECT_EQ(Hear(up[0]), 'l') << "the lost guard was not noticed";
    EXPECT_EQ(Lines(watch), 0) << "the lines stayed up after the guard was lost";
    Say(down[1], 'g');
    EXPECT_EQ(Hear(up[0]), 'w');
    EXPECT_EQ(Lines(watch), 0) << "a key-down reached the lines without a guard";
    kill(keyer, SIGKILL);
    waitpid(keyer, nullptr, 0);
    // The keyer is gone with no guard: nothing raised the lines, and the device is held no longer.
    EXPECT_EQ(Lines(watch), 0);
    for (int fd : {up[0], down[1], watch}) close(fd);
}
