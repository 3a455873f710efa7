// The start-up of qralog: the title, the memory check, the settings and station list, the own call,
// the previous run's log and the sent number, in that order.
#pragma once

#include "qralog/core/files.h"  // StartUp

namespace qra {

enum {
    MemoryReserve = 32000,  // bytes the program keeps for itself; less than this ends the run
    BytesPerQso = 80,       // memory counted for one QSO kept in memory
};

// The title screen: speaker off, screen reset, the contest name and the author line.
void ShowTitle();
// Sets the in-memory log's capacity from the largest free block and lets the operator leave with
// Alt+X; too little memory ends the program.
void CheckMemory();
// The "OWN CALL:" prompt on the own call of the settings file; keeps the sent number text of the
// settings for the recovery of the old log.
void AskOwnCall();
// The "SENT  NR: " prompt on the sent number text; the sent number becomes its value.
void AskSentNumber();

}  // namespace qra
