// Deleted QSOs are never lost: every QSO Alt+Y or Ctrl+Y deletes is kept in QQ1ABC.del first, and
// Alt+U brings the last one back as it was while no QSO has been logged since.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/keylog/support.h"

namespace {

enum { AltY = 21, AltU = 22, AltB = 48, AltV = 47, CtrlY = 25 };

// Logs QQ3DEF on 3.5, QQ3DEG on 1.8 and QQ4XYZ on 3.5: three QSOs with two band changes.
HarnessScript ThreeLoggedQsos() {
    HarnessScript s;
    s.Idle(100).Ext(AltB).Keys("QQ3DEF").Key(9).Keys("25").Key(13).Idle(100);
    s.Ext(AltV).Keys("QQ3DEG").Key(9).Keys("1").Key(13).Idle(100);
    s.Ext(AltB).Keys("QQ4XYZ").Key(9).Keys("37").Key(13).Idle(100);
    return s;
}

// Runs the script on the operating screen in SB.
HarnessResult RunOperating(const HarnessScript& s, const HarnessOptions& given = {}) {
    HarnessOptions o = given;
    o.start = {2026, 12, 23, 12, 1, 0};
    return HarnessRun(s, [] {
        KeylogOperatingScreen(2, 1);
        KeylogRunPasses();
    }, o);
}

// The QSO lines of a log text (those with a time in them).
std::vector<std::string> QsoLines(const std::string& text) {
    std::vector<std::string> out;
    for (const std::string& line : HarnessLines(text))
        if (line.size() > 30 && line[28] == ':') out.push_back(line);
    return out;
}

// The rows of the screen that show the totals, the tours, the last QSOs and the entry line.
std::string Figures(const HarnessScreen& s) {
    std::string out;
    for (int row = 2; row <= 21; row++) out += s.Row(row) + "\n";
    return out;
}

}  // namespace

TEST(Undelete, AltUBringsBackEveryLineAndTotalAfterARewrite) {
    // The reference: the same QSOs with one rewrite in between (Alt+Y of a fourth QSO), so the
    // band-change numbers are those a rewrite gives.
    HarnessScript reference = ThreeLoggedQsos();
    reference.Keys("QQ5AAA").Key(9).Keys("9").Key(13).Idle(100).Ext(AltY).Idle(100);
    HarnessScript undone = ThreeLoggedQsos();
    undone.Ext(AltY).Idle(100).Ext(AltU).Idle(100);
    auto want = RunOperating(reference);
    auto got = RunOperating(undone);
    ASSERT_EQ(want.end, EndOutOfKeys) << want.err;
    ASSERT_EQ(got.end, EndOutOfKeys) << got.err;
    std::vector<std::string> lines = QsoLines(got.File("QQ1ABC.all"));
    ASSERT_EQ(lines.size(), 3u) << got.File("QQ1ABC.all");
    EXPECT_EQ(lines, QsoLines(want.File("QQ1ABC.all")));
    EXPECT_NE(lines[2].find("QQ4XYZ       1003   3007"), std::string::npos) << lines[2];
    EXPECT_EQ(Figures(got.screen), Figures(want.screen));
    EXPECT_EQ(got.screen.Text(24, 12, 15), " Sum:   3     6");
    EXPECT_EQ(got.screen.Text(34, 21, 4), "1004");  // the sent number steps on again
    // The worked table is as before: QQ4XYZ on 3.5 is a dupe again, on 1.8 it is not.
    HarnessScript dupe = undone;
    dupe.Keys("QQ4XYZ").Snap().Key(27).Ext(AltV).Keys("QQ4XYZ").Snap();
    auto d = RunOperating(dupe);
    ASSERT_EQ(d.snaps.size(), 2u) << d.err;
    EXPECT_EQ(d.snaps[0].Text(46, 21, 6), " DUPE ");
    EXPECT_NE(d.snaps[1].Text(46, 21, 6), " DUPE ");
}

TEST(Undelete, AltUDoesNothingOnceAQsoIsLoggedOrWithNothingDeleted) {
    const struct { const char* name; std::function<void(HarnessScript&)> keys; std::vector<const char*> in, out; } cases[] = {
        {"a QSO logged after the deletion",
         [](HarnessScript& s) { s.Ext(AltY).Idle(100).Keys("QQ5AAA").Key(9).Keys("9").Key(13).Idle(100).Ext(AltU); },
         {"QQ3DEF", "QQ3DEG", "QQ5AAA"}, {"QQ4XYZ"}},
        {"nothing deleted", [](HarnessScript& s) { s.Ext(AltU).Idle(100); }, {"QQ3DEF", "QQ3DEG", "QQ4XYZ"}, {}},
        {"a second Alt+U", [](HarnessScript& s) { s.Ext(AltY).Ext(AltY).Ext(AltU).Ext(AltU).Idle(100); },
         {"QQ3DEF", "QQ3DEG"}, {"QQ4XYZ"}},
    };
    for (auto& c : cases) {
        HarnessScript s = ThreeLoggedQsos();
        c.keys(s);
        auto r = RunOperating(s);
        ASSERT_EQ(r.end, EndOutOfKeys) << c.name << r.err;
        std::string log = r.File("QQ1ABC.all");
        for (const char* call : c.in) EXPECT_NE(log.find(call), std::string::npos) << c.name << ": " << call;
        for (const char* call : c.out) EXPECT_EQ(log.find(call), std::string::npos) << c.name << ": " << call;
        EXPECT_EQ(QsoLines(log).size(), c.in.size()) << c.name;
    }
}

