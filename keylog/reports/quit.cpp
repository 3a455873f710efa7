// The end of a run.
#include "keylog/reports/quit.h"

#include "console/console.h"
#include "keylog/keyer/keyer.h"
#include "platform/program.h"

// Ends the run with the screen reset; the closing block, summaries and band files are written here too
// once the reports exist.
void QuitDialog() {
    RestoreKeyingPort();
    ResetScreen();
    ProgramExit(0);
}
