// The closing block of the log file and the summary forms ".sum" (English) and ".rus" (Russian, in
// code page 866 bytes). Each form is laid out line by line; a file that cannot be written is noted for
// the report after the screen is restored, and the old file stays.
#include "keylog/reports/summary.h"

#include <stdio.h>
#include <string.h>

#include "keylog/core/state.h"
#include "keylog/core/tables.h"
#include "console/report.h"
#include "console/text.h"
#include "keylog/store/logfile.h"
#include "platform/files.h"

// A line of 60 underscores after three spaces, which closes the entry fields and the score table.
static const char SummaryRule[] = "   ____________________________________________________________";

/* ----------------------------------------------------------- closing block */

// Appends the underscores, an empty line and the total score to the log file in one write, then syncs it.
void WriteClosingBlock() {
    const char* name = LogFileName();
    char block[160];
    int len = snprintf(block, sizeof block, "%.67s\r\n\r\nTOTAL SCORE:%51u\r\n",
                       "___________________________________________________________________",
                       (unsigned)Score.grand.points);
    ReportAppendBlock(name, block, len);
}

/* ---------------------------------------------------------- shared pieces */

// The name of a summary file: the log's base name and an extension.
static void SummaryName(const char* extension, char out[FileNameMax + 1]) {
    snprintf(out, FileNameMax + 1, "%s%s", Tour.baseName, extension);
}

// Writes a label followed by a text.
static void LabelLine(ReportFile* r, const char* label, const char* text) {
    char line[128];
    snprintf(line, sizeof line, "%s%s", label, text);
    ReportFileLine(r, line);
}

// Writes n empty lines.
static void EmptyLines(ReportFile* r, int n) {
    for (int i = 0; i < n; i++) ReportFileLine(r, "");
}

// The contest, its subtitle when there is one, and the station; indent is the subtitle's run of spaces.
static void HeadLines(ReportFile* r, const char* contest, const char* indent, const char* station) {
    LabelLine(r, contest, Station.contestName);
    if (Station.subtitle[0]) LabelLine(r, indent, Station.subtitle);
    LabelLine(r, station, Station.ownCall);
}

// One row per band in table order: the band, its QSOs in qsoWidth and its points in 9.
static void BandRows(ReportFile* r, int qsoWidth) {
    char line[64];
    for (int b = 1; b <= BandCount; b++) {
        snprintf(line, sizeof line, "   %s", BandText[b]);
        AppendNumber(line, sizeof line, Score.band[b].qsos, qsoWidth);
        AppendNumber(line, sizeof line, Score.band[b].points, 9);
        ReportFileLine(r, line);
    }
}

// The total row: "   TOTAL", the QSOs in qsoWidth and the points in 9.
static void TotalRow(ReportFile* r, int qsoWidth) {
    char line[64];
    snprintf(line, sizeof line, "   TOTAL");
    AppendNumber(line, sizeof line, Score.grand.qsos, qsoWidth);
    AppendNumber(line, sizeof line, Score.grand.points, 9);
    ReportFileLine(r, line);
}

// The final score row: the label, the points in width, the sign, the points again in 6 and "  Total points".
static void FinalScoreLine(char* line, size_t cap, const char* label, int width, const char* sign) {
    snprintf(line, cap, "%s", label);
    AppendNumber(line, cap, Score.grand.points, width);
    snprintf(line + strlen(line), cap - strlen(line), "%s", sign);
    AppendNumber(line, cap, Score.grand.points, 6);
    snprintf(line + strlen(line), cap - strlen(line), "  Total points");
}

// The date line under a label ("   Date: DEC.23.2026"): the date of the contest, that is of its last kept
// QSO with that QSO's own year, so a log quit after midnight or edited a year later keeps its date; today's
// date for a log without QSOs.
static void DateLine(ReportFile* r, const char* label) {
    char line[48];
    const QsoBlock* last = QsoTable.count > 0 ? QsoTable.entries[QsoTable.count] : nullptr;
    if (last) snprintf(line, sizeof line, "%s%.6s.%s", label, last->text, QsoYearText(last));
    else snprintf(line, sizeof line, "%s%s.%s", label, Texts.dateText, Texts.yearText);
    ReportFileLine(r, line);
}

/* --------------------------------------------------------- English form */

