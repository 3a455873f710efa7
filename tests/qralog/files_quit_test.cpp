// The end of a run: the quit dialog, the settings file, the closing block of the log, the English and
// Russian summaries byte for byte, files that cannot be written, and a whole contest from start to quit.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <dirent.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "console/console.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "qralog/core/program.h"
#include "qralog/core/record.h"
#include "qralog/core/state.h"
#include "qralog/files/quit.h"
#include "qralog/files/recovery.h"
#include "qralog/files/settings.h"
#include "tests/qralog/support.h"

using namespace qra;

// From files_recovery_test.cpp.
namespace filestest {
std::string StateText();
void Station();
void RecoverBody();
std::vector<std::string> QsosOf(const std::string& log);
int Field(const std::string& state, const std::string& label);
const std::string& FirstRunLog();
}  // namespace filestest

namespace {

using namespace filestest;

/* ------------------------------------------------------------- code page */

// The code page 866 bytes of a UTF-8 text, from the layout of that code page: the capitals А-Я at
// 0x80-0x9F, а-п at 0xA0-0xAF, р-я at 0xE0-0xEF, Ё 0xF0 and ё 0xF1; ASCII stays as it is.
std::string Cp866(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size(); i++) {
        unsigned char c = (unsigned char)utf8[i];
        if (c < 0x80) {
            out += (char)c;
            continue;
        }
        unsigned code = ((c & 0x1F) << 6) | ((unsigned char)utf8[++i] & 0x3F);  // the two-byte forms only
        if (code >= 0x410 && code <= 0x42F) out += (char)(0x80 + code - 0x410);
        else if (code >= 0x430 && code <= 0x43F) out += (char)(0xA0 + code - 0x430);
        else if (code >= 0x440 && code <= 0x44F) out += (char)(0xE0 + code - 0x440);
        else if (code == 0x401) out += (char)0xF0;
        else if (code == 0x451) out += (char)0xF1;
        else ADD_FAILURE() << "no code page 866 letter for U+" << std::hex << code;
    }
    return out;
}

TEST(FilesQuit, TheCodePageTableOfTheTestsIsRight) {
    // A few letters whose bytes are known by heart: А 0x80, Я 0x9F, а 0xA0, п 0xAF, р 0xE0, я 0xEF.
    EXPECT_EQ(Cp866("АЯапря"), "\x80\x9F\xA0\xAF\xE0\xEF");
    EXPECT_EQ(Cp866("ОБЩИЙ"), "\x8E\x81\x99\x88\x89");
}

/* ---------------------------------------------------------------- files */

// The lines of a file's text joined by CR LF.
std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (auto& l : lines) out += l + "\r\n";
    return out;
}

// The closing block for the totals.
std::string ClosingBlock(const char* qsoPoints, const char* qraPoints) {
    char line[96];
    snprintf(line, sizeof line, "TOTAL SCORE:%50s%5s", qsoPoints, qraPoints);
    return Joined({std::string(68, '_'), "", line});
}

const std::string Rule = "   " + std::string(60, '_');

// The English summary of the first run's log (12 QSOs: band 1 6 QSOs, 24 QSO and 40 QRA points; band 2
// 6 QSOs, 24 and 30), worked by hand.
std::vector<std::string> FirstRunSum() {
    return {
        "   Contest : YAROSLAVL OPEN CHAMPIONSHIP",
        "   Station : QQ1ABC",
        "   Date    : DEC.23.2026",
        "   Entry   :",
        "",
        "",
        "   Operators   :          1              2             3",
        "",
        "   Name        :",
        "   SurName     :",
        "   SportsRange :",
        "   Home Call   :",
        "   Address     :",
        "",
        "",
        "   E-mail      :",
        "",
        "   Valid period:",
        Rule,
        "",
        "   SCORE  TABLE:",
        "",
        "   Band    QSOs    QSOs    QRAs",
        "                  points  points",
        "",
        "   1.8       6       24      40",
        "   3.5       6       24      30",
        "",
        "   TOTAL    12       48       70",
        "",
        "   FINAL SCORE:      48  +    70  =   118  Total points",
        Rule,
        "",
        "     This is to certify that I/We have observed all the Rules",
        "   and regulations of the Contest.",
        "",
        "   Operator(s):",
        "",
        "   Equipment/antenna(s):",
        "",
        "   Contest comments:",
        "",
        "   * TARNEK software  (qralog)",
    };
}

