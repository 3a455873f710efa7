// The terminal backend's keying executor: planned edges written at their instants by a thread of their
// own while the program goes on, a cut that drops what is planned, and the end of the process that
// stops the thread and leaves a real serial port's lines low, also in the middle of a key-down.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include "platform/backend.h"
#include "platform/keys.h"
#include "platform/port.h"
#include "platform/keying/term_devices.h"
#include "platform/keying/term_keying.h"
#include "platform/terminal/term_state.h"
#include "tests/harness/harness.h"
#include "tests/platform/serial_device.h"

namespace {

// Monotonic microseconds of the real clock.
uint64_t RealUs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000u + (uint64_t)ts.tv_nsec / 1000u;
}

// What the executor wrote, with the real time of each write and the thread that made it.
struct Written {
    uint64_t us;
    uint8_t value;
    bool ownThread;  // made by another thread than the test's
};
Written Writes[64];
std::atomic<int> WriteCount{0};
pthread_t TestThread;

// The port entry the executor calls: notes the write.
void NoteWrite(uint8_t value) {
    int n = WriteCount.load();
    if (n >= 64) return;
    Writes[n] = {RealUs(), value, !pthread_equal(pthread_self(), TestThread)};
    WriteCount.store(n + 1);
}

// The executor with the noting port, in a child of the harness (the thread stays with that child).
void UseNotingPort() {
    TestThread = pthread_self();
    WriteCount = 0;
    Platform.portWrite = NoteWrite;
    TermTimingStart();
}

// Sleeps ms milliseconds.
void SleepMs(int ms) {
    struct timespec ts = {ms / 1000, (long)(ms % 1000) * 1000000};
    nanosleep(&ts, nullptr);
}

}  // namespace

TEST(TermExecutor, PlannedEdgesAreWrittenAtTheirInstantsByTheKeyingThread) {
    // A character's worth of edges 20 ms ahead, 7 ms apart: the plan returns at once, and the thread
    // writes each edge at its instant (never before it, and within 2 ms on a busy test machine).
    HarnessResult r = HarnessRun(HarnessScript(), [] {
        UseNotingPort();
        PortEdge edges[10];
        uint64_t start = RealUs() + 20000;
        for (int i = 0; i < 10; i++) edges[i] = {start + (uint64_t)i * 7000, (uint8_t)(i % 2 ? 2 : 3)};
        uint64_t before = RealUs();
        TermKeyingPlan(edges, 10);
        uint64_t planned = RealUs() - before;
        SleepMs(120);
        std::string out = std::to_string(WriteCount.load()) + " " + std::to_string(planned < 5000) + "\n";
        for (int i = 0; i < WriteCount.load() && i < 10; i++) {
            long late = (long)(Writes[i].us - edges[i].atUs);
            out += std::to_string(Writes[i].value) + (Writes[i].ownThread ? " thread" : " caller") +
                   (late >= 0 && late < 2000 ? " on time\n" : " at " + std::to_string(late) + " us\n");
        }
        fprintf(stderr, "%s", out.c_str());
    });
    ASSERT_EQ(r.end, EndReturned) << r.err;
    std::string want = "10 1\n";
    for (int i = 0; i < 10; i++) want += i % 2 ? "2 thread on time\n" : "3 thread on time\n";
    EXPECT_EQ(r.err, want);
}

TEST(TermExecutor, AnEdgeWhoseTimeHasPassedIsWrittenAtOnce) {
    HarnessResult r = HarnessRun(HarnessScript(), [] {
        UseNotingPort();
        PortEdge edge = {RealUs() - 5000, 3};
        uint64_t at = RealUs();
        TermKeyingPlan(&edge, 1);
        SleepMs(50);
        fprintf(stderr, "%d %d", WriteCount.load(), WriteCount.load() == 1 && Writes[0].us - at < 5000);
    });
    ASSERT_EQ(r.end, EndReturned) << r.err;
    EXPECT_EQ(r.err, "1 1");
}

TEST(TermExecutor, ACutDropsWhatIsPlannedAndNotYetWritten) {
    // Two edges: one now, one 50 ms ahead; the cut comes between them. Edges planned after the cut are
    // written again.
    HarnessResult r = HarnessRun(HarnessScript(), [] {
        UseNotingPort();
        uint64_t now = RealUs();
        PortEdge edges[2] = {{now, 3}, {now + 50000, 2}};
        TermKeyingPlan(edges, 2);
        SleepMs(20);
        TermKeyingCut();
        SleepMs(80);
        int afterCut = WriteCount.load();
        PortEdge later = {RealUs(), 0};
        TermKeyingPlan(&later, 1);
        SleepMs(30);
        fprintf(stderr, "%d %d %d", afterCut, WriteCount.load(), Writes[WriteCount.load() - 1].value);
    });
    ASSERT_EQ(r.end, EndReturned) << r.err;
    EXPECT_EQ(r.err, "1 2 0");
}

TEST(TermExecutor, AHaltStopsTheThreadForGood) {
    // The end of the process: what is planned is never written, nor is anything planned after it.
    HarnessResult r = HarnessRun(HarnessScript(), [] {
        UseNotingPort();
        uint64_t now = RealUs();
        PortEdge edges[2] = {{now, 3}, {now + 40000, 2}};
        TermKeyingPlan(edges, 2);
        SleepMs(10);
        TermKeyingHalt();
        PortEdge later = {RealUs(), 0};
        TermKeyingPlan(&later, 1);
        SleepMs(80);
        fprintf(stderr, "%d", WriteCount.load());
    });
    ASSERT_EQ(r.end, EndReturned) << r.err;
    EXPECT_EQ(r.err, "1");
}