// The English summary form.
static void WriteEnglishSummary() {
    char name[FileNameMax + 1];
    SummaryName(".sum", name);
    ReportFile r;
    if (!ReportFileStart(&r, name)) return;
    HeadLines(&r, "   Contest : ", "             ", "   Station : ");
    ReportFileLine(&r, "   Entry   :");
    EmptyLines(&r, 2);
    ReportFileLine(&r, "   Operators   :          1              2             3");
    EmptyLines(&r, 1);
    ReportFileLine(&r, "   Name        :");
    ReportFileLine(&r, "   SurName     :");
    ReportFileLine(&r, "   SportsRange :");
    ReportFileLine(&r, "   Home Call   :");
    ReportFileLine(&r, "   Address     :");
    EmptyLines(&r, 2);
    ReportFileLine(&r, "   E-mail      :");
    EmptyLines(&r, 1);
    ReportFileLine(&r, "   Valid period:");
    ReportFileLine(&r, SummaryRule);
    EmptyLines(&r, 1);
    ReportFileLine(&r, "   SCORE  TABLE:");
    EmptyLines(&r, 1);
    ReportFileLine(&r, "   Band    QSOs    QSOs");
    ReportFileLine(&r, "                  points");
    EmptyLines(&r, 1);
    BandRows(&r, 8);
    EmptyLines(&r, 1);
    TotalRow(&r, 6);
    EmptyLines(&r, 1);
    char line[96];
    FinalScoreLine(line, sizeof line, "   FINAL SCORE:", 8, "  =");
    ReportFileLine(&r, line);
    ReportFileLine(&r, SummaryRule);
    EmptyLines(&r, 1);
    ReportFileLine(&r, "     This is to certify that I/We have observed all the Rules");
    ReportFileLine(&r, "   and regulations of the Contest.");
    EmptyLines(&r, 1);
    ReportFileLine(&r, "   Operator(s):");
    EmptyLines(&r, 1);
    ReportFileLine(&r, "   Equipment/antenna(s):");
    EmptyLines(&r, 1);
    ReportFileLine(&r, "   Contest comments:");
    EmptyLines(&r, 1);
    DateLine(&r, "   Date: ");
    ReportFileLine(&r, "   * TARNEK software");
    ReportFileFinish(&r);
}

/* --------------------------------------------------------- Russian form */

