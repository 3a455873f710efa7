// The radio: band edges, the settings, and Hamlib's own process against its dummy radio, a real
// rigctld that goes away and comes back, and a radio that takes two seconds to answer; Hamlib never
// loaded in the program's process, and the radio's process gone after the stop.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/rig.h"
#include "platform/radio/rig_hamlib.h"
#include "platform/clock.h"
#include "platform/program.h"
#include "tests/harness/harness.h"
#include "tests/harness/harness.h"
#include "tests/harness/rigctld.h"

namespace {

using Clock = std::chrono::steady_clock;

// Waits up to seconds of real time for the reading to satisfy want; the last reading is returned.
RigReading WaitForReading(const std::function<bool(const RigReading&)>& want, double seconds = 15) {
    auto until = Clock::now() + std::chrono::milliseconds((int)(seconds * 1000));
    RigReading r = RigCurrent();
    while (!want(r) && Clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        r = RigCurrent();
    }
    return r;
}

// Sets the radio settings of the prefix RIGTEST (model, port; no speed).
void SetRadio(const char* model, const std::string& port) {
    setenv("RIGTEST_RIG_MODEL", model, 1);
    setenv("RIGTEST_RIG_PORT", port.c_str(), 1);
    unsetenv("RIGTEST_RIG_SPEED");
}

// Starts the radio through Hamlib; the test ends it.
struct HamlibRadio {
    explicit HamlibRadio(const char* model, const std::string& port = "") {
        RigHamlibInstall();
        SetRadio(model, port);
        started = RigStart("RIGTEST");
    }
    ~HamlibRadio() {
        RigStop();
        unsetenv("RIGTEST_RIG_MODEL");
        unsetenv("RIGTEST_RIG_PORT");
    }
    bool started;
};

// The text of a file of /proc ("" when it cannot be read).
std::string ProcText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// True when the process ("self" or a pid) has Hamlib's library mapped.
bool MapsHamlib(const std::string& pid) {
    return ProcText("/proc/" + pid + "/maps").find("libhamlib") != std::string::npos;
}

// The radio's processes under this one, zombies included.
std::vector<int> RadioProcesses() {
    std::vector<int> found;
    DIR* dir = opendir("/proc");
    while (dirent* e = dir ? readdir(dir) : nullptr) {
        std::string stat = ProcText(std::string("/proc/") + e->d_name + "/stat");
        size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        char state = 0;
        int ppid = 0;
        if (sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) != 2) continue;
        std::string name = stat.substr(open + 1, close - open - 1);
        if (ppid == getpid() && name == "hamlib-radio") found.push_back(atoi(e->d_name));
    }
    if (dir) closedir(dir);
    return found;
}

// Where each open descriptor of a process points.
std::vector<std::string> OpenFiles(int pid) {
    std::vector<std::string> files;
    std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR* dir = opendir(fds.c_str());
    while (dirent* e = dir ? readdir(dir) : nullptr) {
        if (e->d_name[0] == '.') continue;
        char target[512];
        ssize_t n = readlink((fds + "/" + e->d_name).c_str(), target, sizeof target - 1);
        if (n > 0) files.push_back(std::string(e->d_name) + " " + std::string(target, (size_t)n));
    }
    if (dir) closedir(dir);
    return files;
}

}  // namespace