TEST(Undelete, AltUOfTheLogsOnlyQsoTakesBackTheNewTourItsDeletionAnnounced) {
    // Deleting the only QSO empties the log, so the clock starts a tour and says " NEW TOUR"; brought
    // back, the QSO has its tour again, and the screen is that of the QSO logged alone.
    HarnessScript want, got;
    want.Idle(100).Keys("QQ3DEF").Key(9).Keys("25").Key(13).Idle(4000);
    got.Idle(100).Keys("QQ3DEF").Key(9).Keys("25").Key(13).Idle(2000);
    got.Ext(AltY).Idle(1000).Snap().Ext(AltU).Idle(1000);
    auto w = RunOperating(want);
    auto g = RunOperating(got);
    ASSERT_EQ(g.snaps.size(), 1u) << g.err;
    EXPECT_EQ(g.snaps[0].Text(46, 21, 9), " NEW TOUR") << g.snaps[0].Dump();
    EXPECT_EQ(Figures(g.screen), Figures(w.screen)) << g.screen.Dump();
    // Brought back after the quarter hour has turned, the tour begun since is still announced.
    HarnessScript later;
    later.Idle(100).Keys("QQ3DEF").Key(9).Keys("25").Key(13).Idle(2000).Ext(AltY).Idle(14 * 60000).Ext(AltU).Idle(1000);
    auto l = RunOperating(later);
    ASSERT_EQ(l.end, EndOutOfKeys) << l.err;
    EXPECT_EQ(l.screen.Text(46, 21, 9), " NEW TOUR") << l.screen.Dump();
    EXPECT_NE(l.screen.Row(20).find("QQ3DEF"), std::string::npos) << l.screen.Dump();
}

TEST(Undelete, AltUWithNothingToBringBackKeepsTheEntry) {
    HarnessScript s = ThreeLoggedQsos();
    s.Keys("QQ6BBB").Ext(AltU).Snap();
    auto r = RunOperating(s);
    ASSERT_EQ(r.snaps.size(), 1u) << r.err;
    EXPECT_EQ(r.snaps[0].Text(21, 21, 6), "QQ6BBB");
}

TEST(DeletedFile, HoldsEveryLineAltYAndCtrlYDeleted) {
    HarnessScript s = ThreeLoggedQsos();
    s.Ext(AltY).Idle(100).Key(CtrlY).Idle(100);
    auto r = RunOperating(s);
    ASSERT_EQ(r.end, EndOutOfKeys) << r.err;
    std::vector<std::string> kept = HarnessLines(r.File("QQ1ABC.del"));
    if (!kept.empty() && kept.back().empty()) kept.pop_back();
    ASSERT_EQ(kept.size(), 2u) << r.File("QQ1ABC.del");
    // The lines as the log held them (the band-change number left blank), newest deletion last.
    auto before = RunOperating(ThreeLoggedQsos());
    std::vector<std::string> logged = QsoLines(before.File("QQ1ABC.all"));
    ASSERT_EQ(logged.size(), 3u);
    for (std::string& line : logged) line.replace(18, 2, "  ");
    EXPECT_EQ(kept[0], logged[2]);
    EXPECT_EQ(kept[1], logged[1]);
    EXPECT_EQ(kept[0], "DEC.23.2026  3.5      SB  12:01  QQ4XYZ       1003   3007     3");
    std::string log = r.File("QQ1ABC.all");
    EXPECT_EQ(QsoLines(log).size(), 1u);
}

TEST(DeletedFile, AQsoThatCannotBeKeptThereIsNotDeleted) {
    // QQ1ABC.del cannot be written (a folder of that name): Alt+Y tells the operator and deletes nothing.
    HarnessOptions o;
    o.dir = HarnessTempDir();
    ASSERT_EQ(mkdir((o.dir + "/QQ1ABC.del").c_str(), 0755), 0);
    HarnessScript s = ThreeLoggedQsos();
    s.Ext(AltY).Snap().Key(' ').Idle(100);
    auto r = RunOperating(s, o);
    ASSERT_EQ(r.end, EndOutOfKeys) << r.err;
    ASSERT_EQ(r.snaps.size(), 1u);
    EXPECT_EQ(r.snaps[0].Text(58, 2, 22), " Cannot write the .del") << r.snaps[0].Dump();
    EXPECT_EQ(r.snaps[0].Text(58, 3, 18), " file: not deleted");
    EXPECT_EQ(QsoLines(r.File("QQ1ABC.all")).size(), 3u);
    EXPECT_EQ(r.screen.Text(24, 12, 15), " Sum:   3     6");
    EXPECT_EQ(r.screen.Text(34, 21, 4), "1004");
}

TEST(DeletedFile, HoldsEveryQsoTheLogEditorRemoves) {
    // Alt+E, the last QSO blanked with Ctrl+Y, Up (it is deleted), the one above blanked with Alt+Y, Esc.
    HarnessScript s = ThreeLoggedQsos();
    s.Ext(18).Key(CtrlY).Ext(72).Ext(AltY).Key(27).Idle(100);
    auto r = RunOperating(s);
    ASSERT_EQ(r.end, EndOutOfKeys) << r.err;
    std::vector<std::string> log = QsoLines(r.File("QQ1ABC.all"));
    ASSERT_EQ(log.size(), 1u) << r.File("QQ1ABC.all");
    EXPECT_NE(log[0].find("QQ3DEF"), std::string::npos);
    std::vector<std::string> kept = QsoLines(r.File("QQ1ABC.del"));
    ASSERT_EQ(kept.size(), 2u) << r.File("QQ1ABC.del");
    EXPECT_EQ(kept[0], "DEC.23.2026  3.5      SB  12:01  QQ4XYZ       1003   3007     3");
    EXPECT_EQ(kept[1], "DEC.23.2026  1.8      SB  12:01  QQ3DEG       1002   1001     1");
}