// The Russian summary of the first run's log, in readable text.
std::vector<std::string> FirstRunRus() {
    return {
        "   Соревнования : ОТКРЫТЫЙ ЧЕМПИОНАТ ЯРОСЛАВСКОЙ ОБЛАСТИ",
        "   Позывной     : QQ1ABC",
        "   Дата         : DEC.23.2026",
        "   Подгруппа    :",
        "",
        "",
        "   Операторы   :          1              2             3",
        "",
        "   Фамилия        :",
        "   Имя            :",
        "   Отчество       :",
        "   Спорт. разряд  :",
        "   Личный позывной:",
        "   Адрес          :",
        "",
        "",
        "   E-mail         :",
        "",
        "   Зачетное время :",
        Rule,
        "",
        "   ТАБЛИЦА  РЕЗУЛЬТАТОВ:",
        "",
        "   Диапазон  Связей  Очков   Очков",
        "     (МГц)             за     за",
        "                     связи  кор-тов",
        "",
        "   1.8         6       24      40",
        "   3.5         6       24      30",
        "",
        "   TOTAL      12       48      70",
        "",
        "   ОБЩИЙ РЕЗУЛЬТАТ:    48  +   70  =   118  Total points",
        Rule,
        "",
        "     Я свидетельствую, что в данных соревнованиях соблюдал",
        "   требования Инструкции Госсвязьнадзора РФ, Правила по",
        "   радиоспорту и Положение о соревнованиях.",
        "",
        "   Оператор(ы):",
        "",
        "   Аппаратура/антенны:",
        "",
        "   Примечания:",
        "",
        "   * TARNEK software  (qralog)",
    };
}

// A start with the first run's log, then the quit on band 2 with the sent number 013.
void QuitBody() {
    Station();
    RecoverQraLog();
    QraStation.band = 2;
    snprintf(QraStation.sentText, sizeof QraStation.sentText, "013");
    QuitSequence();
}

// Runs QuitBody in a directory with the first run's log and the files given.
HarnessResult RunQuit(std::vector<std::pair<std::string, std::string>> files = {}, const std::string& dir = "",
                      FileFaultPlan faults = {-1, 0, -1}) {
    HarnessOptions o;
    o.dir = dir;
    o.files = files;
    o.files.push_back({"QQ1ABC.all", FirstRunLog()});
    o.faults = faults;
    return HarnessRun(HarnessScript(), QuitBody, o);
}

TEST(FilesQuit, TheQuitWritesSettingsClosingBlockAndBothSummaries) {
    HarnessResult r = RunQuit({{"ZOR.ini", "QQ7OLD\r\n1\r\n001\r\n"}});
    ASSERT_EQ(r.end, EndExited) << r.err;
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_GE(r.endUs, (26 * 10 + 1000) * 1000u);  // the farewell typed out, the pause
    EXPECT_EQ(r.File("ZOR.ini"), "QQ1ABC\r\n2\r\n013\r\n");
    EXPECT_TRUE(FileIsReadOnly((r.dir + "/ZOR.ini").c_str()));
    EXPECT_EQ(r.File("QQ1ABC.all"), FirstRunLog() + ClosingBlock("48", "70"));
    EXPECT_EQ(r.File("QQ1ABC.sum"), Joined(FirstRunSum()));
    std::vector<std::string> rus = FirstRunRus();
    for (auto& l : rus) l = Cp866(l);
    EXPECT_EQ(r.File("QQ1ABC.rus"), Joined(rus));
    // No temporary file is left behind.
    std::set<std::string> names;
    DIR* d = opendir(r.dir.c_str());
    while (struct dirent* e = d ? readdir(d) : nullptr)
        if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) names.insert(e->d_name);
    if (d) closedir(d);
    EXPECT_EQ(names, (std::set<std::string>{"QQ1ABC.adi", "QQ1ABC.all", "QQ1ABC.bak", "QQ1ABC.cbr", "QQ1ABC.rus",
                                            "QQ1ABC.sum", "ZOR.ini"}));
}