TEST(RigReadings, AnswersThatAreNoFrequencyAreNoAnswer) {
    // What Hamlib may hand back as the frequency, and the Hz taken from it (0: no frequency at all).
    const struct {
        double answer;
        uint64_t hz;
    } answers[] = {
        {14025000.0, 14025000}, {14025000.4, 14025000}, {1.0, 1},    {3e9, 3000000000ull},
        {0.0, 0},               {-0.0, 0},              {0.4, 0},    {-14025000.0, 0},
        {NAN, 0},               {-NAN, 0},              {INFINITY, 0}, {-INFINITY, 0},
        {3e9 + 1, 0},           {1e12, 0},              {18446744073709551616.0, 0}, {1e300, 0},
    };
    for (auto& a : answers) {
        uint64_t hz = 99;
        EXPECT_EQ(RigHzOfAnswer(a.answer, &hz), a.hz != 0) << a.answer;
        EXPECT_EQ(hz, a.hz) << a.answer;
    }
    // A published answer of 0 Hz or above 3 GHz reads as no answer; a good one as given, stamped now.
    HarnessResult r = HarnessRun(HarnessScript().Idle(5000), [] {
        ClockWait(5000);
        for (uint64_t hz : {0ull, 1ull, 3000000000ull, 3000000001ull, 18446744073709551615ull}) {
            RigPublish(RigAnswering, hz, RigModeCw);
            RigReading now = RigCurrent();
            fprintf(stderr, "%d %llu %llu|", now.link, (unsigned long long)now.hz, (unsigned long long)now.atMs);
        }
    });
    ASSERT_EQ(r.end, EndReturned) << r.err;
    EXPECT_EQ(r.err, "2 0 5000|3 1 5000|3 3000000000 5000|2 0 5000|2 0 5000|");
    // A reading is fresh for 2 s after it was taken, and only while it is an answer.
    RigReading at = {RigAnswering, 14025000, RigModeCw, 10000};
    EXPECT_TRUE(RigReadingIsFresh(at, 10000));
    EXPECT_TRUE(RigReadingIsFresh(at, 12000));
    EXPECT_FALSE(RigReadingIsFresh(at, 12001));
    EXPECT_FALSE(RigReadingIsFresh(at, 9999));  // from a clock that went back: no age can be told
    at.link = RigNoAnswer;
    EXPECT_FALSE(RigReadingIsFresh(at, 10000));
}

TEST(RigBands, EdgesAndFrequencyTexts) {
    // Frequencies in Hz and the band each lies in (0: none), edges included.
    const struct {
        uint64_t hz;
        int band;
    } cases[] = {
        {1799999, 0}, {1800000, 1}, {1810000, 1}, {2000000, 1}, {2000001, 0}, {3499999, 0}, {3500000, 2},
        {3800000, 2}, {3850000, 2}, {4000000, 2}, {4000001, 0}, {6999999, 0}, {7000000, 3}, {7200000, 3},
        {7250000, 3}, {7300000, 3}, {7300100, 0}, {10100000, 0}, {13999999, 0}, {14000000, 4}, {14350000, 4},
        {14350001, 0}, {20999999, 0}, {21000000, 5}, {21450000, 5}, {21450001, 0}, {27999999, 0},
        {28000000, 6}, {29700000, 6}, {29700001, 0}, {145000000, 0}, {0, 0},
    };
    for (auto& c : cases) EXPECT_EQ(RigBandOfHz(c.hz), c.band) << c.hz;
    EXPECT_EQ(RigBandLowHz(1), 1800000u);
    EXPECT_EQ(RigBandLowHz(6), 28000000u);
    EXPECT_EQ(RigBandLowHz(7), 0u);
    // kHz with one decimal, rounded to 100 Hz.
    const struct {
        uint64_t hz;
        const char* text;
    } texts[] = {{14025000, "14025.0"}, {3525349, "3525.3"}, {3525350, "3525.4"}, {1800000, "1800.0"},
                 {145000000, "145000.0"}, {999, "1.0"}};
    char out[24];
    for (auto& t : texts) {
        RigKhzText(t.hz, out, sizeof out);
        EXPECT_STREQ(out, t.text) << t.hz;
    }
}

