// A start clears the temporary files that killed rewrites left beside the log and the settings, but
// never one of a process that still runs (a --export or a second program in the folder), whose rename
// would fail without it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "keylog/core/program.h"
#include "tests/harness/harness.h"

namespace {

enum { Enter = 13 };

TEST(StoreTemps, AStartKeepsTheTemporaryFilesOfLiveProcesses) {
    pid_t child = fork();
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    waitpid(child, nullptr, 0);
    const std::string dead = std::to_string(child), live = std::to_string(getpid());  // this test lives on
    HarnessOptions o;
    for (const char* base : {"QQ1ABC.all", "QQ1ABC.bak", "Vel_Brod.ini"}) {
        o.files.push_back({std::string(".") + base + "." + dead + ".tmp", "a killed rewrite's"});
        o.files.push_back({std::string(".") + base + "." + live + ".tmp", "a live rewrite's"});
    }
    o.files.push_back({"Vel_Brod.ini", "QQ1ABC\r\n121\r\n"});
    o.files.push_back({"QQ1ABC.all", "Contest: X\r\nDEC.23.2026  1.8       SB  12:01  QQ2AAA       1001   2005     2\r\n"});
    HarnessScript s;
    s.Key(Enter).Key(Enter).Key(Enter).Key(Enter).Key(Enter);  // memory, contest name, operation, mode (SB), PTT port
    s.Key(Enter).Key(Enter).Key(Enter).Key(Enter).Key(Enter).Idle(100);  // own call, category, sent number (each with its OK)
    HarnessResult r = HarnessRun(s, [] { KeylogMain(); }, o);
    ASSERT_EQ(r.end, EndOutOfKeys) << r.err;
    ASSERT_TRUE(r.Exists("QQ1ABC.bak")) << r.screen.Dump();  // the start rewrote the log, its backup and the settings
    EXPECT_NE(r.screen.Dump().find("Alt+H = HELP"), std::string::npos) << r.screen.Dump();
    EXPECT_EQ(HarnessLines(r.File("Vel_Brod.ini"))[0], "QQ1ABC");
    for (const char* base : {"QQ1ABC.all", "QQ1ABC.bak", "Vel_Brod.ini"}) {
        EXPECT_FALSE(r.Exists(std::string(".") + base + "." + dead + ".tmp")) << base;
        EXPECT_EQ(r.File(std::string(".") + base + "." + live + ".tmp"), "a live rewrite's") << base;
    }
}

}  // namespace