TEST(TermExecutor, TheProgramsWaitWhileKeyingEndsWhenAKeyArrives) {
    // Standard input is a pipe; a key typed 50 ms into a wait of 500 ms ends it then, so the program
    // can show it while the thread keys.
    HarnessResult r = HarnessRun(HarnessScript(), [] {
        int p[2];
        if (pipe(p) != 0 || dup2(p[0], 0) < 0) abort();
        Term.wakePipe[0] = Term.wakePipe[1] = -1;  // no terminal started: no resize pipe either
        std::thread typist([&p] {
            SleepMs(50);
            if (write(p[1], "q", 1) != 1) abort();
        });
        uint64_t start = RealUs(), deadline = start + 500000;
        while (KeyQueueCount() == 0 && RealUs() < deadline) TermWaitUntilUs(deadline);
        uint64_t took = RealUs() - start;
        typist.join();
        fprintf(stderr, "%d %d", KeyQueueCount() > 0 ? KeyRead() : -1, took >= 50000 && took < 200000);
    });
    ASSERT_EQ(r.end, EndReturned) << r.err;
    EXPECT_EQ(r.err, "113 1");
}

/* ------------------------------------------------ on the serial device */

namespace {

// Waits up to ms milliseconds for the lines to read want; the time it took in ms, or -1.
int MsUntilLines(int fd, int want, int ms) {
    uint64_t start = RealUs();
    while (RealUs() - start < (uint64_t)ms * 1000) {
        if (Lines(fd) == want) return (int)((RealUs() - start) / 1000);
        usleep(500);
    }
    return -1;
}

// A child that opens COM1 on the test device with the terminal backend's port and executor, plans a
// key-down now and its key-up seconds later (a character in flight), tells the parent through ready,
// then either halts the executor and releases the port itself (and lives on, planning another
// key-down), or waits for a signal with the program's end handlers installed.
pid_t KeyingChild(int ready, bool halt) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    setenv("KEYLOG_COM1", TestSerial(), 1);
    Platform.portWrite = TermPortWrite;
    TermTimingStart();
    TermInstallSignals();
    char device[64];
    int result = TermPortOpen(PortCom, 1, device, sizeof device);
    char c = result == PortOpened ? '1' : result == PortBusy ? 'b' : '0';
    if (result == PortOpened) {
        uint64_t now = RealUs();
        PortEdge edges[2] = {{now, 3}, {now + 3000000, 2}};
        TermKeyingPlan(edges, 2);
    }
    if (write(ready, &c, 1) != 1) _exit(3);
    if (result != PortOpened) _exit(0);
    if (halt) {
        char go;
        if (read(ready, &go, 1) != 1) _exit(3);  // the parent has seen the key down
        TermKeyingHalt();
        TermPortRelease();
        PortEdge again = {RealUs() + 100000, 3};
        TermKeyingPlan(&again, 1);
    }
    for (;;) pause();
}

}  // namespace

// A watcher on the test device and a keying child of either kind; skipped without a usable device.
class TermExecutorPort : public ::testing::TestWithParam<bool> {
  protected:
    int watch = -1, talk[2] = {-1, -1};
    pid_t child = 0;

    void SetUp() override {
        watch = OpenWatcher();
        if (watch < 0) GTEST_SKIP() << TestSerial() << " is no working serial port here";
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, talk), 0);
        child = KeyingChild(talk[1], GetParam());
        char c = 0;
        ASSERT_EQ(read(talk[0], &c, 1), 1);
        if (c == 'b') GTEST_SKIP() << TestSerial() << " is held by another program";
        ASSERT_EQ(c, '1');
    }
    void TearDown() override {
        if (child > 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        for (int fd : {talk[0], talk[1], watch})
            if (fd >= 0) close(fd);
    }
};

TEST_P(TermExecutorPort, TheEndCutsACharacterInFlightAndLeavesTheLinesLow) {
    // The key is down (DTR, and RTS for the transmitter), its key-up seconds away.
    ASSERT_GE(MsUntilLines(watch, TIOCM_DTR | TIOCM_RTS, 2000), 0) << "lines " << Lines(watch);
    if (GetParam()) {
        // The end handlers' own order: the executor halted, then the port released; the process lives on.
        ASSERT_EQ(write(talk[0], "g", 1), 1);
    } else {
        // A request to end: the handler cuts the key-down and the process ends with 128 + SIGTERM.
        kill(child, SIGTERM);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        child = 0;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
    }
    int ms = MsUntilLines(watch, 0, 1000);
    EXPECT_GE(ms, 0) << "lines " << Lines(watch);
    EXPECT_LT(ms, 200);
    // Nothing raises them again: neither the planned key-up, nor the key-down planned after the halt.
    usleep(400000);
    EXPECT_EQ(Lines(watch), 0);
}

INSTANTIATE_TEST_SUITE_P(EndHandlers, TermExecutorPort, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "HaltThenRelease" : "SigTerm");
                         });