TEST(RigSettings, ReadFromTheEnvironment) {
    const struct {
        const char *model, *port, *speed;
        bool set;
        int wantModel, wantSpeed;
        bool why;  // a reason is given
    } cases[] = {
        {nullptr, "/dev/ttyUSB0", "9600", false, 0, 0, false},  // no model: no radio, nothing to say
        {"", nullptr, nullptr, false, 0, 0, false},
        {"1", nullptr, nullptr, true, 1, 0, false},
        {"2", "127.0.0.1:4532", nullptr, true, 2, 0, false},
        {"3073", "/dev/ttyUSB0", "19200", true, 3073, 19200, false},
        {"ic7300", nullptr, nullptr, false, 0, 0, true},
        {"0", nullptr, nullptr, false, 0, 0, true},
        {"1", nullptr, "fast", false, 0, 0, true},
        {"1", nullptr, "-9600", false, 0, 0, true},
    };
    for (auto& c : cases) {
        c.model ? setenv("RIGSET_RIG_MODEL", c.model, 1) : unsetenv("RIGSET_RIG_MODEL");
        c.port ? setenv("RIGSET_RIG_PORT", c.port, 1) : unsetenv("RIGSET_RIG_PORT");
        c.speed ? setenv("RIGSET_RIG_SPEED", c.speed, 1) : unsetenv("RIGSET_RIG_SPEED");
        RigSettings s;
        char why[200];
        bool set = RigSettingsFromEnvironment("RIGSET", &s, why, sizeof why);
        SCOPED_TRACE(std::string(c.model ? c.model : "(none)") + " " + (c.speed ? c.speed : ""));
        EXPECT_EQ(set, c.set);
        EXPECT_EQ(why[0] != 0, c.why) << why;
        if (set) {
            EXPECT_EQ(s.model, c.wantModel);
            EXPECT_EQ(s.speed, c.wantSpeed);
            EXPECT_STREQ(s.port, c.port ? c.port : "");
        }
    }
    unsetenv("RIGSET_RIG_MODEL");
    unsetenv("RIGSET_RIG_PORT");
    unsetenv("RIGSET_RIG_SPEED");
}

TEST(RigSettings, NoModelMeansNoRadioAndABadOneNoAnswer) {
    unsetenv("RIGNONE_RIG_MODEL");
    EXPECT_FALSE(RigStart("RIGNONE"));
    EXPECT_EQ(RigCurrent().link, RigOff);
    EXPECT_EQ(RigIdleWaitMs(1000), 1000);  // without a radio the key wait is what it was
    RigTune(7025000);                      // and a band key asks nothing
    EXPECT_EQ(RigCurrent().link, RigOff);
    // A model that is no number: the radio is set up but never answers, and the reason comes after
    // the exit (in a run of its own, so the note is not left to the tests after this one).
    HarnessResult r = HarnessRun(HarnessScript(), [] {
        setenv("RIGBAD_RIG_MODEL", "ic7300", 1);
        bool started = RigStart("RIGBAD");
        int link = RigCurrent().link;
        RigStop();
        fprintf(stderr, "%d %d %d\n", started, link == RigNoAnswer, RigCurrent().link == RigOff);
        ProgramExit(0);
    });
    ASSERT_EQ(r.end, EndExited) << r.err;
    EXPECT_EQ(r.err, "1 1 1\nRIGBAD_RIG_MODEL=ic7300 is not a Hamlib model number: no radio\n");
}

TEST(RigHamlib, DummyRadioAnswersAndIsTuned) {
    if (!RigHamlibBuilt()) GTEST_SKIP() << "built without Hamlib";
    HamlibRadio radio("1");
    ASSERT_TRUE(radio.started);
    EXPECT_EQ(RigIdleWaitMs(1000), 200);  // five looks a second
    RigReading r = WaitForReading([](const RigReading& r) { return r.link == RigAnswering; });
    ASSERT_EQ(r.link, RigAnswering);
    EXPECT_GT(r.hz, 0u);
    RigTune(7025000);
    r = WaitForReading([](const RigReading& r) { return r.hz == 7025000; });
    EXPECT_EQ(r.hz, 7025000u);
    EXPECT_EQ(r.link, RigAnswering);
}

