// The per-band log files: a header, the QSOs of the band in log order, the band's total. A QSO belongs to
// the band its band text stands for, so an entry whose band was edited to "80" is in the 3.5 MHz file.
#include "keylog/reports/bandfiles.h"

#include <stdio.h>
#include <string.h>

#include "keylog/core/state.h"
#include "keylog/core/tables.h"
#include "console/report.h"

// The underscores that frame the column heads and close the QSO lines.
static const char BandFileRule[] = "___________________________________________________________________";

// The text of entry index, padded to its points column when shorter, so every field is a whole one;
// false when there is no such entry.
static bool EntryText(int index, char text[55]) {
    text[0] = 0;
    if (index < 1 || index > QsoTable.count || !QsoTable.entries[index]) return false;
    snprintf(text, 55, "%s", QsoTable.entries[index]->text);
    if (strlen(text) < 44) PadText(QsoTable.entries[index]->text, 44, text);
    return true;
}

// Builds the line of entry index for a band file: its fields by their columns, its own mode and year.
bool MakeBandFileLine(int index, int band, char out[80]) {
    char text[55];
    out[0] = 0;
    if (!EntryText(index, text)) return false;
    const QsoBlock* q = QsoTable.entries[index];
    int mode = q->mode >= 1 && q->mode <= 4 ? q->mode : Station.modeCode;
    snprintf(out, 80, "%.6s.%.4s  %s  %.2s  %s  %.5s  %.12s %.5s  %.5s    %.2s", text, QsoYearText(q), BandText[band],
             text + 6, ModeText[mode], text + 13, text + 19, text + 32, text + 38, text + 44);
    return true;
}

// Writes the file of one band: header, its QSOs, the total of its points.
static void WriteBandFile(int band) {
    char name[FileNameMax + 1], line[96];
    snprintf(name, sizeof name, "%s.%s", Tour.baseName, BandFileText[band]);
    ReportFile r;
    if (!ReportFileStart(&r, name)) return;
    snprintf(line, sizeof line, "Contest: %s", Station.contestName);
    ReportFileLine(&r, line);
    if (Station.subtitle[0]) {
        snprintf(line, sizeof line, "         %s", Station.subtitle);
        ReportFileLine(&r, line);
    }
    snprintf(line, sizeof line, "Station: %s", Station.ownCall);
    ReportFileLine(&r, line);
    snprintf(line, sizeof line, "LOG for %s Mc", BandText[band]);
    ReportFileLine(&r, line);
    ReportFileLine(&r, BandFileRule);
    ReportFileLine(&r, "");
    ReportFileLine(&r, "DATE         BAND  N  MODE UT    STN          SENT   RCVD   POINTs  ");
    ReportFileLine(&r, BandFileRule);
    ReportFileLine(&r, "");
    char text[55];
    for (int i = 1; i <= QsoTable.count; i++)
        if (EntryText(i, text) && BandOfText(text + 9) == band && MakeBandFileLine(i, band, line))
            ReportFileLine(&r, line);
    ReportFileLine(&r, BandFileRule);
    snprintf(line, sizeof line, "Total on this band:%44u", (unsigned)Score.band[band].points);
    ReportFileLine(&r, line);
    ReportFileFinish(&r);
}

// One file per band that scored, in table order; a band without points gets none.
void WriteBandFiles() {
    for (int band = 1; band <= BandCount; band++)
        if (Score.band[band].points > 0) WriteBandFile(band);
}
