// The terminal's reader thread: bytes keep the time they arrived however late the program takes
// them, a burst arrives whole, the end of standard input is seen, and waiting costs no processor.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "platform/keys.h"
#include "platform/keying/term_devices.h"
#include "platform/terminal/term_state.h"
#include "tests/harness/harness.h"

namespace {

// Monotonic microseconds of the real clock.
uint64_t RealUs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000u + (uint64_t)ts.tv_nsec / 1000u;
}

// Makes a pipe standard input and starts the reader on it; returns the write end.
int PipeAsInput() {
    int p[2];
    if (pipe(p) != 0 || dup2(p[0], 0) < 0) abort();
    close(p[0]);
    TermReaderStart();
    return p[1];
}

// Writes bytes to the pipe.
void Type(int fd, const std::string& bytes) {
    if (write(fd, bytes.data(), bytes.size()) != (ssize_t)bytes.size()) abort();
}

// Takes what the reader holds into the decoder, lets a pending Esc time out, and prints the codes.
void TakeAndPrint() {
    TermReadInputWhileWaiting();
    if (KeyDecoderDeadline() != 0) KeyDecoderTimeout(KeyDecoderDeadline());
    while (KeyQueueCount() > 0) fprintf(stderr, "%d ", KeyRead());
}

}  // namespace

TEST(TermReader, EscAndAKeyThatCameLaterStayTwoKeysWhenTakenTogether) {
    // The program is busy (it takes no input) while Esc and "y" arrive 200 ms apart, then takes both
    // in one go: the stamps keep them Esc and y, not Alt+Y. Esc with y right behind it stays Alt+Y.
    for (int gapMs : {200, 0}) {
        static int gap;
        gap = gapMs;
        HarnessResult r = HarnessRun(HarnessScript(), [] {
            int typist = PipeAsInput();
            Type(typist, "\033");
            if (gap) usleep((useconds_t)gap * 1000);
            Type(typist, "y");
            usleep(100 * 1000);  // still busy: the reader has read both by now
            TakeAndPrint();
        });
        ASSERT_EQ(r.end, EndReturned) << r.err;
        EXPECT_EQ(r.err, gapMs ? "27 121 " : "0 21 ") << gapMs;
    }
}

TEST(TermReader, ABurstArrivesWholeAndInOrder) {
    // 1000 keys, more than one read holds, written while the program is busy: every one is there.
    HarnessResult r = HarnessRun(HarnessScript(), [] {
        int typist = PipeAsInput();
        std::string burst;
        for (int i = 0; i < 1000; i++) burst += i % 2 ? "\033OP" : "q";
        Type(typist, burst);
        usleep(100 * 1000);
        uint64_t t0 = RealUs();
        int keys = 0, f1 = 0;
        while (keys < 1000 && RealUs() - t0 < 5000000) {
            TermReadInputWhileWaiting();
            while (KeyQueueCount() > 0) {
                int code = KeyRead();
                if (code == 0) {
                    f1 += KeyRead() == 59;
                } else if (code != 'q') {
                    break;
                }
                keys++;
            }
        }
        fprintf(stderr, "%d %d", keys, f1);
    });
    ASSERT_EQ(r.end, EndReturned) << r.err;
    EXPECT_EQ(r.err, "1000 500");
}

TEST(TermReader, ABurstLargerThanTheKeyQueueIsHeldBackNotDropped) {
    // 30,000 keys (the queue holds 8,192 codes) arrive while the program is busy; it takes input three
    // times before it reads a key, then reads and takes by turns: every key is there, in order.
    HarnessResult r = HarnessRun(HarnessScript(), [] {
        int typist = PipeAsInput();
        std::string burst;
        for (int i = 0; i < 30000; i++) burst += (char)('A' + i % 26);
        Type(typist, burst.substr(0, 20000));
        usleep(100 * 1000);
        for (int i = 0; i < 3; i++) TermReadInputWhileWaiting();
        int most = KeyQueueCount();
        Type(typist, burst.substr(20000));
        uint64_t t0 = RealUs();
        int keys = 0, wrong = 0;
        while (keys < 30000 && RealUs() - t0 < 5000000) {
            TermReadInputWhileWaiting();
            if (KeyQueueCount() > most) most = KeyQueueCount();
            for (int n = 0; n < 1000 && KeyQueueCount() > 0; n++) wrong += KeyRead() != 'A' + keys++ % 26;
        }
        fprintf(stderr, "%d %d %d %d", keys, wrong, most <= 8192, TermReaderHeldBack());
    });
    ASSERT_EQ(r.end, EndReturned) << r.err;
    EXPECT_EQ(r.err, "30000 0 1 0");
}

TEST(TermReader, TheEndOfInputIsSeenAfterTheLastBytes) {
    HarnessResult r = HarnessRun(HarnessScript(), [] {
        int typist = PipeAsInput();
        Type(typist, "ab");
        close(typist);
        usleep(100 * 1000);
        bool first = TermReadInputWhileWaiting();  // the bytes, or the bytes and the end
        bool second = TermReadInputWhileWaiting();
        while (KeyQueueCount() > 0) fprintf(stderr, "%c", KeyRead());
        fprintf(stderr, " %d", first && second);
    });
    ASSERT_EQ(r.end, EndReturned) << r.err;
    EXPECT_EQ(r.err, "ab 0");
}

TEST(TermReader, WaitingWithTheReaderUsesNoProcessor) {
    // Half a second of waiting (the keying's wait, which watches the reader) with nothing typed:
    // the thread blocks in read() and the wait in poll, so almost no processor time is used.
    HarnessResult r = HarnessRun(HarnessScript(), [] {
        int typist = PipeAsInput();
        (void)typist;
        struct timespec a, b;
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &a);
        TermSleepUntilUs(RealUs() + 500000);
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &b);
        TermTimingIdle();
        double usedMs = (double)(b.tv_sec - a.tv_sec) * 1000.0 + (double)(b.tv_nsec - a.tv_nsec) / 1e6;
        fprintf(stderr, "%d", usedMs < 25.0);
    });
    ASSERT_EQ(r.end, EndReturned) << r.err;
    EXPECT_EQ(r.err, "1");
}