TEST(FilesQuit, NumbersStandInTheirColumns) {
    // 40 QSO points and 30 QRA points: 40 ends in column 62 and 30 in 67; the final scores add up.
    HarnessOptions o;
    o.files = {{"QQ1ABC.all", ""}};
    HarnessResult r = HarnessRun(HarnessScript(), [] {
        Station();
        MakeQraFileNames(QraStation.ownCall);
        QraGrandTotals = {9, 40, 30};
        QraBandTotals[1] = {5, 22, 10};
        QraBandTotals[2] = {4, 18, 20};
        WriteClosingBlock();
        WriteSummaries();
    }, o);
    ASSERT_EQ(r.end, EndReturned) << r.err;
    std::vector<std::string> all = HarnessLines(r.File("QQ1ABC.all"));
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2].size(), 67u);
    EXPECT_EQ(all[2].substr(60, 2), "40");
    EXPECT_EQ(all[2].substr(65, 2), "30");
    std::vector<std::string> sum = HarnessLines(r.File("QQ1ABC.sum"));
    ASSERT_EQ(sum.size(), 43u);
    EXPECT_EQ(sum[25], "   1.8       5       22      10");
    EXPECT_EQ(sum[26], "   3.5       4       18      20");
    EXPECT_EQ(sum[28], "   TOTAL     9       40       30");
    EXPECT_EQ(sum[30], "   FINAL SCORE:      40  +    30  =    70  Total points");
    std::vector<std::string> rus = HarnessLines(r.File("QQ1ABC.rus"));
    ASSERT_EQ(rus.size(), 46u);
    EXPECT_EQ(rus[27], "   1.8         5       22      10");
    EXPECT_EQ(rus[30], "   TOTAL       9       40      30");
    EXPECT_EQ(rus[32], Cp866("   ОБЩИЙ РЕЗУЛЬТАТ:    40  +   30  =    70  Total points"));
    // A sum past 16 bits is written whole, a space apart from the "=" it would touch; counts past
    // their widths keep a space between them in every row and in the closing line.
    HarnessResult wide = HarnessRun(HarnessScript(), [] {
        Station();
        MakeQraFileNames(QraStation.ownCall);
        QraGrandTotals = {11000, 66000, 65535};
        QraBandTotals[1] = {123456789, 1234567890, 123456789};
        WriteClosingBlock();
        WriteSummaries();
    }, o);
    ASSERT_EQ(wide.end, EndReturned) << wide.err;
    std::vector<std::string> wideAll = HarnessLines(wide.File("QQ1ABC.all"));
    ASSERT_GE(wideAll.size(), 3u);
    EXPECT_EQ(wideAll.back(), "TOTAL SCORE:" + std::string(45, ' ') + "66000 65535");
    EXPECT_EQ(HarnessLines(wide.File("QQ1ABC.sum"))[25], "   1.8 123456789 1234567890 123456789");
    EXPECT_EQ(HarnessLines(wide.File("QQ1ABC.sum"))[30], "   FINAL SCORE:   66000  + 65535  = 131535  Total points");
}

TEST(FilesQuit, NoQsoGivesZerosInEveryColumn) {
    HarnessOptions o;
    HarnessResult r = HarnessRun(HarnessScript().Key(13), [] {
        Station();
        RecoverQraLog();
        QuitSequence();
    }, o);
    ASSERT_EQ(r.end, EndExited) << r.err;
    EXPECT_EQ(r.exitCode, 0);
    std::vector<std::string> sum = HarnessLines(r.File("QQ1ABC.sum"));
    ASSERT_EQ(sum.size(), 43u);
    EXPECT_EQ(sum[25], "   1.8       0        0       0");
    EXPECT_EQ(sum[26], "   3.5       0        0       0");
    EXPECT_EQ(sum[28], "   TOTAL     0        0        0");
    EXPECT_EQ(sum[30], "   FINAL SCORE:       0  +     0  =     0  Total points");
    std::vector<std::string> rus = HarnessLines(r.File("QQ1ABC.rus"));
    ASSERT_EQ(rus.size(), 46u);
    EXPECT_EQ(rus[27], "   1.8         0        0       0");
    EXPECT_EQ(rus[28], "   3.5         0        0       0");
    EXPECT_EQ(rus[30], "   TOTAL       0        0       0");
    EXPECT_EQ(rus[32], Cp866("   ОБЩИЙ РЕЗУЛЬТАТ:     0  +    0  =     0  Total points"));
    EXPECT_EQ(HarnessLines(r.File("QQ1ABC.all")).back(), "TOTAL SCORE:" + std::string(49, ' ') + "0    0");
}

/* ------------------------------------------------------- files not written */