// The Russian summary form. Its texts are code page 866 bytes; each line's readable text is in the
// comment beside it. "TOTAL" and "Total points" stay in English.
static void WriteRussianSummary() {
    char name[FileNameMax + 1];
    SummaryName(".rus", name);
    ReportFile r;
    if (!ReportFileStart(&r, name)) return;
    HeadLines(&r,
              "   \x91\xAE\xE0\xA5\xA2\xAD\xAE\xA2\xA0\xAD\xA8\xEF : ",  // "   Соревнования : "
              "                  ",                                        // 18 spaces
              "   \x8F\xAE\xA7\xEB\xA2\xAD\xAE\xA9     : ");               // "   Позывной     : "
    ReportFileLine(&r, "   \x8F\xAE\xA4\xA3\xE0\xE3\xAF\xAF\xA0    :");     // "   Подгруппа    :"
    EmptyLines(&r, 2);
    // "   Операторы   :          1              2             3"
    ReportFileLine(&r, "   \x8E\xAF\xA5\xE0\xA0\xE2\xAE\xE0\xEB   :          1              2             3");
    EmptyLines(&r, 1);
    ReportFileLine(&r, "   \x94\xA0\xAC\xA8\xAB\xA8\xEF        :");                          // "   Фамилия        :"
    ReportFileLine(&r, "   \x88\xAC\xEF            :");                                      // "   Имя            :"
    ReportFileLine(&r, "   \x8E\xE2\xE7\xA5\xE1\xE2\xA2\xAE       :");                      // "   Отчество       :"
    ReportFileLine(&r, "   \x91\xAF\xAE\xE0\xE2. \xE0\xA0\xA7\xE0\xEF\xA4  :");              // "   Спорт. разряд  :"
    ReportFileLine(&r, "   \x8B\xA8\xE7\xAD\xEB\xA9 \xAF\xAE\xA7\xEB\xA2\xAD\xAE\xA9:");     // "   Личный позывной:"
    ReportFileLine(&r, "   \x80\xA4\xE0\xA5\xE1          :");                                // "   Адрес          :"
    EmptyLines(&r, 2);
    ReportFileLine(&r, "   E-mail         :");
    EmptyLines(&r, 1);
    ReportFileLine(&r, "   \x87\xA0\xE7\xA5\xE2\xAD\xAE\xA5 \xA2\xE0\xA5\xAC\xEF :");        // "   Зачетное время :"
    ReportFileLine(&r, SummaryRule);
    EmptyLines(&r, 1);
    // "   ТАБЛИЦА  РЕЗУЛЬТАТОВ:"
    ReportFileLine(&r, "   \x92\x80\x81\x8B\x88\x96\x80  \x90\x85\x87\x93\x8B\x9C\x92\x80\x92\x8E\x82:");
    EmptyLines(&r, 1);
    // "   Диапазон  Связей  Очков   Очков   Очков"
    ReportFileLine(&r, "   \x84\xA8\xA0\xAF\xA0\xA7\xAE\xAD  \x91\xA2\xEF\xA7\xA5\xA9  \x8E\xE7\xAA\xAE\xA2   "
                       "\x8E\xE7\xAA\xAE\xA2   \x8E\xE7\xAA\xAE\xA2");
    // "     (МГц)             за     за       за"
    ReportFileLine(&r, "     (\x8C\x83\xE6)             \xA7\xA0     \xA7\xA0       \xA7\xA0");
    // "                     связи  кор-тов   зоны"
    ReportFileLine(&r, "                     \xE1\xA2\xEF\xA7\xA8  \xAA\xAE\xE0-\xE2\xAE\xA2   \xA7\xAE\xAD\xEB");
    EmptyLines(&r, 1);
    BandRows(&r, 10);
    EmptyLines(&r, 1);
    TotalRow(&r, 8);
    EmptyLines(&r, 1);
    char line[96];
    // "   ОБЩИЙ РЕЗУЛЬТАТ:" with the points twice
    FinalScoreLine(line, sizeof line, "   \x8E\x81\x99\x88\x89 \x90\x85\x87\x93\x8B\x9C\x92\x80\x92:", 6, " = ");
    ReportFileLine(&r, line);
    ReportFileLine(&r, SummaryRule);
    EmptyLines(&r, 1);
    // "     Я свидетельствую, что в данных соревнованиях соблюдал"
    ReportFileLine(&r, "     \x9F \xE1\xA2\xA8\xA4\xA5\xE2\xA5\xAB\xEC\xE1\xE2\xA2\xE3\xEE, \xE7\xE2\xAE \xA2 "
                       "\xA4\xA0\xAD\xAD\xEB\xE5 \xE1\xAE\xE0\xA5\xA2\xAD\xAE\xA2\xA0\xAD\xA8\xEF\xE5 "
                       "\xE1\xAE\xA1\xAB\xEE\xA4\xA0\xAB");
    // "   требования Инструкции Госсвязьнадзора РФ, Правила по"
    ReportFileLine(&r, "   \xE2\xE0\xA5\xA1\xAE\xA2\xA0\xAD\xA8\xEF \x88\xAD\xE1\xE2\xE0\xE3\xAA\xE6\xA8\xA8 "
                       "\x83\xAE\xE1\xE1\xA2\xEF\xA7\xEC\xAD\xA0\xA4\xA7\xAE\xE0\xA0 \x90\x94, "
                       "\x8F\xE0\xA0\xA2\xA8\xAB\xA0 \xAF\xAE");
    // "   радиоспорту и Положение о соревнованиях."
    ReportFileLine(&r, "   \xE0\xA0\xA4\xA8\xAE\xE1\xAF\xAE\xE0\xE2\xE3 \xA8 \x8F\xAE\xAB\xAE\xA6\xA5\xAD\xA8\xA5 "
                       "\xAE \xE1\xAE\xE0\xA5\xA2\xAD\xAE\xA2\xA0\xAD\xA8\xEF\xE5.");
    EmptyLines(&r, 1);
    ReportFileLine(&r, "   \x8E\xAF\xA5\xE0\xA0\xE2\xAE\xE0(\xEB):");                               // "   Оператор(ы):"
    EmptyLines(&r, 1);
    ReportFileLine(&r, "   \x80\xAF\xAF\xA0\xE0\xA0\xE2\xE3\xE0\xA0/\xA0\xAD\xE2\xA5\xAD\xAD\xEB:");  // "   Аппаратура/антенны:"
    EmptyLines(&r, 1);
    ReportFileLine(&r, "   \x8F\xE0\xA8\xAC\xA5\xE7\xA0\xAD\xA8\xEF:");                            // "   Примечания:"
    EmptyLines(&r, 1);
    DateLine(&r, "   \x84\xA0\xE2\xA0: ");                                                         // "   Дата: "
    ReportFileLine(&r, "   * TARNEK software");
    ReportFileFinish(&r);
}

/* ------------------------------------------------------------- both forms */

// The English form, then the Russian one; a failed ".sum" does not prevent ".rus".
void WriteSummaryFiles() {
    WriteEnglishSummary();
    WriteRussianSummary();
}