TEST(RigHamlib, HamlibRunsInAProcessOfItsOwnThatIsRestartedAfterACrashAndEndsWithTheStop) {
    if (!RigHamlibBuilt()) GTEST_SKIP() << "built without Hamlib";
    // A file of the program's open at the start, as the log or the keying port would be.
    char kept[] = "/tmp/rig_test_kept_XXXXXX";
    int keptFd = mkstemp(kept);
    ASSERT_GE(keptFd, 0);
    int radioPid = 0;
    {
        HamlibRadio radio("1");
        ASSERT_TRUE(radio.started);
        ASSERT_EQ(WaitForReading([](const RigReading& r) { return r.link == RigAnswering; }).link, RigAnswering);
        EXPECT_FALSE(MapsHamlib("self"));
        std::vector<int> radios = RadioProcesses();
        ASSERT_EQ(radios.size(), 1u);
        radioPid = radios[0];
        EXPECT_TRUE(MapsHamlib(std::to_string(radioPid)));
        // None of the program's files, /dev/null for its standard streams, a session of its own (no terminal).
        std::vector<std::string> files = OpenFiles(radioPid);
        for (const char* fd : {"0", "1", "2"})
            EXPECT_NE(std::find(files.begin(), files.end(), std::string(fd) + " /dev/null"), files.end()) << fd;
        for (auto& f : files) EXPECT_EQ(f.find(kept), std::string::npos) << f;
        EXPECT_EQ(getsid(radioPid), radioPid);

        // Hamlib crashes: no answer, then a new radio's process a second later that answers and tunes,
        // and the dead one reaped.
        ASSERT_EQ(kill(radioPid, SIGKILL), 0);
        EXPECT_EQ(WaitForReading([](const RigReading& r) { return r.link == RigNoAnswer; }).link, RigNoAnswer);
        EXPECT_EQ(WaitForReading([](const RigReading& r) { return r.link == RigAnswering; }).link, RigAnswering);
        radios = RadioProcesses();
        ASSERT_EQ(radios.size(), 1u);
        EXPECT_NE(radios[0], radioPid);
        radioPid = radios[0];
        RigTune(7025000);
        EXPECT_EQ(WaitForReading([](const RigReading& r) { return r.hz == 7025000; }).hz, 7025000u);
        EXPECT_FALSE(MapsHamlib("self"));
    }
    // The stop ends the radio's process and reaps it: not even a zombie is left.
    EXPECT_TRUE(RadioProcesses().empty());
    EXPECT_EQ(ProcText("/proc/" + std::to_string(radioPid) + "/stat").find("hamlib-radio"), std::string::npos);
    EXPECT_FALSE(MapsHamlib("self"));
    close(keptFd);
    unlink(kept);
}