TEST(FilesQuit, FilesThatCannotBeWrittenAreNamedAfterTheScreenAndTheRestIsWritten) {
    const std::string oldSum = "an old summary\r\n";
    const struct {
        const char* name;
        const char* directory;  // a directory in this file's place, or nullptr
        FileFaultPlan faults;
        const char* report;
        std::vector<const char*> written;
    } cases[] = {
        {"a directory for the English summary", "QQ1ABC.sum", {-1, 0, -1}, "not written: QQ1ABC.sum (Is a directory)\n",
         {"ZOR.ini", "QQ1ABC.rus"}},
        {"a directory for the Russian summary", "QQ1ABC.rus", {-1, 0, -1}, "not written: QQ1ABC.rus (Is a directory)\n",
         {"ZOR.ini", "QQ1ABC.sum"}},
        {"a directory for the settings", "ZOR.ini", {-1, 0, -1}, "not written: ZOR.ini (Is a directory)\n",
         {"QQ1ABC.sum", "QQ1ABC.rus"}},
        {"a full disk", nullptr, {0, 28, -1},
         "not written: ZOR.ini, QQ1ABC.all, QQ1ABC.sum, QQ1ABC.rus, QQ1ABC.cbr, QQ1ABC.adi (No space left on device)\n",
         {}},
    };
    for (auto& c : cases) {
        std::string dir = HarnessTempDir();
        std::vector<std::pair<std::string, std::string>> files = {{"ZOR.ini", "QQ7OLD\r\n1\r\n001\r\n"}};
        if (c.directory) {
            ASSERT_EQ(mkdir((dir + "/" + c.directory).c_str(), 0755), 0);
            HarnessWriteFile(dir + "/" + c.directory + "/x", "x");
            files.clear();
        } else {
            files.push_back({"QQ1ABC.sum", oldSum});
        }
        // The recovery must run before the disk is full.
        static FileFaultPlan plan;
        plan = c.faults;
        HarnessOptions o;
        o.dir = dir;
        o.files = files;
        o.files.push_back({"QQ1ABC.all", FirstRunLog()});
        HarnessResult r = HarnessRun(HarnessScript(), [] {
            Station();
            RecoverQraLog();
            QraStation.band = 2;
            snprintf(QraStation.sentText, sizeof QraStation.sentText, "013");
            FileFaults = plan;
            QuitSequence();
        }, o);
        ASSERT_EQ(r.end, EndExited) << c.name << r.err;
        EXPECT_EQ(r.exitCode, 1) << c.name;
        EXPECT_EQ(r.err, c.report) << c.name;
        for (const char* name : c.written) {
            std::string want = !strcmp(name, "ZOR.ini") ? "QQ1ABC\r\n2\r\n013\r\n" : !strcmp(name, "QQ1ABC.sum")
                                                                                        ? Joined(FirstRunSum())
                                                                                        : r.File(name);
            EXPECT_EQ(r.File(name), want) << c.name << " " << name;
            EXPECT_FALSE(r.File(name).empty()) << c.name << " " << name;
        }
        if (c.faults.writesBeforeFailure == 0) {
            // Nothing is half written: the old files stay as they were.
            EXPECT_EQ(r.File("ZOR.ini"), "QQ7OLD\r\n1\r\n001\r\n") << c.name;
            EXPECT_EQ(r.File("QQ1ABC.sum"), oldSum) << c.name;
            EXPECT_FALSE(r.Exists("QQ1ABC.rus")) << c.name;
            EXPECT_EQ(r.File("QQ1ABC.all"), FirstRunLog()) << c.name;
        } else {
            EXPECT_EQ(r.File("QQ1ABC.all"), FirstRunLog() + ClosingBlock("48", "70")) << c.name;
        }
    }
}

TEST(FilesQuit, AClosingBlockIsNeverTheWholeLog) {
    // Without a log file the closing block is not appended on its own, and the report names the log.
    HarnessResult r = HarnessRun(HarnessScript(), [] {
        Station();
        MakeQraFileNames(QraStation.ownCall);
        QuitSequence();
    });
    ASSERT_EQ(r.end, EndExited) << r.err;
    EXPECT_EQ(r.exitCode, 1);
    // Without the log there is nothing to export either.
    EXPECT_EQ(r.err, "not written: QQ1ABC.all, QQ1ABC.cbr, QQ1ABC.adi (No such file or directory)\n");
    EXPECT_FALSE(r.Exists("QQ1ABC.all"));
    EXPECT_TRUE(r.Exists("QQ1ABC.sum"));
}

/* ------------------------------------------------------ start and quit */

