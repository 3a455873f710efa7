// PTT through the radio's CAT against a real rigctld (Hamlib's dummy radio, keyed by CAT): the request
// carried out at once, not at the next reading; a radio that does not take it in time; and PTT released
// whatever ends the program or the radio's process (kill -9 included), and at the stop.
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdio.h>
#include <string.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/rig.h"
#include "platform/radio/rig_hamlib.h"
#include "tests/harness/rigctld.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long the voice keyer waits for the radio to take PTT.
const int VoicePttWait = 500;

// Milliseconds since from.
double MsSince(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// The dummy radio's PTT as a second client of rigctld reads it: "1", "0", or "" when it cannot be read.
std::string PttOf(int port) {
    std::string answer = RigctldCommand(port, "t");
    answer.erase(std::remove(answer.begin(), answer.end(), '\n'), answer.end());
    return answer;
}

// Waits up to ms for the radio's PTT to read want, looking at the reading meanwhile (the program's
// side restarts a radio's process that died there); true when it did.
bool WaitForPtt(int port, const std::string& want, int ms) {
    auto from = Clock::now();
    while (MsSince(from) < ms) {
        RigCurrent();
        if (PttOf(port) == want) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return PttOf(port) == want;
}

// Waits up to ms for the radio to answer.
bool WaitForAnswer(int ms) {
    auto from = Clock::now();
    while (MsSince(from) < ms) {
        if (RigCurrent().link == RigAnswering) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The radio through Hamlib on rigctld's port under the prefix CATTEST; stopped at the end.
struct CatRadio {
    explicit CatRadio(int port) {
        RigHamlibInstall();
        setenv("CATTEST_RIG_MODEL", "2", 1);
        setenv("CATTEST_RIG_PORT", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
        started = RigStart("CATTEST");
    }
    ~CatRadio() {
        RigStop();
        unsetenv("CATTEST_RIG_MODEL");
        unsetenv("CATTEST_RIG_PORT");
    }
    bool started;
};

// The radio's processes under this one.
std::vector<int> RadioChildren() {
    std::vector<int> found;
    DIR* dir = opendir("/proc");
    while (dirent* e = dir ? readdir(dir) : nullptr) {
        FILE* f = fopen((std::string("/proc/") + e->d_name + "/stat").c_str(), "r");
        if (!f) continue;
        char line[512] = "";
        size_t n = fread(line, 1, sizeof line - 1, f);
        fclose(f);
        line[n] = 0;
        char* close = strrchr(line, ')');
        int ppid = 0;
        char state = 0;
        if (close && sscanf(close + 1, " %c %d", &state, &ppid) == 2 && ppid == getpid() &&
            strstr(line, "(hamlib-radio)"))
            found.push_back(atoi(e->d_name));
    }
    if (dir) closedir(dir);
    return found;
}

// A line to the radio that can be cut: a stand-in in front of rigctld that passes everything on until
// Cut() ends its connections and turns new ones away, and Mend() lets them through again.
struct CuttableLine {
    int port = 0;
    int listenFd = -1;
    std::atomic<bool> cut{false};
    std::mutex lock;
    std::vector<int> open;  // the sockets of the connections passed on
};

// Copies bytes from one socket to the other until either ends.
void CopyBytes(int from, int to) {
    char buf[4096];
    for (;;) {
        ssize_t n = read(from, buf, sizeof buf);
        if (n <= 0 || write(to, buf, (size_t)n) != n) break;
    }
    shutdown(to, SHUT_RDWR);
}

// A TCP connection to 127.0.0.1:port, -1 when none.
int ConnectTo(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons((uint16_t)port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && connect(fd, (sockaddr*)&addr, sizeof addr) == 0) return fd;
    if (fd >= 0) close(fd);
    return -1;
}

// Starts the line in front of targetPort (it lives until the test process ends).
bool CuttableLineStart(CuttableLine* line, int targetPort) {
    line->listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (line->listenFd < 0 || bind(line->listenFd, (sockaddr*)&addr, sizeof addr) != 0 || listen(line->listenFd, 8) != 0 ||
        getsockname(line->listenFd, (sockaddr*)&addr, &len) != 0)
        return false;
    line->port = ntohs(addr.sin_port);
    std::thread([line, targetPort] {
        for (;;) {
            int client = accept4(line->listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) return;
            int server = line->cut.load() ? -1 : ConnectTo(targetPort);
            if (server < 0) {
                close(client);
                continue;
            }
            {
                std::lock_guard<std::mutex> hold(line->lock);
                line->open.push_back(client);
                line->open.push_back(server);
            }
            std::thread(CopyBytes, client, server).detach();
            std::thread(CopyBytes, server, client).detach();
        }
    }).detach();
    return true;
}

// Ends every connection and turns new ones away.
void CuttableLineCut(CuttableLine* line) {
    line->cut.store(true);
    std::lock_guard<std::mutex> hold(line->lock);
    for (int fd : line->open) shutdown(fd, SHUT_RDWR);
    line->open.clear();
}

}  // namespace

// PTT on and off, five times, each request at a different moment between two readings: each PTT-on is
// taken well within a reading's period (the radio's process is woken for it), and rigctld shows both.
TEST(RigCatPtt, RequestsAreCarriedOutAtOnce) {
    if (const char* why = RigctldSkipReason()) GTEST_SKIP() << why;
    Rigctld daemon;
    ASSERT_TRUE(RigctldStart(&daemon));
    {
        CatRadio radio(daemon.port);
        ASSERT_TRUE(radio.started);
        ASSERT_TRUE(WaitForAnswer(10000));
        ASSERT_EQ(PttOf(daemon.port), "0");
        for (int round = 0; round < 5; round++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(37 + 41 * round));
            int64_t on = RigPtt(true, VoicePttWait);
            EXPECT_GE(on, 0) << round;
            EXPECT_LT(on, 100000) << round;  // a reading comes every 200 ms: this is no reading's turn
            EXPECT_EQ(PttOf(daemon.port), "1") << round;
            std::this_thread::sleep_for(std::chrono::milliseconds(53));
            EXPECT_GE(RigPtt(false, VoicePttWait), 0) << round;  // Hamlib itself takes longer to release
            EXPECT_EQ(PttOf(daemon.port), "0") << round;
        }
    }
    RigctldStop(&daemon);
}

// The stop releases PTT left on before the radio's process ends.
TEST(RigCatPtt, TheStopReleasesPtt) {
    if (const char* why = RigctldSkipReason()) GTEST_SKIP() << why;
    Rigctld daemon;
    ASSERT_TRUE(RigctldStart(&daemon));
    {
        CatRadio radio(daemon.port);
        ASSERT_TRUE(WaitForAnswer(10000));
        ASSERT_GE(RigPtt(true, VoicePttWait), 0);
        ASSERT_EQ(PttOf(daemon.port), "1");
    }
    EXPECT_EQ(PttOf(daemon.port), "0");
    RigctldStop(&daemon);
}

// A radio that cannot be reached takes no PTT: the request gives up after its wait (counted), and the
// release that follows is taken at once, as nothing was keyed. Without a radio nothing waits.
TEST(RigCatPtt, ARadioThatDoesNotAnswerTakesNoPtt) {
    if (!RigHamlibBuilt()) GTEST_SKIP() << "built without Hamlib";
    RigStop();
    auto from = Clock::now();
    EXPECT_LT(RigPtt(true, 300), 0);  // no radio at all
    EXPECT_LT(MsSince(from), 20);
    CatRadio radio(FreeLocalPort());
    ASSERT_TRUE(radio.started);
    unsigned refused = RigPttRefusals();
    from = Clock::now();
    EXPECT_LT(RigPtt(true, 300), 0);
    double waited = MsSince(from);
    EXPECT_GE(waited, 290);
    EXPECT_LT(waited, 700);
    EXPECT_EQ(RigPttRefusals(), refused + 1);
    EXPECT_GE(RigPtt(false, 300), 0);
    EXPECT_EQ(RigPttRefusals(), refused + 1);  // a release is no refusal
}

// A radio that takes two seconds to answer: PTT-on gives up after its half second, the release asked
// right after is carried out once the radio's late PTT-on is done; the radio ends unkeyed.
TEST(RigCatPtt, ASlowRadioIsReleasedAfterItsLatePtt) {
    if (const char* why = RigctldSkipReason()) GTEST_SKIP() << why;
    SlowRigctld slow;
    ASSERT_TRUE(SlowRigctldStart(&slow, 2000));
    {
        CatRadio radio(slow.slow.port);
        ASSERT_TRUE(WaitForAnswer(20000));
        auto from = Clock::now();
        EXPECT_LT(RigPtt(true, VoicePttWait), 0);
        EXPECT_LT(MsSince(from), 800);  // not the radio's two seconds
        RigPtt(false, VoicePttWait);
        EXPECT_TRUE(WaitForPtt(slow.daemon.port, "0", 1000));  // not keyed yet, or already released
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // its late PTT-on comes through...
        EXPECT_TRUE(WaitForPtt(slow.daemon.port, "0", 8000));        // ... and the release after it
    }
    EXPECT_EQ(PttOf(slow.daemon.port), "0");
    SlowRigctldStop(&slow);
}

// kill -9 of the program while PTT is on: its radio's process sees the end, releases PTT within a
// second and ends by itself.
TEST(RigCatPtt, AProgramKilledWithPttOnLeavesTheRadioReleased) {
    if (const char* why = RigctldSkipReason()) GTEST_SKIP() << why;
    Rigctld daemon;
    ASSERT_TRUE(RigctldStart(&daemon));
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);  // the orphaned radio's process comes back to this one
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t program = fork();
    if (program == 0) {  // the program: keys PTT through its radio, tells so, waits to be killed
        CatRadio radio(daemon.port);
        int keyed = WaitForAnswer(10000) && RigPtt(true, VoicePttWait) >= 0 ? 1 : 0;
        if (write(pipeFds[1], &keyed, sizeof keyed) != (ssize_t)sizeof keyed) _exit(1);
        for (;;) pause();
    }
    close(pipeFds[1]);
    int keyed = 0;
    ASSERT_EQ(read(pipeFds[0], &keyed, sizeof keyed), (ssize_t)sizeof keyed);
    close(pipeFds[0]);
    EXPECT_EQ(keyed, 1);
    EXPECT_EQ(PttOf(daemon.port), "1");
    auto killed = Clock::now();
    kill(program, SIGKILL);
    waitpid(program, nullptr, 0);
    EXPECT_TRUE(WaitForPtt(daemon.port, "0", 1000)) << "still keyed " << MsSince(killed) << " ms after the kill";
    int status = 0;
    pid_t ended = 0;
    for (int i = 0; i < 100 && ended <= 0; i++) {  // the radio's process, orphaned, ends by itself
        ended = waitpid(-1, &status, WNOHANG);
        if (ended <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    EXPECT_GT(ended, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    RigctldStop(&daemon);
}

// kill -9 of the radio's process while PTT is on: the one started after it releases PTT, and takes
// PTT again when asked.
TEST(RigCatPtt, ARadiosProcessKilledWithPttOnIsFollowedByARelease) {
    if (const char* why = RigctldSkipReason()) GTEST_SKIP() << why;
    Rigctld daemon;
    ASSERT_TRUE(RigctldStart(&daemon));
    {
        CatRadio radio(daemon.port);
        ASSERT_TRUE(WaitForAnswer(10000));
        ASSERT_GE(RigPtt(true, VoicePttWait), 0);
        std::vector<int> radios = RadioChildren();
        ASSERT_EQ(radios.size(), 1u);
        ASSERT_EQ(PttOf(daemon.port), "1");
        kill(radios[0], SIGKILL);
        EXPECT_TRUE(WaitForPtt(daemon.port, "0", 4000));
        ASSERT_TRUE(WaitForAnswer(4000));
        EXPECT_GE(RigPtt(true, VoicePttWait), 0);
        EXPECT_EQ(PttOf(daemon.port), "1");
        EXPECT_GE(RigPtt(false, VoicePttWait), 0);
        EXPECT_EQ(PttOf(daemon.port), "0");
    }
    RigctldStop(&daemon);
}

// The line to a keyed radio is cut: the radio stops answering, stays keyed as far as it knows, and the
// reopening once the line is back releases PTT before anything else.
TEST(RigCatPtt, ARadioThatStoppedAnsweringIsReleasedWhenItIsOpenedAgain) {
    if (const char* why = RigctldSkipReason()) GTEST_SKIP() << why;
    Rigctld daemon;
    ASSERT_TRUE(RigctldStart(&daemon));
    static CuttableLine line;  // its threads may outlive the test's scope
    ASSERT_TRUE(CuttableLineStart(&line, daemon.port));
    {
        CatRadio radio(line.port);
        ASSERT_TRUE(WaitForAnswer(10000));
        ASSERT_GE(RigPtt(true, VoicePttWait), 0);
        ASSERT_EQ(PttOf(daemon.port), "1");
        CuttableLineCut(&line);
        auto from = Clock::now();
        while (RigCurrent().link != RigNoAnswer && MsSince(from) < 10000)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(RigCurrent().link, RigNoAnswer);
        EXPECT_EQ(PttOf(daemon.port), "1");  // the radio itself was never told
        line.cut.store(false);
        EXPECT_TRUE(WaitForPtt(daemon.port, "0", 5000));
        EXPECT_TRUE(WaitForAnswer(5000));
    }
    RigctldStop(&daemon);
}
