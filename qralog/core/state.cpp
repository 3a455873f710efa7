// The shared records of qralog, with their values at start.
#include "qralog/core/state.h"

namespace qra {

QraStationState QraStation = {"", "", 1, ModeCw, 1, "001", false};
const char QraSettingsName[] = "ZOR.ini";
QraStationListState QraStationList;
QraTextsState QraTexts = {"", "2000", "", "", "", ""};
QraLoopState QraLoop = {RequestLog};
QraEntryState QraEntry = {"", "", FieldCall, 1, 0, false, false, 1};
// Null entries with capacity 0 make the first realloc in ReserveWorked act as malloc, for 2001
// slots; FindWorked tests count before it reads entries.
QraWorkedTableState QraWorkedTable = {nullptr, 0, 0};
QraTotals QraBandTotals[BandCount + 1];
QraTotals QraGrandTotals;
QraTourTotal QraTourTotals[TourMax + 1];
// Hour 25 and minute 60 lie outside the clock's range, so no real time equals them.
QraTourState QraTour = {1, false, 25, 60};
QraLogTableState QraLogTable = {{}, 0, LogSlots, 0};
QraLogFileState QraLogFile;
QraRateState QraRate = {{}, 0, 1, 0, 0, -1};
QraClockState QraClock = {60, true, 0};

}  // namespace qra
