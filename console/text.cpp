// Small text routines both programs share: the date texts and the taking apart of log lines.
#include "console/text.h"

#include <stdio.h>
#include <string.h>

#include "platform/clock.h"

/* ------------------------------------------------------------- log lines */

// Removes the first count characters of line.
static void DropFront(char* line, size_t count) { memmove(line, line + count, strlen(line + count) + 1); }

// Drops the first space-delimited field of line and the spaces after it.
void SkipField(char* line) {
    size_t word = strcspn(line, " ");
    size_t spaces = strspn(line + word, " ");
    DropFront(line, word + spaces);
}

// Takes the next space-delimited field off the front of line into field (cut to 12 characters).
// A line with no space after its field gives an empty field and keeps the field; the space
// after a field stays on the line.
void NextField(char* line, char field[NextFieldCapacity + 1]) {
    DropFront(line, strspn(line, " "));
    const char* space = strchr(line, ' ');
    size_t word = space ? (size_t)(space - line) : 0;
    size_t kept = word < (size_t)NextFieldCapacity ? word : (size_t)NextFieldCapacity;
    memcpy(field, line, kept);
    field[kept] = 0;
    DropFront(line, word);
}

// Makes every control byte of a line a space.
void BlankControlBytes(char* line, int len) {
    for (int i = 0; i < len; i++)
        if ((unsigned char)line[i] < ' ' || line[i] == 127) line[i] = ' ';
}

// The number of digits at the front of a text, at most two (three means more than two).
static int FrontDigits(const char* text) {
    int n = 0;
    while (n < 3 && text[n] >= '0' && text[n] <= '9') n++;
    return n;
}

// True when the text begins with one or two digits, ":", one or two digits, then a space or the end.
bool StartsWithTime(const char* text) {
    int hour = FrontDigits(text);
    if (hour < 1 || hour > 2 || text[hour] != ':') return false;
    const char* minute = text + hour + 1;
    int digits = FrontDigits(minute);
    return digits >= 1 && digits <= 2 && (minute[digits] == 0 || minute[digits] == ' ');
}

// True when the text begins with a time of the day: two digits, ":", two digits, at most 23:59.
bool StartsWithDayTime(const char* text) {
    if (!StartsWithTime(text) || FrontDigits(text) != 2 || FrontDigits(text + 3) != 2) return false;
    int hour = (text[0] - '0') * 10 + (text[1] - '0'), minute = (text[3] - '0') * 10 + (text[4] - '0');
    return hour <= 23 && minute <= 59;
}

/* ------------------------------------------------------------ date texts */

// Month texts, January first.
static const char MonthTexts[12][5] = {"JAN.", "FEB.", "MAR.", "APR.", "MAY.", "JUN.",
                                       "JUL.", "AUG.", "SEP.", "OCT.", "NOV.", "DEC."};

// The date text of a date (month text and two-digit day, "FEB.27") and its year text.
// A clock that reports 19xx means 20xx. A month outside 1-12 shows as "???.".
void DateTextOf(const WallTime* when, char date[7], char year[5]) {
    char digits[16];
    snprintf(digits, sizeof digits, "%d", when->year);
    if (digits[0] == '1') {
        size_t len = strlen(digits);
        const char* lastTwo = digits + (len > 2 ? len - 2 : 0);
        char fixed[16];
        snprintf(fixed, sizeof fixed, "20%s", lastTwo);
        memcpy(digits, fixed, sizeof digits);
    }
    snprintf(year, 5, "%.4s", digits);

    const char* month = when->month >= 1 && when->month <= 12 ? MonthTexts[when->month - 1] : "???.";
    snprintf(digits, sizeof digits, "%02d", when->day);
    snprintf(date, 7, "%.4s%.2s", month, digits);
}

// The date text and year text of today's date from the system clock.
void ReadDateText(char date[7], char year[5]) {
    WallTime now;
    ClockNow(&now);
    DateTextOf(&now, date, year);
}

/* ---------------------------------------------------------- minute stamps */

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
static long DaysOf(int year, int month, int day) {
    year -= month <= 2;
    long era = (year >= 0 ? year : year - 399) / 400;
    long yoe = year - era * 400;
    long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Minutes since 1970-01-01 00:00 of a wall time.
long MinuteStampOf(const WallTime* when) {
    int h = when->hour < 0 || when->hour > 23 ? 0 : when->hour;
    int m = when->minute < 0 || when->minute > 59 ? 0 : when->minute;
    return DaysOf(when->year, when->month, when->day) * 1440 + h * 60 + m;
}

/* ------------------------------------------------------- closing lines */

// Looks for "SCORE" ahead of the first ":".
bool IsScoreLine(const char* line) {
    const char* score = strstr(line, "SCORE");
    const char* colon = strchr(line, ':');
    return score && (!colon || score < colon);
}

/* -------------------------------------------------------------- own call */

// Drops the spaces before and after a text, in place.
void TrimSpaces(char* text) {
    size_t lead = strspn(text, " ");
    DropFront(text, lead);
    size_t len = strlen(text);
    while (len > 0 && text[len - 1] == ' ') text[--len] = 0;
}

// The own call of a settings line: trimmed and upper-cased, so the files, the log and the summaries all
// show one form; a control byte anywhere makes it no call, as a terminal would act on it wherever the
// call is shown or written.
void OwnCallOfLine(const char* line, int cap, char* out) {
    out[0] = 0;
    for (const char* p = line; *p; p++)
        if ((unsigned char)*p < ' ' || (unsigned char)*p == 127) return;
    snprintf(out, (size_t)cap + 1, "%s", line + strspn(line, " "));
    TrimSpaces(out);
    for (char* p = out; *p; p++)
        if (*p >= 'a' && *p <= 'z') *p = (char)(*p - 'a' + 'A');
}

// The own call of a settings line, held to the prompt's field.
void OwnCallOfSettings(const char* line, char* out) {
    OwnCallOfLine(line, 12, out);
    if (strlen(out) > OwnCallWidth) out[0] = 0;
}

/* ------------------------------------------------------------ file names */

// Builds the base name: a lower-case call, or one with spaces around it (a settings file edited by
// hand), names the same files as the call itself.
void BaseNameOf(const char* call, int cap, char* out) {
    while (*call == ' ') call++;
    int len = (int)strlen(call);
    while (len > 0 && call[len - 1] == ' ') len--;
    int n = 0;
    for (; n < cap && n < len; n++) {
        char c = call[n];
        if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
        bool kept = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        out[n] = kept ? c : '-';
    }
    out[n] = 0;
}

/* ---------------------------------------------------------------- numbers */

// Appends a number right-aligned in its width, with a space before it when it would touch its neighbour.
void AppendNumber(char* line, size_t cap, unsigned long long value, int width) {
    size_t len = strlen(line);
    if (len + 1 >= cap) return;
    char digits[24];
    int n = snprintf(digits, sizeof digits, "%llu", value);
    char before = len ? line[len - 1] : ' ';
    if (n >= width && before != ' ' && before != ':') width = n + 1;
    snprintf(line + len, cap - len, "%*s", width, digits);
}
