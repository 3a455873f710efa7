// Checks both programs' own-call tests share: the prompt (console's own-call field at 34,8) and the
// log named by the call it took.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/harness/harness.h"

// A run that printed the own call as "[CALL]" after the start-up: every snap (taken after a refused call)
// shows the prompt still open with its field emptied, and the log is named by the call and quotes it.
inline void ExpectOwnCallTaken(const HarnessResult& r, const std::string& call) {
    ASSERT_EQ(r.end, EndReturned) << r.err;
    EXPECT_EQ(r.err, "[" + call + "]");
    for (auto& snap : r.snaps) {
        EXPECT_EQ(snap.Text(34, 7, 9), "OWN CALL:");
        EXPECT_EQ(snap.Text(34, 8, 9), std::string(9, ' '));
        EXPECT_EQ(snap.cursorCol, 34);
        EXPECT_EQ(snap.cursorRow, 8);
    }
    EXPECT_TRUE(r.Exists(call + ".all"));
    EXPECT_FALSE(r.Exists(".all"));
    EXPECT_NE(r.File(call + ".all").find("Station: " + call + "\r\n"), std::string::npos);
}

// Line 1 of a settings file and the own call it gives.
struct OwnCallLine { std::string line; const char* call; };
inline std::vector<OwnCallLine> OwnCallLines() {
    return {
        {"QQ1ABC", "QQ1ABC"},      {"  QQ1ABC   ", "QQ1ABC"}, {"qq1abc/p", "QQ1ABC/P"},
        {"            ", ""},      {"QQ\x1b]2;PWNED\x07", ""}, {"QQ1\tABC", ""},
        {"QQ1ABC\x7f", ""},
        {"QQ9DEMOX", "QQ9DEMOX"},  {"  qq9demox ", "QQ9DEMOX"}, {"QQ9DEMOQQ9DE", ""},  // the prompt's 8 at most
        {"QQ9DEMOXY", ""},
    };
}

// Line 1 of a settings file, the keys at the own-call prompt (a Snap after each first refusal), the call.
struct OwnCallPrompt { std::string line; HarnessScript keys; const char* call; };
inline std::vector<OwnCallPrompt> OwnCallPrompts() {
    enum { Enter = 13 };
    return {
        {"  qq1abc  ", HarnessScript().Key(Enter), "QQ1ABC"},
        {"        ", HarnessScript().Key(Enter).Snap().Keys("   ").Key(Enter).Keys(" qq2x ").Key(Enter), "QQ2X"},
        {"QQ\x1b]2;PWNED\x07", HarnessScript().Key(Enter).Snap().Keys("QQ3Y").Key(Enter), "QQ3Y"},
        {"", HarnessScript().Keys("  ").Key(Enter).Snap().Keys("qq4z").Key(Enter), "QQ4Z"},
        {"QQ9DEMOQQ9DE", HarnessScript().Key(Enter).Snap().Keys("qq9demo").Key(Enter), "QQ9DEMO"},
    };
}