TEST(FilesQuit, StartQuitStartQuitLeavesOneClosingBlockAndTheSettingsOfTheLastQuit) {
    auto count = [](const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
        return n;
    };
    HarnessResult first = RunQuit();
    ASSERT_EQ(first.end, EndExited) << first.err;
    ASSERT_EQ(first.exitCode, 0);
    EXPECT_EQ(count(first.File("QQ1ABC.all"), "TOTAL SCORE:"), 1);
    // The next start reads the read-only settings back and skips the closing block; its quit writes
    // the settings again.
    HarnessOptions again;
    again.dir = first.dir;
    HarnessResult second = HarnessRun(HarnessScript(), [] {
        Station();
        ReadSettings();
        fprintf(stderr, "%s|%d|%s\n", QraStation.ownCall, QraStation.band, QraStation.sentText);
        RecoverQraLog();
        fprintf(stderr, "%s", StateText().c_str());
        snprintf(QraStation.sentText, sizeof QraStation.sentText, "027");
        QuitSequence();
    }, again);
    ASSERT_EQ(second.end, EndExited) << second.err;
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(second.err.substr(0, second.err.find('\n')), "QQ1ABC|2|013");
    EXPECT_EQ(Field(second.err, "grand"), 12);
    EXPECT_EQ(count(second.File("QQ1ABC.all"), "TOTAL SCORE:"), 1);
    EXPECT_EQ(count(second.File("QQ1ABC.bak"), "TOTAL SCORE:"), 1);
    EXPECT_EQ(second.File("QQ1ABC.all"), FirstRunLog() + ClosingBlock("48", "70"));
    EXPECT_EQ(second.File("ZOR.ini"), "QQ1ABC\r\n2\r\n027\r\n");
    EXPECT_TRUE(FileIsReadOnly((second.dir + "/ZOR.ini").c_str()));
}

TEST(FilesQuit, AKillDuringTheQuitLeavesEveryFileOldOrWhole) {
    const std::string oldIni = "QQ7OLD\r\n1\r\n001\r\n", newIni = "QQ1ABC\r\n2\r\n013\r\n";
    const std::string oldSum = "an old summary\r\n", newSum = Joined(FirstRunSum());
    bool finished = false;
    int kills = 0;
    for (int k = 0; !finished && k < 200; k++) {
        HarnessResult r = RunQuit({{"ZOR.ini", oldIni}, {"QQ1ABC.sum", oldSum}}, "", {-1, 0, k});
        finished = r.end != EndCrashed;
        if (!finished) kills++;
        std::string ini = r.File("ZOR.ini"), sum = r.File("QQ1ABC.sum"), rus = r.File("QQ1ABC.rus");
        EXPECT_TRUE(ini == oldIni || ini == newIni) << k << ini;
        EXPECT_TRUE(sum == oldSum || sum == newSum) << k << sum;
        EXPECT_TRUE(rus.empty() || HarnessLines(rus).size() == 46u) << k;
        // The next start finds every QSO.
        HarnessOptions next;
        next.dir = r.dir;
        HarnessResult n = HarnessRun(HarnessScript(), RecoverBody, next);
        ASSERT_EQ(n.end, EndReturned) << k << n.err;
        EXPECT_EQ(Field(n.err, "grand"), 12) << k;
    }
    EXPECT_TRUE(finished);
    EXPECT_GT(kills, 5);
}

/* --------------------------------------------------------------- dialog */

TEST(FilesQuit, TheDialogIgnoresOtherKeysAndNPutsThePanelBack) {
    // X, Q, an extended key whose scan code is the code of "Y", Alt+Y, then n.
    HarnessScript s;
    s.Snap().Keys("XQ").Ext('Y').Ext(21).Key('n');
    HarnessResult r = HarnessRun(s, [] {
        QralogOperatingScreen();
        PrepareEntry();
        QuitDialog();
        fprintf(stderr, "returned %d\n", QraEntry.lastKey);
    });
    ASSERT_EQ(r.end, EndReturned) << r.err;
    EXPECT_EQ(r.err, "returned 78\n");
    EXPECT_EQ(r.keysLeft, 0u);
    ASSERT_EQ(r.snaps.size(), 1u);
    EXPECT_EQ(r.snaps[0].Text(10, 22, 39), "   Do you really want to quit?  (Y/N)  ");
    EXPECT_EQ(r.snaps[0].Attr(10, 22), 0x4F);
    // The bottom edge of the log panel is drawn again; the cursor is back in the call field.
    std::string edge = r.screen.Text(10, 22, 49);
    EXPECT_EQ(edge, std::string(47, '\xC4') + "\xD9" + " ");
    EXPECT_EQ(r.screen.Attr(10, 22), 0x17);
    EXPECT_EQ(r.screen.Text(2, 22, 8), r.snaps[0].Text(2, 22, 8));  // the edge left of the dialog untouched
    EXPECT_EQ(r.screen.cursorRow, 21);
    EXPECT_EQ(r.screen.cursorCol, 21);
    EXPECT_FALSE(r.Exists("ZOR.ini"));
}

