// The closing block of the log file and the two summary forms: ".sum" in English and ".rus" in
// Russian, in code page 866 bytes. Each form is a table of rows read top to bottom; a form that
// cannot be written is noted for the report after the screen is restored, and the old file stays.
#include <stdio.h>
#include <string.h>

#include "platform/files.h"
#include "qralog/core/record.h"
#include "qralog/core/state.h"
#include "qralog/files/quit.h"
#include "console/report.h"
#include "console/text.h"

namespace qra {

/* --------------------------------------------------------- closing block */

// The first line of the closing block: 68 underscores.
static const char ClosingRule[] = "____________________________________________________________________";
static_assert(sizeof ClosingRule == 69, "the closing rule is 68 underscores");

// Appends the underscores, an empty line and the total score in one write, then syncs the log.
void WriteClosingBlock() {
    const char* name = QraLogFile.logName;
    char block[192];
    snprintf(block, sizeof block, "%s\r\n\r\nTOTAL SCORE:", ClosingRule);
    AppendNumber(block, sizeof block, QraGrandTotals.qsoPoints, 50);
    AppendNumber(block, sizeof block, QraGrandTotals.qraPoints, 5);
    snprintf(block + strlen(block), sizeof block - strlen(block), "\r\n");
    ReportAppendBlock(name, block, (int)strlen(block));
}

/* ------------------------------------------------------------ form rows */

// What a row of a form holds.
enum FormRowKind {
    RowText,     // the text as it stands
    RowStation,  // the text, then the own call
    RowDate,     // the text, then the date text, "." and the year text
    RowBand,     // "   ", the band name, then its QSOs, QSO points and QRA points in the widths
    RowTotal,    // the text, then the total QSOs, QSO points and QRA points in the widths
    RowFinal,    // the text, the QSO points, "  +", the QRA points, "  =", their sum, "  Total points"
    RowEnd,      // the end of the form
};

// One row of a form; band is the band of a RowBand row, w the widths of its three numbers.
struct FormRow {
    FormRowKind kind;
    const char* text;
    int band;
    int w[3];
};

// The line of 60 underscores after three spaces that closes the entry fields and the score table.
static const char Rule[] = "   ____________________________________________________________";
// The author line, the last row of both forms.
static const char AuthorLine[] = "   * TARNEK software  (qralog)";

// The English summary form.
static const FormRow EnglishForm[] = {
    {RowText, "   Contest : YAROSLAVL OPEN CHAMPIONSHIP", 0, {}},
    {RowStation, "   Station : ", 0, {}},
    {RowDate, "   Date    : ", 0, {}},
    {RowText, "   Entry   :", 0, {}},
    {RowText, "", 0, {}},
    {RowText, "", 0, {}},
    {RowText, "   Operators   :          1              2             3", 0, {}},
    {RowText, "", 0, {}},
    {RowText, "   Name        :", 0, {}},
    {RowText, "   SurName     :", 0, {}},
    {RowText, "   SportsRange :", 0, {}},
    {RowText, "   Home Call   :", 0, {}},
    {RowText, "   Address     :", 0, {}},
    {RowText, "", 0, {}},
    {RowText, "", 0, {}},
    {RowText, "   E-mail      :", 0, {}},
    {RowText, "", 0, {}},
    {RowText, "   Valid period:", 0, {}},
    {RowText, Rule, 0, {}},
    {RowText, "", 0, {}},
    {RowText, "   SCORE  TABLE:", 0, {}},
    {RowText, "", 0, {}},
    {RowText, "   Band    QSOs    QSOs    QRAs", 0, {}},
    {RowText, "                  points  points", 0, {}},
    {RowText, "", 0, {}},
    {RowBand, "", 1, {8, 9, 8}},
    {RowBand, "", 2, {8, 9, 8}},
    {RowText, "", 0, {}},
    {RowTotal, "   TOTAL", 0, {6, 9, 9}},
    {RowText, "", 0, {}},
    {RowFinal, "   FINAL SCORE:", 0, {8, 6, 6}},
    {RowText, Rule, 0, {}},
    {RowText, "", 0, {}},
    {RowText, "     This is to certify that I/We have observed all the Rules", 0, {}},
    {RowText, "   and regulations of the Contest.", 0, {}},
    {RowText, "", 0, {}},
    {RowText, "   Operator(s):", 0, {}},
    {RowText, "", 0, {}},
    {RowText, "   Equipment/antenna(s):", 0, {}},
    {RowText, "", 0, {}},
    {RowText, "   Contest comments:", 0, {}},
    {RowText, "", 0, {}},
    {RowText, AuthorLine, 0, {}},
    {RowEnd, nullptr, 0, {}},
};

// The Russian summary form in code page 866 bytes; the readable text of each row is beside it.
// "TOTAL" and "Total points" stay in English.
static const FormRow RussianForm[] = {
    // "   Соревнования : ОТКРЫТЫЙ ЧЕМПИОНАТ ЯРОСЛАВСКОЙ ОБЛАСТИ"
    {RowText, "   \x91\xAE\xE0\xA5\xA2\xAD\xAE\xA2\xA0\xAD\xA8\xEF : \x8E\x92\x8A\x90\x9B\x92\x9B\x89 "
              "\x97\x85\x8C\x8F\x88\x8E\x8D\x80\x92 \x9F\x90\x8E\x91\x8B\x80\x82\x91\x8A\x8E\x89 "
              "\x8E\x81\x8B\x80\x91\x92\x88", 0, {}},
    {RowStation, "   \x8F\xAE\xA7\xEB\xA2\xAD\xAE\xA9     : ", 0, {}},   // "   Позывной     : "
    {RowDate, "   \x84\xA0\xE2\xA0         : ", 0, {}},                   // "   Дата         : "
    {RowText, "   \x8F\xAE\xA4\xA3\xE0\xE3\xAF\xAF\xA0    :", 0, {}},      // "   Подгруппа    :"
    {RowText, "", 0, {}},
    {RowText, "", 0, {}},
    // "   Операторы   :          1              2             3"
    {RowText, "   \x8E\xAF\xA5\xE0\xA0\xE2\xAE\xE0\xEB   :          1              2             3", 0, {}},
    {RowText, "", 0, {}},
    {RowText, "   \x94\xA0\xAC\xA8\xAB\xA8\xEF        :", 0, {}},                       // "   Фамилия        :"
    {RowText, "   \x88\xAC\xEF            :", 0, {}},                                   // "   Имя            :"
    {RowText, "   \x8E\xE2\xE7\xA5\xE1\xE2\xA2\xAE       :", 0, {}},                   // "   Отчество       :"
    {RowText, "   \x91\xAF\xAE\xE0\xE2. \xE0\xA0\xA7\xE0\xEF\xA4  :", 0, {}},           // "   Спорт. разряд  :"
    {RowText, "   \x8B\xA8\xE7\xAD\xEB\xA9 \xAF\xAE\xA7\xEB\xA2\xAD\xAE\xA9:", 0, {}},  // "   Личный позывной:"
    {RowText, "   \x80\xA4\xE0\xA5\xE1          :", 0, {}},                             // "   Адрес          :"
    {RowText, "", 0, {}},
    {RowText, "", 0, {}},
    {RowText, "   E-mail         :", 0, {}},
    {RowText, "", 0, {}},
    {RowText, "   \x87\xA0\xE7\xA5\xE2\xAD\xAE\xA5 \xA2\xE0\xA5\xAC\xEF :", 0, {}},     // "   Зачетное время :"
    {RowText, Rule, 0, {}},
    {RowText, "", 0, {}},
    // "   ТАБЛИЦА  РЕЗУЛЬТАТОВ:"
    {RowText, "   \x92\x80\x81\x8B\x88\x96\x80  \x90\x85\x87\x93\x8B\x9C\x92\x80\x92\x8E\x82:", 0, {}},
    {RowText, "", 0, {}},
    // "   Диапазон  Связей  Очков   Очков"
    {RowText, "   \x84\xA8\xA0\xAF\xA0\xA7\xAE\xAD  \x91\xA2\xEF\xA7\xA5\xA9  \x8E\xE7\xAA\xAE\xA2   "
              "\x8E\xE7\xAA\xAE\xA2", 0, {}},
    {RowText, "     (\x8C\x83\xE6)             \xA7\xA0     \xA7\xA0", 0, {}},        // "     (МГц)             за     за"
    {RowText, "                     \xE1\xA2\xEF\xA7\xA8  \xAA\xAE\xE0-\xE2\xAE\xA2", 0, {}},  // "... связи  кор-тов"
    {RowText, "", 0, {}},
    {RowBand, "", 1, {10, 9, 8}},
    {RowBand, "", 2, {10, 9, 8}},
    {RowText, "", 0, {}},
    {RowTotal, "   TOTAL", 0, {8, 9, 8}},
    {RowText, "", 0, {}},
    {RowFinal, "   \x8E\x81\x99\x88\x89 \x90\x85\x87\x93\x8B\x9C\x92\x80\x92:", 0, {6, 5, 6}},  // "   ОБЩИЙ РЕЗУЛЬТАТ:"
    {RowText, Rule, 0, {}},
    {RowText, "", 0, {}},
    // "     Я свидетельствую, что в данных соревнованиях соблюдал"
    {RowText, "     \x9F \xE1\xA2\xA8\xA4\xA5\xE2\xA5\xAB\xEC\xE1\xE2\xA2\xE3\xEE, \xE7\xE2\xAE \xA2 "
              "\xA4\xA0\xAD\xAD\xEB\xE5 \xE1\xAE\xE0\xA5\xA2\xAD\xAE\xA2\xA0\xAD\xA8\xEF\xE5 "
              "\xE1\xAE\xA1\xAB\xEE\xA4\xA0\xAB", 0, {}},
    // "   требования Инструкции Госсвязьнадзора РФ, Правила по"
    {RowText, "   \xE2\xE0\xA5\xA1\xAE\xA2\xA0\xAD\xA8\xEF \x88\xAD\xE1\xE2\xE0\xE3\xAA\xE6\xA8\xA8 "
              "\x83\xAE\xE1\xE1\xA2\xEF\xA7\xEC\xAD\xA0\xA4\xA7\xAE\xE0\xA0 \x90\x94, "
              "\x8F\xE0\xA0\xA2\xA8\xAB\xA0 \xAF\xAE", 0, {}},
    // "   радиоспорту и Положение о соревнованиях."
    {RowText, "   \xE0\xA0\xA4\xA8\xAE\xE1\xAF\xAE\xE0\xE2\xE3 \xA8 \x8F\xAE\xAB\xAE\xA6\xA5\xAD\xA8\xA5 "
              "\xAE \xE1\xAE\xE0\xA5\xA2\xAD\xAE\xA2\xA0\xAD\xA8\xEF\xE5.", 0, {}},
    {RowText, "", 0, {}},
    {RowText, "   \x8E\xAF\xA5\xE0\xA0\xE2\xAE\xE0(\xEB):", 0, {}},                             // "   Оператор(ы):"
    {RowText, "", 0, {}},
    {RowText, "   \x80\xAF\xAF\xA0\xE0\xA0\xE2\xE3\xE0\xA0/\xA0\xAD\xE2\xA5\xAD\xAD\xEB:", 0, {}},  // "   Аппаратура/антенны:"
    {RowText, "", 0, {}},
    {RowText, "   \x8F\xE0\xA8\xAC\xA5\xE7\xA0\xAD\xA8\xEF:", 0, {}},                          // "   Примечания:"
    {RowText, "", 0, {}},
    {RowText, AuthorLine, 0, {}},
    {RowEnd, nullptr, 0, {}},
};

/* ---------------------------------------------------------------- writing */

// The text of one row of a form.
static void FormRowText(const FormRow& r, char* out, int cap) {
    const QraTotals& g = QraGrandTotals;
    switch (r.kind) {
        case RowStation: snprintf(out, (size_t)cap, "%s%s", r.text, QraStation.ownCall); break;
        case RowDate: {
            // The date of the contest: that of its last QSO in memory with its own year, so a log quit
            // after midnight or edited a year later keeps its date; today's date for a log without QSOs.
            const QraLogEntry* last = QraLogTable.count > 0 ? QraLogTable.entries[QraLogTable.count] : nullptr;
            if (last) snprintf(out, (size_t)cap, "%s%.6s.%s", r.text, last->text, EntryYearText(last));
            else snprintf(out, (size_t)cap, "%s%s.%s", r.text, QraTexts.dateText, QraTexts.yearText);
            break;
        }
        case RowBand: {
            const QraTotals& b = QraBandTotals[r.band];
            snprintf(out, (size_t)cap, "   %s", BandName[r.band]);
            AppendNumber(out, (size_t)cap, b.qsos, r.w[0]);
            AppendNumber(out, (size_t)cap, b.qsoPoints, r.w[1]);
            AppendNumber(out, (size_t)cap, b.qraPoints, r.w[2]);
            break;
        }
        case RowTotal:
            snprintf(out, (size_t)cap, "%s", r.text);
            AppendNumber(out, (size_t)cap, g.qsos, r.w[0]);
            AppendNumber(out, (size_t)cap, g.qsoPoints, r.w[1]);
            AppendNumber(out, (size_t)cap, g.qraPoints, r.w[2]);
            break;
        case RowFinal: {
            unsigned long long sum = (unsigned long long)g.qsoPoints + g.qraPoints;  // never wraps
            snprintf(out, (size_t)cap, "%s", r.text);
            AppendNumber(out, (size_t)cap, g.qsoPoints, r.w[0]);
            snprintf(out + strlen(out), (size_t)cap - strlen(out), "  +");
            AppendNumber(out, (size_t)cap, g.qraPoints, r.w[1]);
            snprintf(out + strlen(out), (size_t)cap - strlen(out), "  =");
            AppendNumber(out, (size_t)cap, sum, r.w[2]);
            snprintf(out + strlen(out), (size_t)cap - strlen(out), "  Total points");
            break;
        }
        default: snprintf(out, (size_t)cap, "%s", r.text ? r.text : ""); break;
    }
}

// Writes a form to name through a temporary file, row by row.
static void WriteForm(const char* name, const FormRow* form) {
    ReportFile r;
    if (!ReportFileStart(&r, name)) return;
    char line[160];
    for (const FormRow* row = form; row->kind != RowEnd; row++) {
        FormRowText(*row, line, sizeof line);
        ReportFileLine(&r, line);
    }
    ReportFileFinish(&r);
}

// The English form, then the Russian one.
void WriteSummaries() {
    WriteForm(QraLogFile.summaryName, EnglishForm);
    WriteForm(QraLogFile.russianName, RussianForm);
}

}  // namespace qra
