// The clock, the date, the QSO time and the sent number.
#pragma once

// DateText and YearText from the system date.
void ReadDate();
// Shows the time, starts tours and runs the rate meter at each new minute (every 40 ms while idle).
void RefreshClock();
// The date editor (writelog start-up, Alt+N).
void EditDate();
// The time editor of writelog operation.
void EditTime();
// Steps the sent number by +1 or -1, or rebuilds it from the sent text with 0; redraws it.
void StepSentNumber(int step);
// Alt+Ins: retypes the category digit and the sent number.
void EditSentNumber();
// Starts an announced tour when hour:minute lies in another hour or quarter hour than the tour clock.
void StartTourByTime(int hour, int minute);