TEST(RigHamlib, TheRadiosProcessDiesWithAProgramThatIsKilled) {
    if (!RigHamlibBuilt()) GTEST_SKIP() << "built without Hamlib";
    // This process takes in the orphans of its children, so it sees how the radio's process ended.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t program = fork();
    if (program == 0) {  // the program: starts the radio, tells the radio's pid, waits to be killed
        HamlibRadio radio("1");
        WaitForReading([](const RigReading& r) { return r.link == RigAnswering; });
        std::vector<int> radios = RadioProcesses();
        int radioPid = radios.size() == 1 ? radios[0] : 0;
        if (write(pipeFds[1], &radioPid, sizeof radioPid) != (ssize_t)sizeof radioPid) _exit(1);
        for (;;) pause();
    }
    close(pipeFds[1]);
    int radioPid = 0;
    ASSERT_EQ(read(pipeFds[0], &radioPid, sizeof radioPid), (ssize_t)sizeof radioPid);
    close(pipeFds[0]);
    kill(program, SIGKILL);
    waitpid(program, nullptr, 0);
    ASSERT_GT(radioPid, 0);
    // The radio's process sees the program's end at once, closes the radio and ends by itself: it
    // holds no port a second longer.
    int status = 0;
    pid_t ended = 0;
    for (int i = 0; i < 50 && ended == 0; i++) {
        ended = waitpid(radioPid, &status, WNOHANG);
        if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (ended == 0) {  // not to leave it behind, whatever the test says
        kill(radioPid, SIGKILL);
        waitpid(radioPid, nullptr, 0);
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    ASSERT_EQ(ended, radioPid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(RigHamlib, UnknownModelShowsNoAnswer) {
    HamlibRadio radio("999998");
    ASSERT_TRUE(radio.started);
    RigReading r = WaitForReading([](const RigReading& r) { return r.link == RigNoAnswer; });
    EXPECT_EQ(r.link, RigNoAnswer);
}

TEST(RigHamlib, RigctldIsFollowedLostAndFoundAgain) {
    if (const char* why = RigctldSkipReason()) GTEST_SKIP() << why;
    Rigctld daemon;
    ASSERT_TRUE(RigctldStart(&daemon));
    HamlibRadio radio("2", "127.0.0.1:" + std::to_string(daemon.port));
    ASSERT_TRUE(radio.started);
    EXPECT_EQ(RigctldCommand(daemon.port, "F 14025000"), "RPRT 0\n");
    EXPECT_EQ(RigctldCommand(daemon.port, "M CW 500"), "RPRT 0\n");
    RigReading r = WaitForReading([](const RigReading& r) { return r.hz == 14025000 && r.mode == RigModeCw; });
    EXPECT_EQ(r.link, RigAnswering);
    EXPECT_EQ(r.hz, 14025000u);
    EXPECT_EQ(r.mode, RigModeCw);
    // The radio's modes as the loggers tell them apart.
    const struct {
        const char* command;
        int kind;
    } modes[] = {{"M USB 2400", RigModeSb}, {"M CWR 500", RigModeCw}, {"M LSB 2400", RigModeSb},
                 {"M FM 15000", RigModeOther}, {"M AM 6000", RigModeSb}, {"M RTTY 500", RigModeOther},
                 {"M CW 500", RigModeCw}};
    int before = RigModeCw;
    for (auto& m : modes) {
        EXPECT_EQ(RigctldCommand(daemon.port, m.command), "RPRT 0\n") << m.command;
        // A mode that maps to the one before cannot be told from it: wait a few readings instead.
        if (m.kind == before) std::this_thread::sleep_for(std::chrono::milliseconds(600));
        int want = m.kind;
        r = WaitForReading([want](const RigReading& r) { return r.mode == want; }, 10);
        EXPECT_EQ(r.mode, m.kind) << m.command;
        before = m.kind;
    }

    // The daemon goes away: no answer, and the reading forgets the frequency.
    int port = daemon.port;
    RigctldStop(&daemon);
    r = WaitForReading([](const RigReading& r) { return r.link == RigNoAnswer; });
    EXPECT_EQ(r.link, RigNoAnswer);
    EXPECT_EQ(r.hz, 0u);

    // It comes back on the same port: the radio's process finds it by itself.
    ASSERT_TRUE(RigctldStart(&daemon, port));
    RigctldCommand(daemon.port, "F 3525000");
    r = WaitForReading([](const RigReading& r) { return r.link == RigAnswering && r.hz == 3525000; });
    EXPECT_EQ(r.link, RigAnswering);
    EXPECT_EQ(r.hz, 3525000u);
    RigStop();
    RigctldStop(&daemon);
}

TEST(RigHamlib, ARadioTakingTwoSecondsNeverHoldsTheProgram) {
    if (const char* why = RigctldSkipReason()) GTEST_SKIP() << why;
    SlowRigctld radios;
    ASSERT_TRUE(SlowRigctldStart(&radios, 2000));
    {
        HamlibRadio radio("2", "127.0.0.1:" + std::to_string(radios.slow.port));
        ASSERT_TRUE(radio.started);
        // For three seconds the radio's process sits in calls that take two seconds each; every look and
        // every tuning request returns at once all the same.
        auto end = Clock::now() + std::chrono::seconds(3);
        Clock::duration longest{};
        int looks = 0;
        while (Clock::now() < end) {
            auto t0 = Clock::now();
            RigReading r = RigCurrent();
            if (looks % 10 == 0) RigTune(7025000 + (uint64_t)looks);
            RigIdleWaitMs(1000);
            auto took = Clock::now() - t0;
            if (took > longest) longest = took;
            looks++;
            EXPECT_NE(r.link, RigOff);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(longest).count(), 100);
        // Stopping does not wait for the slow answer either (the radio's process is killed).
        auto t0 = Clock::now();
        RigStop();
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count(), 1500);
        EXPECT_EQ(RigCurrent().link, RigOff);
        EXPECT_TRUE(RadioProcesses().empty());  // killed in its slow call, and reaped
    }
    SlowRigctldStop(&radios);
}
