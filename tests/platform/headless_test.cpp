// The headless backend and the key queue: scripted keys, virtual time, waits to deadlines.
#include <gtest/gtest.h>
#include <stdio.h>

#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/port.h"
#include "platform/program.h"
#include "platform/screen.h"
#include "tests/harness/harness.h"

// Runs small programs, written as lambdas, against a scripted operator and compares what they
// leave behind with exact values. HarnessRun takes the script and the lambda and returns how the
// run ended, with its stderr text, screen, snapshots, and port and speaker records. Programs print
// what they saw to stderr, and the checks read it back from the result. Time is virtual, so waits
// and pauses give exact figures.
TEST(Headless, KeysArriveInOrderAndExtendedKeysWhole) {
    auto r = HarnessRun(HarnessScript().Keys("Q1").Ext(59).Key(13), [] {
        // Five reads cover four keys, because the extended key takes two: 0, then 59.
        for (int i = 0; i < 5; i++) fprintf(stderr, "%d ", KeyRead());
    });
    EXPECT_EQ(r.end, EndReturned);
    EXPECT_EQ(r.err, "81 49 0 59 13 ");
}

TEST(Headless, WaitingForAKeyAfterTheScriptEndsTheRun) {
    auto r = HarnessRun(HarnessScript().Key('A'), [] {
        KeyRead();
        ScreenWriteText("READ ONE");
        KeyRead();
        ScreenWriteText("NEVER");
    });
    EXPECT_EQ(r.end, EndOutOfKeys);
    // The text is eight characters, so two blanks fill the ten columns; a second write would show
    // here.
    EXPECT_EQ(r.screen.Text(1, 1, 10), "READ ONE  ");
}

TEST(Headless, IdleStepsPassVirtualTime) {
    // KeyWait returns at its deadline while the operator is idle, and the key after the pause arrives.
    auto r = HarnessRun(HarnessScript().Idle(1000).Key('X'), [] {
        uint64_t t0 = ClockMs();
        bool got = KeyWait(400);
        fprintf(stderr, "%d %llu ", got, (unsigned long long)(ClockMs() - t0));
        got = KeyWait(5000);
        // The key is already waiting, so KeyRead passes no time and the order in which the
        // arguments are evaluated does not matter.
        fprintf(stderr, "%d %llu %c", got, (unsigned long long)(ClockMs() - t0), KeyRead());
    });
    EXPECT_EQ(r.err, "0 400 1 1000 X");
}

TEST(Headless, WaitsEndAtTheirDeadlines) {
    // A wait of N ms ends N ms after it was asked for, and KeyPressed never blocks.
    auto r = HarnessRun(HarnessScript().Idle(10000), [] {
        uint64_t t0 = ClockUs();
        // 100 waits of 60 ms make exactly 6,000,000 us, still inside the 10,000 ms pause; any
        // drift per wait would add up here.
        for (int i = 0; i < 100; i++) ClockWait(60);
        bool pressed = KeyPressed();
        fprintf(stderr, "%llu %d", (unsigned long long)(ClockUs() - t0), pressed);
    });
    EXPECT_EQ(r.err, "6000000 0");
}

TEST(Headless, WallClockFollowsTheVirtualClock) {
    HarnessOptions o;
    // Thirty seconds before the new year, so the 45 s wait carries through every field.
    o.start = {2026, 12, 31, 23, 59, 30};
    auto r = HarnessRun(HarnessScript(), [] {
        ClockWait(45000);
        WallTime t;
        ClockNow(&t);
        fprintf(stderr, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    }, o);
    EXPECT_EQ(r.err, "2027-01-01 00:00:15");
}

TEST(Headless, PortAndSpeakerAreRecordedWithTimes) {
    auto r = HarnessRun(HarnessScript(), [] {
        char device[32];
        if (PortOpen(PortLpt, 1, device, sizeof device) != PortOpened) return;
        PortWrite(1);
        SpeakerOn(588);
        ClockWait(50);
        PortWrite(0);
        SpeakerOff();
        PortClose();
    });
    // Two writes and the close, which is recorded as -1. The assertion stops the test before a
    // shorter list is indexed.
    ASSERT_EQ(r.port.size(), 3u);
    EXPECT_EQ(r.portKind, PortLpt);
    EXPECT_EQ(r.port[1].us, 50000u);
    EXPECT_EQ(r.port[1].value, 0);
    EXPECT_EQ(r.port[2].value, -1);
    ASSERT_EQ(r.speaker.size(), 2u);
    EXPECT_EQ(r.speaker[0].value, 588);
    EXPECT_EQ(r.speaker[1].value, 0);
}

TEST(Headless, ProgramExitReportsCodeAndNotesAfterRestore) {
    auto r = HarnessRun(HarnessScript(), [] {
        ProgramAfterExitNote("QSO not saved: QQ1ABC");
        ProgramExit(3);
    });
    EXPECT_EQ(r.end, EndExited);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.err, "QSO not saved: QQ1ABC\n");
}

TEST(Headless, ACrashIsReportedNotHidden) {
    auto r = HarnessRun(HarnessScript(), [] { abort(); });
    EXPECT_EQ(r.end, EndCrashed);
    EXPECT_EQ(r.signal, SIGABRT);
}

TEST(Headless, SnapshotsKeepTheScreenOfTheMoment) {
    auto r = HarnessRun(HarnessScript().Key('1').Snap().Key('2'), [] {
        for (int i = 0; i < 2; i++) ScreenPutChar((uint8_t)KeyRead());
        // With the script used up, this read ends the run after both characters are drawn.
        KeyRead();
    });
    ASSERT_EQ(r.snaps.size(), 1u);
    EXPECT_EQ(r.snaps[0].Text(1, 1, 2), "1 ");
    EXPECT_EQ(r.screen.Text(1, 1, 2), "12");
}