TEST(FilesQuit, ASmallYQuits) {
    HarnessOptions o;
    o.files = {{"QQ1ABC.all", ""}};
    HarnessResult r = HarnessRun(HarnessScript().Key('y'), [] {
        QralogOperatingScreen();
        PrepareEntry();
        QuitDialog();
        fprintf(stderr, "returned\n");
    }, o);
    ASSERT_EQ(r.end, EndExited) << r.err;
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.File("ZOR.ini"), "QQ1ABC\r\n1\r\n001\r\n");
}

TEST(FilesQuit, TheFarewellTypesItsLineAtARandomPlace) {
    HarnessResult r = HarnessRun(HarnessScript().Snap().Key(13), [] {
        ScreenInit();
        DrawFarewell();
        KeyRead();
    });
    ASSERT_EQ(r.end, EndReturned) << r.err;
    ASSERT_EQ(r.snaps.size(), 1u);
    const HarnessScreen& s = r.snaps[0];
    int found = 0;
    for (int row = 1; row <= 20; row++) {
        size_t at = s.Row(row).find("GOOD LUCK IN THE CONTEST !");
        if (at == std::string::npos) continue;
        found++;
        int column = (int)at + 1;
        EXPECT_LE(column, 40);
        EXPECT_EQ(s.Attr(column, row), 0x0B);  // light cyan on black
        EXPECT_EQ(s.Text(column + 15, row + 1, 12), "73 de qralog");
    }
    EXPECT_EQ(found, 1) << s.Dump();
    EXPECT_GE(r.endUs, 260000u);  // 10 ms after each of the 26 characters
}

/* ------------------------------------------------------- a whole contest */

TEST(FilesQuit, AContestFromStartToQuit) {
    HarnessOptions o;
    o.files = {{"ZOR.ini", "QQ1ABC\r\n1\r\n005\r\n"}, {"Stns.lst", "QQ3MXY\r\n"}};
    HarnessScript s;
    s.Key(' ').Key(13).Key(13).Key(13).Idle(100);  // memory, own call, no old log, sent number 005; a tick
    s.Keys("QQ2AAA").Key(13).Keys("15").Key(13);  // a QSO with Enter
    s.Keys("MXY").Key(9).Keys("7").Ext(134);     // an abbreviation expanded by Tab, logged with F12
    s.Ext(50).Keys("QQ2AAA").Key(9).Keys("3").Key(13);  // the same station in SB: a duplicate
    s.Ext(18).Ext(72).Ext(72).Ext(71);                   // the editor: QSO 1, its mode to SB
    s.Ext(83).Ext(83).Keys("SB").Key(27);
    s.Ext(16).Key('Y');
    HarnessResult r = HarnessRun(s, [] { qra::RunQraLog(); }, o);
    ASSERT_EQ(r.end, EndExited) << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> all = HarnessLines(r.File("QQ1ABC.all"));
    ASSERT_EQ(all.size(), 9u + 3 + 3) << r.File("QQ1ABC.all");
    EXPECT_EQ(all[9], "DEC.23.2026  1.8  SB  12:00  QQ2AAA       59  005 59  015        3");
    EXPECT_EQ(all[10], "DEC.23.2026  1.8  CW  12:00  QQ3MXY       599 006 599 007        6");
    EXPECT_EQ(all[11], "DEC.23.2026  1.8  SB  12:00  QQ2AAA       59  007 59  003        -");
    // QSO points 3 + 6, QRA points 10 + 20.
    EXPECT_EQ(all[14], "TOTAL SCORE:" + std::string(49, ' ') + "9   30");
    EXPECT_EQ(r.File("ZOR.ini"), "QQ1ABC\r\n1\r\n008\r\n");
    EXPECT_EQ(HarnessLines(r.File("QQ1ABC.sum"))[30], "   FINAL SCORE:       9  +    30  =    39  Total points");
}

}  // namespace
